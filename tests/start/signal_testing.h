// Helpers of the programs that end grix by signals: grix started as a
// process of its own, how it ended (status, time, the line of the end it
// took), and the wait until it catches the signals.
#pragma once

#include "e2e/e2e_driver.h"

#include "platform/win32/signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace signaltest {

using e2e::RealSeconds;

constexpr double kQuitLimitSeconds = 1.0;

inline std::string ReadFile(const std::filesystem::path& path) {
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

inline Ending WaitForEnd(pid_t pid, double from, double limit) {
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

inline int ExitCode(const Ending& ending) { return WIFEXITED(ending.status) ? WEXITSTATUS(ending.status) : -1; }

// Whether the process catches the signal (its handler is installed), read
// from the kernel's view of it.
inline bool CatchesSignal(pid_t pid, int signal) {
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
inline bool WaitUntilCatching(pid_t pid, int signal, double limit) {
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
inline std::string OrderlyLine(int signal) { return std::string("grix: ") + plat::QuitSignalName(signal) + " received: quitting\n"; }
inline std::string GuardLine(int signal) {
  return std::string("grix: ") + plat::QuitSignalName(signal) + " received; the game did not end within";
}

inline size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}

// How the ending looks: the status, and the line of the end taken. The
// orderly end is the one expected; the guard's only where the signal may
// land inside the GL driver's start (which the game cannot leave early).
enum class Way { Orderly, OrderlyOrGuard };
inline bool StatusRight(const Ending& ending, int signal) { return ending.ended && ExitCode(ending) == 128 + signal; }
inline bool LineRight(const std::string& output, int signal, Way way) {
  const size_t orderly = Count(output, OrderlyLine(signal)), guard = Count(output, GuardLine(signal));
  return (orderly == 1 && guard == 0) || (way == Way::OrderlyOrGuard && orderly == 0 && guard == 1);
}

// A run whose status and line were right but that ended late is tried once
// more (a process on a machine busy with other work may wait for a processor
// longer than the limit); any other fault is reported as found.
constexpr int kAttempts = 2;
inline bool RightButLate(const Ending& ending, int signal, const std::string& output, Way way) {
  return StatusRight(ending, signal) && LineRight(output, signal, way) && ending.seconds >= kQuitLimitSeconds;
}

inline void ExpectEnded(const Ending& ending, int signal, const std::string& output, Way way, const std::string& what) {
  const std::string tail = output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
  EXPECT_TRUE(ending.ended) << what;
  EXPECT_LT(ending.seconds, kQuitLimitSeconds) << what;
  EXPECT_EQ(ExitCode(ending), 128 + signal) << what << "\n" << tail;
  EXPECT_TRUE(LineRight(output, signal, way))
      << what << ": " << (way == Way::Orderly ? "the orderly line alone" : "the orderly or the guard's line")
      << " expected\n"
      << tail;
}

// Starts grix in the folder, its output in a file, its settings under a
// folder of the test's, on the given processors when some are given.
inline pid_t StartGrix(const std::string& folder, const std::string& output, const std::string& config,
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

} // namespace signaltest
