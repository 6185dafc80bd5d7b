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

} // namespace vixtest
