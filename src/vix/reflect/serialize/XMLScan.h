// Byte classes and number words of the XML object form, shared by the
// scanner and the value readers.
#pragma once

#include <cerrno>
#include <cstdlib>

namespace vix::reflect::serialize::xmlscan {

// White space as the C locale's isspace has it.
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsWordByte(char c) {
  return !IsSpace(c) && c != '"' && c != '\'' && c != '<' && c != '>' && c != '=';
}

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// A whole word as a decimal number.
inline bool ParseInteger(const char* word, long& value) {
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno != 0)
    return false;
  value = parsed;
  return true;
}

} // namespace vix::reflect::serialize::xmlscan
