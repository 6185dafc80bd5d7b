// Ending grix from its terminal: SIGINT and SIGTERM sent to a running game in
// each phase end it within a second, by the game's own orderly end (its
// "received: quitting" line, not the guard's), with the status a shell
// expects (128 plus the signal's number); the menu's quit item ends it with
// status 0; and grix started away from its data says so in one line and ends
// with status 1.
//
// The start-up phases are the real grix program, started from data/. The
// phases reached by playing (the menu, a level loading, a level, the
// level-end screen) are grix's start-up and frame loop run in a child
// process of this program by the end-to-end test's driver, keys and all;
// the child tells this process through a pipe when the phase is reached.
#include "start/signal_testing.h"

#include "e2e/e2e_driver.h"
#include "e2e/e2e_player.h"

#include "common/application/gameprofile.h"
#include "common/application/loadingscreen.h"
#include "common/application/profilesfile.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"

#include "platform/win32/debug.h"
#include "platform/win32/signals.h"
#include "vix/file/file_env.h"

#include "testing/loading_hook.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace signaltest;
using e2e::RealSeconds;
using gametest::Chord;
using gametest::Driver;
using gametest::FramesUntil;
using gametest::InScene;
using gametest::TapKey;

class GrixProgram : public ::testing::Test {
protected:
  // Starts grix in the folder, its output in a file, its settings under a
  // folder of this test.
  pid_t Start(const std::string& folder) {
    mOutput = mTemp.Path() + "/grix.out";
    mStart = RealSeconds();
    return StartGrix(folder, mOutput, mTemp.Path() + "/config");
  }
  void Sleep(double seconds) {
    const timespec pause{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    ::nanosleep(&pause, nullptr);
  }
  std::string Output() const { return ReadFile(mOutput); }

  vixtest::TempFolder mTemp;
  std::string mOutput;
  double mStart = 0.0;
};

// In the start-up (before and during its pause) and in the legal screens,
// which run for many seconds unless keys skip them: no key is pressed here.
TEST_F(GrixProgram, EndsWithinASecondOfASignalInTheStartUpAndTheLegalScreens) {
  struct Case {
    const char* phase;
    const char* reached; // the line the game prints on reaching the phase (none: the start)
    double after;        // seconds from then
    int signal;
    Way way;
  };
  // A second after the start the game may still be inside the GL driver's
  // start, on a busy machine. The legal screens begin by loading their
  // stream (on a busy machine many seconds after the start); their first
  // frame makes its GL programs inside the driver, which on a busy machine
  // takes longer than the guard's grace: the signals come once they show.
  const char* const legal = "loadstream<audio/streams/legal/logos.wav>\n";
  const Case cases[] = {
      {"start-up", nullptr, 1.0, SIGINT, Way::OrderlyOrGuard},
      {"legal screens", legal, 2.0, SIGTERM, Way::Orderly},
      {"legal screens", legal, 3.7, SIGINT, Way::Orderly},
  };
  for (const Case& c : cases) {
    Ending ending;
    std::string output;
    for (int attempt = 0; attempt < kAttempts && (attempt == 0 || RightButLate(ending, c.signal, output, c.way));
         ++attempt) {
      const pid_t pid = Start(VIX_SAMPLE_DATA);
      ASSERT_TRUE(WaitUntilCatching(pid, c.signal, 30.0)) << c.phase << ": grix never caught the signal";
      double from = mStart;
      if (c.reached != nullptr) {
        while (Output().find(c.reached) == std::string::npos && RealSeconds() - mStart < 120.0)
          Sleep(0.005);
        ASSERT_NE(Output().find(c.reached), std::string::npos) << c.phase << ": never reached\n" << Output();
        from = RealSeconds();
      }
      Sleep(std::max(0.0, c.after - (RealSeconds() - from)));
      const double sent = RealSeconds();
      ASSERT_EQ(::kill(pid, c.signal), 0);
      ending = WaitForEnd(pid, sent, 10.0);
      output = Output();
    }
    ExpectEnded(ending, c.signal, output, c.way, c.phase);
    EXPECT_EQ(output.find("ExecLevel"), std::string::npos) << c.phase << ": no level began loading\n" << output;
  }
}

TEST_F(GrixProgram, StartedAwayFromItsDataSaysWhereToStartIt) {
  const pid_t pid = Start(mTemp.Path());
  const Ending ending = WaitForEnd(pid, mStart, 10.0);
  const std::string output = Output();
  ASSERT_TRUE(ending.ended);
  EXPECT_EQ(ExitCode(ending), 1) << output;
  // One line: the folder, what it lacks, where to start grix.
  const std::string expected = "ERROR: grix: the game's data is not in " + mTemp.Path() + " (" +
                               tolv::kRequiredGameData[0] + " is not there): run grix from the data/ folder ";
  EXPECT_EQ(output.rfind(expected, 0), 0u) << output;
  EXPECT_NE(output.find("./setup.sh game"), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  // Before any window: the start-up's five-second pause never ran (it ends
  // well within that, however long loading the program took).
  EXPECT_LT(ending.seconds, 4.5);
}

// ---------------------------------------------------------------------------
// Phases reached by playing, in a child process.

enum class Phase { Menu, Loading, Level, LevelEnd, QuitItem };

int gNotify = -1;

void Notify(const char* what) {
  char line[600];
  const int n = std::snprintf(line, sizeof line, "%s %s\n", what, e2e::ConfigFolder());
  if (n > 0 && ::write(gNotify, line, size_t(n)) < 0)
    ::_exit(96);
}


// At the first read of a loading phase: tells the test, then waits there for
// the signal, so that it comes while the level loads.
void TellAndWaitForTheSignal() {
  Notify("loading");
  for (int i = 0; i < 500 && plat::QuitSignal() == 0; ++i) {
    const timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

void SaveAGameInWorldOnesLastLevel(const char* configFolder) { e2e::SaveEarlierGame(configFolder, "levels/1/7/1_7"); }

// A few frames of the phase drawn before the test is told: the GL driver
// builds the programs a phase's first frames draw with, which the game
// cannot leave early, as it cannot leave the driver's start.
void DrawTheFirstFrames() {
  for (int i = 0; i < 5; ++i)
    gametest::Frame();
}

// The child: grix's start-up (signals first, as GameMain installs them), the
// legal screens skipped by keys, then keys to the phase, then grix's frame
// loop until it ends. Never returns.
[[noreturn]] void RunChild(Phase phase) {
  plat::InstallQuitSignals();
  TolvApptor::siStartupPauseMs = 0;
  if (phase == Phase::LevelEnd)
    e2e::ArrangeBeforeStart(&SaveAGameInWorldOnesLastLevel);
  WinApptor<TolvApptor>& driver = Driver();
  if (!FramesUntil([] { return InScene("data://levels/menu/menu.qsx") && MenuManager::GetTopMenu() != nullptr; }, 50))
    ::_exit(90);
  switch (phase) {
  case Phase::Menu:
    DrawTheFirstFrames();
    Notify("menu");
    break;
  case Phase::Loading: {
    vix::CFileDev* files = vix::CFileEnv::GetRef().GetDefaultDevice();
    static gametest::FirstLoadingRead watcher(files->GetProgressWatcher(), &TellAndWaitForTheSignal);
    files->SetProgressWatcher(&watcher);
    TapKey(SDL_SCANCODE_RETURN);
    break;
  }
  case Phase::Level:
    TapKey(SDL_SCANCODE_RETURN);
    if (!FramesUntil([] { return InScene("data://levels/1/0/1_0.qsx"); }, 20))
      ::_exit(91);
    DrawTheFirstFrames();
    Notify("level");
    break;
  case Phase::LevelEnd:
    // The first slot's saved game, continued, is world 1's last level: its
    // exit chord leads out of world 1.
    TapKey(SDL_SCANCODE_RETURN);
    if (!FramesUntil([] { return InScene("data://levels/1/7/1_7.qsx"); }, 20))
      ::_exit(93);
    // The arena's intro fade, let finish (a cut one goes on over the next
    // screens).
    if (!FramesUntil([] { return HUDManager::GetRef().meFadeMode == HUDManager::EFADE_NONE; }, 1200))
      ::_exit(94);
    Chord({SDL_SCANCODE_1, SDL_SCANCODE_C, SDL_SCANCODE_F3});
    if (!FramesUntil([] { return LevelEndScreen::GetRef().mbActive; }, 20))
      ::_exit(95);
    DrawTheFirstFrames();
    Notify("level-end");
    break;
  case Phase::QuitItem:
    // Escape opens "Exit Game?" over the main menu; its first item asks
    // again, and "Yes" quits.
    Notify("menu");
    TapKey(SDL_SCANCODE_ESCAPE);
    TapKey(SDL_SCANCODE_RETURN);
    TapKey(SDL_SCANCODE_RETURN);
    TapKey(SDL_SCANCODE_RETURN);
    ::_exit(94);
  }
  plat::StopProcess(tolv::RunFrameLoop(driver));
}

struct Child {
  pid_t pid = -1;
  std::string told;   // what the child told, up to its line break
  std::string config; // the child's settings folder, removed at the end
};

class GrixChild : public ::testing::Test {
protected:
  // Starts the child and waits until it tells that the phase is reached.
  Child Start(Phase phase) {
    Child child;
    int fds[2];
    if (::pipe(fds) != 0)
      return child;
    mOutput = mTemp.Path() + "/child.out";
    std::fflush(stdout);
    child.pid = ::fork();
    if (child.pid == 0) {
      ::close(fds[0]);
      gNotify = fds[1];
      const int out = ::open(mOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0)
        ::_exit(97);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      RunChild(phase);
    }
    ::close(fds[1]);
    const double start = RealSeconds();
    std::string line;
    char c = 0;
    pollfd wait{fds[0], POLLIN, 0};
    while (RealSeconds() - start < 180.0 && line.find('\n') == std::string::npos) {
      if (::poll(&wait, 1, 100) > 0) {
        if (::read(fds[0], &c, 1) != 1)
          break;
        line += c;
      }
    }
    ::close(fds[0]);
    const size_t space = line.find(' ');
    child.told = line.substr(0, space);
    if (space != std::string::npos)
      child.config = line.substr(space + 1, line.size() - space - 2);
    return child;
  }
  void TearDown() override {
    for (const std::string& folder : mChildFolders) {
      std::error_code ignored;
      if (folder.find("vixtest-") != std::string::npos)
        std::filesystem::remove_all(folder, ignored);
    }
  }
  // Sends the signal once the phase is reached and checks the ending.
  void ExpectEndsBySignal(Phase phase, const char* told, int signal) {
    Ending ending;
    std::string output;
    for (int attempt = 0; attempt < kAttempts && (attempt == 0 || RightButLate(ending, signal, output, Way::Orderly));
         ++attempt) {
      const Child child = Start(phase);
      ASSERT_GT(child.pid, 0);
      mChildFolders.push_back(child.config);
      ASSERT_EQ(child.told, told) << ReadFile(mOutput);
      const double sent = RealSeconds();
      ASSERT_EQ(::kill(child.pid, signal), 0);
      ending = WaitForEnd(child.pid, sent, 10.0);
      output = ReadFile(mOutput);
    }
    ExpectEnded(ending, signal, output, Way::Orderly, told);
    mLastOutput = output;
  }

  vixtest::TempFolder mTemp;
  std::string mOutput;
  std::string mLastOutput;
  std::vector<std::string> mChildFolders;
};

TEST_F(GrixChild, EndsWithinASecondOfASignalInTheMenu) {
  ExpectEndsBySignal(Phase::Menu, "menu", SIGINT);
}

TEST_F(GrixChild, EndsWithinASecondOfASignalWhileALevelLoads) {
  ExpectEndsBySignal(Phase::Loading, "loading", SIGTERM);
  // It ended inside the loading: the level never finished loading.
  EXPECT_NE(mLastOutput.find("ExecLevel Begin<data://levels/1/0/1_0.qsx>"), std::string::npos);
  EXPECT_EQ(mLastOutput.find("ExecLevel End<data://levels/1/0/1_0.qsx>"), std::string::npos);
}

TEST_F(GrixChild, EndsWithinASecondOfASignalInALevel) {
  ExpectEndsBySignal(Phase::Level, "level", SIGTERM);
}

TEST_F(GrixChild, EndsWithinASecondOfASignalOnTheLevelEndScreen) {
  ExpectEndsBySignal(Phase::LevelEnd, "level-end", SIGINT);
  // The profiles file written on the way is whole.
  const std::filesystem::path profiles = std::filesystem::path(mChildFolders.back()) / "GrixTheGame" / "profiles.qsx";
  ASSERT_TRUE(std::filesystem::exists(profiles));
  tolv::RegisterGameClasses();
  tolv::TolvGameProfile loaded[tolv::ProfilesFile::kNumSlots];
  EXPECT_EQ(tolv::ProfilesFile(profiles.parent_path()).Load(loaded), tolv::ProfilesFile::ELOAD_OK);
}

TEST_F(GrixChild, TheMenusQuitItemEndsWithStatusZero) {
  const Child child = Start(Phase::QuitItem);
  ASSERT_GT(child.pid, 0);
  mChildFolders.push_back(child.config);
  ASSERT_EQ(child.told, "menu");
  const Ending ending = WaitForEnd(child.pid, RealSeconds(), 30.0);
  ASSERT_TRUE(ending.ended);
  EXPECT_EQ(ExitCode(ending), 0) << ReadFile(mOutput);
}

} // namespace
