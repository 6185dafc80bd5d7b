// Helpers for death tests: regular expressions that match the exact texts the
// assertion handler prints.
#pragma once

#include <string>

namespace vixtest {

inline std::string EscapeRegex(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
      out += '\\';
    out += c;
  }
  return out;
}

// The two lines of a failed condition-form assertion.
inline std::string AssertCondition(const std::string& condition) {
  return "crashing\\.\\.\\.\\.\nAssert At: \\[File [^]]+\\] \\[Line [0-9]+\\] \\[Reason: Assertion " +
         EscapeRegex(condition) + " failed\\]";
}

// The two lines of a failed message-form assertion.
inline std::string AssertMessage(const std::string& message) {
  return "crashing\\.\\.\\.\\.\nAssert At: \\[File [^]]+\\] \\[Line [0-9]+\\] \\[Reason: " +
         EscapeRegex(message) + "\\]";
}

// The line a stop prints before its two lines while a file is read (see
// vix::StopNote): the file named.
inline std::string StopWhileReading(const std::string& file) {
  return "ERROR: <" + EscapeRegex(file) + "> failed a check while it was read: the program stops\n";
}

} // namespace vixtest

#include <cstdio>
#include <unistd.h>

namespace vixtest {

// Death tests read what the dying child writes to standard error, where the
// stop message goes. The ordinary lines printed before the stop go to
// standard output: a death test that matches them too sends the child's
// standard output to its standard error first (this call, at the start of
// the statement, or the macros below).
inline void StdoutIntoDeathMessage() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

} // namespace vixtest

#define VIXTEST_EXPECT_DEATH_WITH_OUTPUT(statement, regex)                                         \
  EXPECT_DEATH(                                                                                    \
      {                                                                                            \
        vixtest::StdoutIntoDeathMessage();                                                         \
        statement;                                                                                 \
      },                                                                                           \
      regex)
#define VIXTEST_EXPECT_EXIT_WITH_OUTPUT(statement, predicate, regex)                               \
  EXPECT_EXIT(                                                                                     \
      {                                                                                            \
        vixtest::StdoutIntoDeathMessage();                                                         \
        statement;                                                                                 \
      },                                                                                           \
      predicate, regex)
