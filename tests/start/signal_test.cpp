// Ending grix from its terminal: SIGINT and SIGTERM sent to a running game in
// each phase end it within a second, by the game's own orderly end (its
// "received: quitting" line, not the guard's), with the status a shell
// expects (128 plus the signal's number); sent at each second of the first
// five, ten games at a time with at most four games a processor, each ends
// within three seconds; the menu's quit item ends it with status 0; and grix
// started away from its data says so in one line and ends with status 1.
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
#include <sched.h>
#include <sstream>
#include <string>
#include <vector>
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

// The game's own end prints the first line; the guard's end, after its
// grace, the second.
std::string OrderlyLine(int signal) { return std::string("grix: ") + plat::QuitSignalName(signal) + " received: quitting\n"; }
std::string GuardLine(int signal) {
  return std::string("grix: ") + plat::QuitSignalName(signal) + " received; the game did not end within";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}

// How the ending looks: the status, and the line of the end taken. The
// orderly end is the one expected; the guard's only where the signal may
// land inside the GL driver's start (which the game cannot leave early).
enum class Way { Orderly, OrderlyOrGuard };
bool StatusRight(const Ending& ending, int signal) { return ending.ended && ExitCode(ending) == 128 + signal; }
bool LineRight(const std::string& output, int signal, Way way) {
  const size_t orderly = Count(output, OrderlyLine(signal)), guard = Count(output, GuardLine(signal));
  return (orderly == 1 && guard == 0) || (way == Way::OrderlyOrGuard && orderly == 0 && guard == 1);
}

// A run whose status and line were right but that ended late is tried once
// more (a process on a machine busy with other work may wait for a processor
// longer than the limit); any other fault is reported as found.
constexpr int kAttempts = 2;
bool RightButLate(const Ending& ending, int signal, const std::string& output, Way way) {
  return StatusRight(ending, signal) && LineRight(output, signal, way) && ending.seconds >= kQuitLimitSeconds;
}

void ExpectEnded(const Ending& ending, int signal, const std::string& output, Way way, const std::string& what) {
  const std::string tail = output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
  EXPECT_TRUE(ending.ended) << what;
  EXPECT_LT(ending.seconds, kQuitLimitSeconds) << what;
  EXPECT_EQ(ExitCode(ending), 128 + signal) << what << "\n" << tail;
  EXPECT_TRUE(LineRight(output, signal, way))
      << what << ": " << (way == Way::Orderly ? "the orderly line alone" : "the orderly or the guard's line")
      << " expected\n"
      << tail;
}

// ---------------------------------------------------------------------------
// The real program.

// Starts grix in the folder, its output in a file, its settings under a
// folder of the test's, on the given processors when some are given.
pid_t StartGrix(const std::string& folder, const std::string& output, const std::string& config,
                const cpu_set_t* processors = nullptr) {
  std::filesystem::create_directories(config);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(97);
    if (processors != nullptr && ::sched_setaffinity(0, sizeof *processors, processors) != 0)
      ::_exit(99);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::unsetenv("APPDATA");
    ::execl(GRIX_PROGRAM, "grix", static_cast<char*>(nullptr));
    ::_exit(98);
  }
  return pid;
}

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
    double after; // seconds from the start
    int signal;
    Way way;
  };
  // A second after the start the game may still be inside the GL driver's
  // start, on a busy machine.
  const Case cases[] = {
      {"start-up", 1.0, SIGINT, Way::OrderlyOrGuard},
      {"legal screens", 6.0, SIGTERM, Way::Orderly},
      {"legal screens", 9.0, SIGINT, Way::Orderly},
  };
  for (const Case& c : cases) {
    Ending ending;
    std::string output;
    for (int attempt = 0; attempt < kAttempts && (attempt == 0 || RightButLate(ending, c.signal, output, c.way));
         ++attempt) {
      const pid_t pid = Start(VIX_SAMPLE_DATA);
      ASSERT_TRUE(WaitUntilCatching(pid, c.signal, 30.0)) << c.phase << ": grix never caught the signal";
      Sleep(std::max(0.0, c.after - (RealSeconds() - mStart)));
      const double sent = RealSeconds();
      ASSERT_EQ(::kill(pid, c.signal), 0);
      ending = WaitForEnd(pid, sent, 10.0);
      output = Output();
    }
    ExpectEnded(ending, c.signal, output, c.way, c.phase);
    EXPECT_EQ(output.find("ExecLevel"), std::string::npos) << c.phase << ": no level began loading\n" << output;
  }
}

