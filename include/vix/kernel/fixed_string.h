// Strings whose characters live inline in their owner: FixedString<N> (at most
// N - 1 characters; a text that does not fit stops the program) and
// InlineString<N> (at most N characters; longer texts are cut), plus the
// substring replacement routine FixedString uses.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/string_views.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vix {

// Decides whether the occurrence of the pattern at `position` of `source`
// (whose length is `length`) is replaced.
using ReplaceFilter = bool (*)(const char* source, size_t position, size_t length);

// Writes `source` to `dest` (of `destsize` bytes) with every accepted
// occurrence of `pattern` replaced by `replacement`. The pattern must not be
// empty and the result must leave the last byte of the destination unused;
// anything that would not fit stops the program. Returns true.
bool ReplaceSubstrings(const char* source, const char* pattern, const char* replacement, char* dest,
                       size_t destsize, ReplaceFilter filter = nullptr);

namespace detail {

// Prints the "uhoh" line for a text that does not fit and stops the program.
[[noreturn]] inline void FixedStringOverflow(const char* text, size_t length, int capacity) {
  vixprintf("uhoh, <%s>\n, a string %d chars in length is being put into a FixedString<%d>\n",
            text, static_cast<int>(length), capacity);
  VIX_ASSERT(false);
  __builtin_unreachable();
}

} // namespace detail

template <int N> class FixedString {
  static_assert(N > 2, "a FixedString needs room for text");

public:
  static constexpr int kmaxlen = N;

  FixedString() : mLength(0) { mBuffer[0] = '\0'; }
  FixedString(const char* text) : mLength(0) {
    mBuffer[0] = '\0';
    set(text);
  }
  FixedString(const char* text, size_t count) : mLength(0) {
    mBuffer[0] = '\0';
    set(text, count);
  }
  FixedString(const FixedString& other) = default;

  const char* c_str() const { return mBuffer; }
  size_t length() const { return std::strlen(mBuffer); }
  bool empty() const { return mBuffer[0] == '\0'; }

  int compare(const char* text) const {
    int r = std::strcmp(mBuffer, text ? text : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  int compare(const FixedString& other) const { return compare(other.mBuffer); }
  bool operator==(const FixedString& other) const { return compare(other) == 0; }
  bool operator!=(const FixedString& other) const { return compare(other) != 0; }
  bool operator<(const FixedString& other) const { return compare(other) < 0; }
  bool operator==(const char* text) const { return compare(text) == 0; }
  bool operator!=(const char* text) const { return compare(text) != 0; }
  bool operator<(const char* text) const { return compare(text) < 0; }

  // Copies a terminated text; one longer than N - 1 characters stops the program.
  void set(const char* text) {
    if (text == nullptr) {
      SetLength(0);
      return;
    }
    size_t ilen = std::strlen(text);
    if (ilen > size_t(N - 1))
      detail::FixedStringOverflow(text, ilen, N);
    std::memmove(mBuffer, text, ilen);
    SetLength(ilen);
  }

  // Copies exactly count characters; a count of N or more stops the program.
  void set(const char* text, size_t count) {
    if (text == nullptr) {
      SetLength(0);
      return;
    }
    if (count >= size_t(N))
      detail::FixedStringOverflow(text, count, N);
    std::memmove(mBuffer, text, count);
    SetLength(count);
  }

  // printf-style formatting; a result longer than N - 1 characters stops the
  // program like the setters.
  void format(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, fmt);
    VFormat(fmt, args);
    va_end(args);
  }

  void append(const char* text, size_t count) {
    size_t icurlen = std::strlen(mBuffer);
    size_t ilen = count;
    VIX_ASSERT(icurlen+ilen < kmaxlen);
    std::memmove(mBuffer + icurlen, text, ilen);
    SetLength(icurlen + ilen);
  }

  void SetReplacingChar(const char* text, char from, char to) {
    size_t ilen = std::strlen(text);
    VIX_ASSERT(ilen<kmaxlen);
    for (size_t i = 0; i < ilen; ++i)
      mBuffer[i] = (text[i] == from) ? to : text[i];
    SetLength(ilen);
  }

  void replace(const char* source, const char* pattern, const char* replacement,
               ReplaceFilter filter = nullptr) {
    if (source >= mBuffer && source < mBuffer + N) {
      FixedString copy(*this);
      replace(copy.c_str() + (source - mBuffer), pattern, replacement, filter);
      return;
    }
    ReplaceSubstrings(source, pattern, replacement, mBuffer, N, filter);
    mLength = static_cast<uint32_t>(std::strlen(mBuffer));
  }

  FixedString& operator=(const FixedString& other) {
    if (this != &other)
      set(other.mBuffer);
    return *this;
  }

  FixedString operator+(const FixedString& other) const {
    FixedString result;
    result.format("%s%s", mBuffer, other.mBuffer);
    return result;
  }

  FixedString& operator+=(const char* text) {
    FixedString copy(*this);
    format("%s%s", copy.mBuffer, text ? text : "");
    return *this;
  }

  // A writer over the buffer with capacity N - 2; making it terminates the
  // buffer at index N - 2.
  operator WritableString() { return WritableString(mBuffer, N - 1, &mLength); }

private:
  void SetLength(size_t length) {
    mLength = static_cast<uint32_t>(length);
    mBuffer[length] = '\0';
  }

  void VFormat(const char* fmt, va_list args) {
    int written = std::vsnprintf(mBuffer, N, fmt, args);
    if (written < 0) {
      SetLength(0);
      return;
    }
    if (written > N - 1)
      detail::FixedStringOverflow(mBuffer, size_t(written), N);
    mLength = static_cast<uint32_t>(written);
  }

  char mBuffer[N];
  uint32_t mLength;
};

template <int N> class InlineString {
public:
  InlineString() : mLength(0) { mBuffer[0] = '\0'; }
  // Keeps at most the first N characters (a null text gives the empty string).
  InlineString(const char* text) {
    std::strncpy(mBuffer, text ? text : "", N);
    mBuffer[N] = '\0';
    mLength = static_cast<uint32_t>(std::strlen(mBuffer));
  }
  InlineString(const PieceString& text) : mLength(0) {
    mBuffer[0] = '\0';
    static_cast<WritableString>(*this) = text;
  }

  const char* c_str() const { return mBuffer; }
  size_t length() const { return mLength; }

  operator PieceString() const { return PieceString(mBuffer, mLength); }
  // A writer of capacity N; making it terminates the buffer at index N.
  operator WritableString() { return WritableString(mBuffer, N + 1, &mLength); }

private:
  char mBuffer[N + 1];
  uint32_t mLength;
};

} // namespace vix
