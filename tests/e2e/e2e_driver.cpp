// The end-to-end test's driver: the game started in this process as grix
// starts, in the build's data/ folder, with its settings and profiles under
// a temporary XDG configuration folder. The legal screens run as for a
// player and are skipped by key presses: on the game's clock, tapped frame by
// frame as the start-up shows them; otherwise sent from a thread of their own.
#include "e2e_driver.h"

#include "testing/display_size.h"
#include "testing/game_leak_suppressions.h"
#include "testing/temp_folder.h"

#include "pkg/ent/entity.h"

#include <cstdio>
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
bool gbGameClock = false;
bool gbSmallestWindow = false;
std::FILE* gpTrail = nullptr;

// A line of the trail each second of game time while a scene runs: the
// game time, the scene, where each character stands and every scene
// variable. Two runs of a program that do not depend on the machine's load
// write the same trail.
void SampleTheTrail() {
  tolv::TolvSceneInst* scene = gpDriver != nullptr ? gpDriver->GetScene() : nullptr;
  if (gpTrail == nullptr || scene == nullptr)
    return;
  std::fprintf(gpTrail, "%.1f %s |", gametest::GameClock::Seconds(), gametest::ScenePath());
  for (const char* name : {"/player/grix", "/player/kesh", "/player/tobble", "/player/quorr"})
    if (const vix::ent::Entity* entity = scene->FindEntity(vix::AddPooledString(name))) {
      const vix::TVector3<float> p = entity->GetPosition();
      std::fprintf(gpTrail, " %s %.2f %.2f %.2f", name + 8, double(p.x), double(p.y), double(p.z));
    }
  std::fprintf(gpTrail, " |");
  for (const auto& variable : scene->GetVariables())
    std::fprintf(gpTrail, " %s=%s", variable.first.c_str() != nullptr ? variable.first.c_str() : "",
                 variable.second.c_str() != nullptr ? variable.second.c_str() : "");
  std::fprintf(gpTrail, "\n");
  std::fflush(gpTrail);
}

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

void PlayOnTheGameClock() { gbGameClock = true; }

void PlayInTheSmallestWindow() { gbSmallestWindow = true; }

bool WriteDisplaySize(const char* configFolder, int width, int height) {
  if (gametest::WriteDisplaySize(configFolder, width, height))
    return true;
  std::fprintf(stderr, "the display configuration of %dx%d cannot be written into %s/GrixTheGame\n", width, height,
               configFolder);
  return false;
}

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
    if (gbSmallestWindow)
      WriteDisplaySize(gConfigFolder, tolv::kMinDisplayWidth, tolv::kMinDisplayHeight);
    if (gArrange != nullptr)
      gArrange(gConfigFolder);
    static char arg0[] = "grix";
    static char* argv[] = {arg0, nullptr};
    gametest::LegalScreenSkipper skipper;
    if (gbGameClock) {
      // The start-up on the game's clock too: its pause passes on it without
      // a wait, and the legal screens' frames step it, skipped by Return
      // tapped frame by frame.
      gametest::GameClock::Start();
      gametest::GameClock::Pass(TolvApptor::kStartupPauseMs / 1000.0);
      TolvApptor::siStartupPauseMs = 0;
      TolvApptor::spStartupLegalFrame = &gametest::SkipLegalFrame;
    } else {
      skipper.Start();
    }
    const double start = RealSeconds();
    gpDriver = tolv::StartGame(1, argv);
    skipper.Stop();
    gStartupSeconds = RealSeconds() - start;
    gbStarted = true;
    if (gbGameClock) {
      gametest::GameClock::Seed();
      // PLAY_TRAIL names the file the trail is written to.
      const char* trail = std::getenv("PLAY_TRAIL");
      if (trail != nullptr && trail[0] != '\0' && (gpTrail = std::fopen(trail, "w")) != nullptr)
        gametest::GameClock::EachSecond(&SampleTheTrail);
    }
  }
  return *gpDriver;
}
