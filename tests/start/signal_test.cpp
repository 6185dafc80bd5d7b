// Ending grix from its terminal: SIGINT and SIGTERM sent to a running game in
// each phase end it within a second, with the status a shell expects (128
// plus the signal's number); the menu's quit item ends it with status 0; and
// grix started away from its data says so in one line and ends with status 1.
//
// The start-up phases are the real grix program, started from data/. The
// phases reached by playing (the menu, a level loading, a level, the
// level-end screen) are grix's start-up and frame loop run in a child
// process of this program by the end-to-end test's driver, keys and all;
// the child tells this process through a pipe when the phase is reached.
#include "e2e/e2e_driver.h"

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
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using e2e::RealSeconds;
using gametest::Chord;
using gametest::Driver;
using gametest::FramesUntil;
using gametest::InScene;
using gametest::TapKey;

constexpr double kQuitLimitSeconds = 1.0;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// How a child ended: its wait status, and the seconds from the signal (or
// from the start, without one) to its end; a child still running after the
// limit is killed and reported as not ended.
struct Ending {
  bool ended = false;
  int status = 0;
  double seconds = 0.0;
};

Ending WaitForEnd(pid_t pid, double from, double limit) {
  Ending ending;
  while (RealSeconds() - from < limit) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ending.ended = true;
      ending.status = status;
      ending.seconds = RealSeconds() - from;
      return ending;
    }
    const timespec pause{0, 5 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return ending;
}

int ExitCode(const Ending& ending) { return WIFEXITED(ending.status) ? WEXITSTATUS(ending.status) : -1; }

// Whether the process catches the signal (its handler is installed), read
// from the kernel's view of it.
bool CatchesSignal(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0)
      return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u) != 0;
  return false;
}

// Waits until the process catches the signal: the first thing grix does, but
// on a busy machine loading the program can take seconds before it gets
// there, and a signal before that ends it the default way.
bool WaitUntilCatching(pid_t pid, int signal, double limit) {
  const double from = RealSeconds();
  while (!CatchesSignal(pid, signal)) {
    if (RealSeconds() - from > limit)
      return false;
    const timespec pause{0, 2 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  return true;
}

// A run that ended right but late is tried once more: on a machine busy with
// other work a process may wait for a processor longer than the limit.
constexpr int kAttempts = 2;
bool InTime(const Ending& ending, int signal) {
  return ending.ended && ExitCode(ending) == 128 + signal && ending.seconds < kQuitLimitSeconds;
}

// ---------------------------------------------------------------------------
// The real program.

class GrixProgram : public ::testing::Test {
protected:
  // Starts grix in the folder, its output in a file, its settings under a
  // folder of this test.
  pid_t Start(const std::string& folder) {
    mOutput = mTemp.Path() + "/grix.out";
    const std::string config = mTemp.Path() + "/config";
    std::filesystem::create_directories(config);
    mStart = RealSeconds();
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open(mOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || ::chdir(folder.c_str()) != 0)
        ::_exit(97);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      ::unsetenv("APPDATA");
      ::execl(GRIX_PROGRAM, "grix", static_cast<char*>(nullptr));
      ::_exit(98);
    }
    return pid;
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
    double after; // seconds from the start
    int signal;
  };
  const Case cases[] = {
      {"start-up", 1.0, SIGINT},
      {"legal screens", 6.0, SIGTERM},
      {"legal screens", 9.0, SIGINT},
  };
  for (const Case& c : cases) {
    Ending ending;
    for (int attempt = 0; attempt < kAttempts && !InTime(ending, c.signal); ++attempt) {
      const pid_t pid = Start(VIX_SAMPLE_DATA);
      ASSERT_TRUE(WaitUntilCatching(pid, c.signal, 30.0)) << c.phase << ": grix never caught the signal";
      Sleep(std::max(0.0, c.after - (RealSeconds() - mStart)));
      const double sent = RealSeconds();
      ASSERT_EQ(::kill(pid, c.signal), 0);
      ending = WaitForEnd(pid, sent, 10.0);
    }
    const std::string output = Output();
    EXPECT_TRUE(ending.ended) << c.phase;
    EXPECT_LT(ending.seconds, kQuitLimitSeconds) << c.phase;
    EXPECT_EQ(ExitCode(ending), 128 + c.signal) << c.phase << "\n" << output;
    EXPECT_EQ(output.find("ExecLevel"), std::string::npos) << c.phase << ": no level began loading\n" << output;
    // Said by the game, or by the guard when the start-up was inside the GL
    // driver's own start.
    const std::string line = std::string("grix: ") + plat::QuitSignalName(c.signal) + " received";
    EXPECT_NE(output.find(line), std::string::npos) << c.phase << "\n" << output;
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

// The child: grix's start-up (signals first, as GameMain installs them), the
// legal screens skipped by keys, then keys to the phase, then grix's frame
// loop until it ends. Never returns.
[[noreturn]] void RunChild(Phase phase) {
  plat::InstallQuitSignals();
  TolvApptor::siStartupPauseMs = 0;
  WinApptor<TolvApptor>& driver = Driver();
  if (!FramesUntil([] { return InScene("data://levels/menu/menu.qsx") && MenuManager::GetTopMenu() != nullptr; }, 50))
    ::_exit(90);
  switch (phase) {
  case Phase::Menu:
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
    Notify("level");
    break;
  case Phase::LevelEnd:
    TapKey(SDL_SCANCODE_RETURN);
    if (!FramesUntil([] { return InScene("data://levels/1/0/1_0.qsx"); }, 20))
      ::_exit(91);
    Chord({SDL_SCANCODE_1, SDL_SCANCODE_C, SDL_SCANCODE_F3});
    if (!FramesUntil([] { return InScene("data://levels/1/1/1_1.qsx"); }, 20))
      ::_exit(92);
    Chord({SDL_SCANCODE_1, SDL_SCANCODE_C, SDL_SCANCODE_F3});
    if (!FramesUntil([] { return InScene("data://levels/1/7/1_7.qsx"); }, 20))
      ::_exit(93);
    // The arena's intro fade, let finish (a cut one goes on over the next
    // screens).
    if (!FramesUntil([] { return HUDManager::GetRef().meFadeMode == HUDManager::EFADE_NONE; }, 1200))
      ::_exit(94);
    Chord({SDL_SCANCODE_1, SDL_SCANCODE_C, SDL_SCANCODE_F3});
    if (!FramesUntil([] { return LevelEndScreen::GetRef().mbActive; }, 20))
      ::_exit(95);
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
    for (int attempt = 0; attempt < kAttempts && !InTime(ending, signal); ++attempt) {
      const Child child = Start(phase);
      ASSERT_GT(child.pid, 0);
      mChildFolders.push_back(child.config);
      ASSERT_EQ(child.told, told) << ReadFile(mOutput);
      const double sent = RealSeconds();
      ASSERT_EQ(::kill(child.pid, signal), 0);
      ending = WaitForEnd(child.pid, sent, 10.0);
    }
    const std::string output = ReadFile(mOutput);
    EXPECT_TRUE(ending.ended) << told;
    EXPECT_LT(ending.seconds, kQuitLimitSeconds) << told;
    EXPECT_EQ(ExitCode(ending), 128 + signal) << told << "\n" << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    const std::string line = std::string("grix: ") + plat::QuitSignalName(signal) + " received";
    EXPECT_NE(output.find(line), std::string::npos) << told;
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
