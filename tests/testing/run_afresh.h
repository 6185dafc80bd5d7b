// For a program whose tests each need a game of their own (the driver starts
// one game a process): a test runs itself in a fresh process of this program
// when it cannot play in this one, and checks that process's status.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace gametest {

// The running test's full name ("Suite.Test"), "" outside a test.
inline std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// This program run afresh on the one test, its output the terminal's; the
// exit status of the run (128 plus the signal's number when a signal ended
// it, -1 when it could not be run). With a `wrapper` (a program that runs
// its arguments), the run goes through it; `extra` ("NAME=value") is added to
// the run's environment.
inline int RunAloneAfresh(const std::string& test, const char* wrapper = nullptr, const char* extra = nullptr) {
  const std::string filter = "--gtest_filter=" + test;
  // The wrapper needs this program's own path ("/proc/self/exe" would be its).
  char self[4096] = "/proc/self/exe";
  if (wrapper != nullptr) {
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
      return -1;
    self[n] = '\0';
  }
  std::vector<char*> argv;
  if (wrapper != nullptr)
    argv.push_back(const_cast<char*>(wrapper));
  argv.push_back(wrapper != nullptr ? self : program_invocation_short_name);
  argv.push_back(const_cast<char*>(filter.c_str()));
  argv.push_back(nullptr);
  // The shard's variables would shard the one test away.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) != 0 && std::strncmp(*e, "GTEST_SHARD_INDEX=", 18) != 0)
      env.push_back(*e);
  if (extra != nullptr)
    env.push_back(const_cast<char*>(extra));
  env.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execve(wrapper != nullptr ? wrapper : self, argv.data(), env.data());
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the running test was played in a fresh run of the program (its
// status checked here) instead of in this process: when more than one test
// is to run, or when `started` (this process's game was started for another
// test). A process plays one game, and while it waited for other runs its
// game clock would stand still, which the clock's watchdog takes for a hang
// after a minute: with several tests to run each plays in a fresh run and
// this process plays none.
inline bool PlayedAfresh(bool started) {
  if (!started && ::testing::UnitTest::GetInstance()->test_to_run_count() <= 1)
    return false;
  const std::string test = CurrentTestName();
  EXPECT_EQ(RunAloneAfresh(test), 0) << test << " run afresh failed (its output is above)";
  return true;
}

} // namespace gametest
