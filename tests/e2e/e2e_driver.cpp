// The end-to-end test's driver: the game started in this process as grix
// starts, in the build's data/ folder, with its settings and profiles under
// a temporary XDG configuration folder. The legal screens run as for a
// player and are skipped by key presses, sent from a thread of their own
// while the start-up shows them.
#include "e2e_driver.h"

#include "testing/game_leak_suppressions.h"
#include "testing/temp_folder.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace e2e {

namespace {

WinApptor<TolvApptor>* gpDriver = nullptr;
char gConfigFolder[512];
bool gbStarted = false;
double gStartupSeconds = 0.0;
void (*gArrange)(const char*) = nullptr;

} // namespace

double RealSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

const char* ConfigFolder() { return gConfigFolder; }

bool LegalScreensShown() { return gbStarted && !gpDriver->IsSkipLegal(); }

double StartupSeconds() { return gStartupSeconds; }

void ArrangeBeforeStart(void (*arrange)(const char* configFolder)) { gArrange = arrange; }

} // namespace e2e

WinApptor<TolvApptor>& gametest::Driver() {
  using namespace e2e;
  if (gpDriver == nullptr) {
    static vixtest::TempFolder config;
    std::snprintf(gConfigFolder, sizeof gConfigFolder, "%s", config.Path().c_str());
    ::unsetenv("APPDATA");
    ::setenv("XDG_CONFIG_HOME", gConfigFolder, 1);
    if (::chdir(VIX_SAMPLE_DATA) != 0)
      std::abort();
    if (gArrange != nullptr)
      gArrange(gConfigFolder);
    static char arg0[] = "grix";
    static char* argv[] = {arg0, nullptr};
    gametest::LegalScreenSkipper skipper;
    const double start = RealSeconds();
    skipper.Start();
    gpDriver = tolv::StartGame(1, argv);
    skipper.Stop();
    gStartupSeconds = RealSeconds() - start;
    gbStarted = true;
  }
  return *gpDriver;
}
