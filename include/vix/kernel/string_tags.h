// Packed 4- and 8-character tags: the characters in memory order, the rest
// zero, compared as one unsigned integer (the first character is the lowest
// byte).
#pragma once

#include <cstdint>

namespace vix {

struct Char4 {
  Char4() : mValue(0) {}
  // A text longer than 4 characters stops the program.
  Char4(const char* text);

  bool operator==(const Char4& other) const { return mValue == other.mValue; }
  bool operator!=(const Char4& other) const { return mValue != other.mValue; }
  bool operator<(const Char4& other) const { return mValue < other.mValue; }
  // Ordering for use as a comparison object.
  bool operator()(const Char4& a, const Char4& b) const { return a < b; }

  uint32_t mValue;
};

struct Char8 {
  Char8() : mValue{0, 0} {}
  // A text longer than 8 characters stops the program.
  Char8(const char* text);

  // The 64-bit value whose high word holds characters 5 to 8.
  uint64_t Value() const { return (uint64_t(mValue[1]) << 32) | mValue[0]; }

  bool operator==(const Char8& other) const { return Value() == other.Value(); }
  bool operator!=(const Char8& other) const { return Value() != other.Value(); }
  bool operator<(const Char8& other) const { return Value() < other.Value(); }
  bool operator()(const Char8& a, const Char8& b) const { return a < b; }

  // The 8 characters, terminated, in one static buffer that each call
  // overwrites.
  const char* c_str() const;

  uint32_t mValue[2];
};

} // namespace vix