// A crowd: ten games started together on as few processors as hold four
// games each (three), sent SIGTERM or SIGINT (every other game) one, two,
// three, four or five seconds after their start, ten games for each second.
// Each ends within three seconds of its signal with the signal's status and
// one line, the game's own or the guard's (the signal lands anywhere in the
// start-up, the GL driver's start included). A game not yet past the start
// of its main function when the signal comes ends by the signal itself,
// without a line.
TEST_F(GrixProgram, TenGamesAtATimeEndWithinThreeSecondsOfASignalInTheirFirstSeconds) {
  constexpr int kCopies = 10;
  constexpr int kGamesAProcessor = 4;
  constexpr double kCrowdLimitSeconds = 3.0;
  cpu_set_t allowed, processors;
  CPU_ZERO(&processors);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int chosen = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && chosen < (kCopies + kGamesAProcessor - 1) / kGamesAProcessor; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &processors);
      ++chosen;
    }
  struct Copy {
    pid_t pid = -1;
    int signal = 0;
    std::string output;
    double start = 0.0, sent = -1.0;
    bool done = false;
    Ending ending;
  };
  const double began = RealSeconds();
  for (int after = 1; after <= 5; ++after) {
    std::vector<Copy> copies(kCopies);
    for (int i = 0; i < kCopies; ++i) {
      Copy& copy = copies[size_t(i)];
      copy.signal = i % 2 == 0 ? SIGTERM : SIGINT;
      const std::string name = std::to_string(after) + "-" + std::to_string(i);
      copy.output = mTemp.Path() + "/crowd-" + name + ".out";
      copy.start = RealSeconds();
      copy.pid = StartGrix(VIX_SAMPLE_DATA, copy.output, mTemp.Path() + "/crowd-config-" + name, &processors);
      ASSERT_GT(copy.pid, 0);
    }
    for (size_t left = copies.size(); left > 0;) {
      const double now = RealSeconds();
      for (Copy& copy : copies) {
        if (copy.done)
          continue;
        if (copy.sent < 0.0 && now - copy.start >= double(after)) {
          copy.sent = now;
          ::kill(copy.pid, copy.signal);
        }
        int status = 0;
        if (::waitpid(copy.pid, &status, WNOHANG) == copy.pid) {
          copy.ending = Ending{true, status, copy.sent < 0.0 ? -1.0 : now - copy.sent};
          copy.done = true;
          --left;
        } else if (copy.sent >= 0.0 && now - copy.sent > 10.0) {
          ::kill(copy.pid, SIGKILL);
          ::waitpid(copy.pid, nullptr, 0);
          copy.done = true;
          --left;
        }
      }
      const timespec pause{0, 2 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    for (const Copy& copy : copies) {
      const std::string what = "signal " + std::to_string(after) + " s after the start, " +
                               plat::QuitSignalName(copy.signal) + ", pid " + std::to_string(copy.pid);
      const std::string output = ReadFile(copy.output);
      EXPECT_TRUE(copy.ending.ended) << what << ": still running 10 s after the signal";
      if (!copy.ending.ended)
        continue;
      EXPECT_GE(copy.ending.seconds, 0.0) << what << ": ended before its signal\n" << output;
      EXPECT_LT(copy.ending.seconds, kCrowdLimitSeconds) << what << "\n" << output;
      const int status = copy.ending.status;
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), copy.signal) << what;
        EXPECT_EQ(output, "") << what << ": killed by the signal after its start";
      } else {
        EXPECT_EQ(ExitCode(copy.ending), 128 + copy.signal) << what << "\n" << output;
        EXPECT_TRUE(LineRight(output, copy.signal, Way::OrderlyOrGuard)) << what << "\n" << output;
      }
    }
  }
  std::printf("the crowd's fifty games took %.1f s\n", RealSeconds() - began);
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
