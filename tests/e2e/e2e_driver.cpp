// The end-to-end test's driver: the game started in this process as grix
// starts, in the build's data/ folder, with its settings and profiles under
// a temporary XDG configuration folder. The legal screens run as for a
// player and are skipped by key presses, sent from a thread of their own
// while the start-up shows them.
#include "e2e_driver.h"

#include "testing/game_leak_suppressions.h"
#include "testing/temp_folder.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace e2e {

namespace {

WinApptor<TolvApptor>* gpDriver = nullptr;
char gConfigFolder[512];
bool gbStarted = false;
double gStartupSeconds = 0.0;

double Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Taps the Return key (a skip key of the legal screens), down a fifth of a
// second and up a fifth, until stopped: the keyboard is read once a frame, so
// each half must outlast a frame of the slowest build on a loaded machine. A plain thread: nothing of it comes from the
// program's heap, which belongs to whichever application context is current.
struct LegalScreenSkipper {
  std::atomic<bool> mbRun{true};
  pthread_t mThread{};
  bool mbStarted = false;

  static void* Run(void* self) {
    auto* skipper = static_cast<LegalScreenSkipper*>(self);
    bool down = false;
    while (skipper->mbRun.load()) {
      down = !down;
      gametest::PushKeyTo(0, SDL_SCANCODE_RETURN, down);
      const timespec pause{0, 200 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    gametest::PushKeyTo(0, SDL_SCANCODE_RETURN, false);
    return nullptr;
  }

  void Start() { mbStarted = ::pthread_create(&mThread, nullptr, &Run, this) == 0; }
  void Stop() {
    mbRun = false;
    if (mbStarted)
      ::pthread_join(mThread, nullptr);
  }
};

} // namespace

const char* ConfigFolder() { return gConfigFolder; }

bool LegalScreensShown() { return gbStarted && !gpDriver->IsSkipLegal(); }

double StartupSeconds() { return gStartupSeconds; }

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
    static char arg0[] = "grix";
    static char* argv[] = {arg0, nullptr};
    LegalScreenSkipper skipper;
    const double start = Now();
    skipper.Start();
    gpDriver = tolv::StartGame(1, argv);
    skipper.Stop();
    gStartupSeconds = Now() - start;
    gbStarted = true;
  }
  return *gpDriver;
}
