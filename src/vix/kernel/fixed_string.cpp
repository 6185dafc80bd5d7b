/*
 * Copies a text into a fixed-size buffer and replaces each match of a pattern that an optional
 * filter accepts. The search runs over the source alone, so inserted text is never searched again.
 */
#include "vix/kernel/fixed_string.h"

namespace vix {

namespace {

// Stops the program with the condition-form message for `text`.
#define REPLACE_CHECK(ok, text)                                                              \
  do {                                                                                       \
    if (!(ok))                                                                               \
      VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: Assertion %s failed]",      \
                        __FILE__, __LINE__, text);                                           \
  } while (0)

} // namespace

// With "--" replaced by "+", the source "a--b" gives "a+b", for which destsize must be at least 5.
// Source and destination must not overlap, as memcpy is used.
bool ReplaceSubstrings(const char* source, const char* pattern, const char* replacement, char* dest,
                       size_t destsize, ReplaceFilter filter) {
  const size_t ilen = destsize;
  const size_t isrclen = std::strlen(source);
  const size_t ifromlen = std::strlen(pattern);
  const size_t itolen = std::strlen(replacement);
  // An empty pattern would match everywhere without moving pos forward.
  VIX_ASSERT(ifromlen > 0);

  // Every write is checked before it is made, so the destination is never
  // overrun; the last check keeps its final byte unused.
  char* dst_marker = dest;
  char* const dst_end = dest + ilen;
  size_t pos = 0;
  while (pos < isrclen) {
    const char* found = std::strstr(source + pos, pattern);
    size_t chunk = found ? size_t(found - (source + pos)) : isrclen - pos;
    REPLACE_CHECK(chunk <= size_t(dst_end - dst_marker), "(dst_marker+ilen) <= (dest+ilen)");
    std::memcpy(dst_marker, source + pos, chunk);
    dst_marker += chunk;
    pos += chunk;
    if (!found)
      break;
    size_t at = pos;
    if (filter == nullptr || filter(source, at, isrclen)) {
      REPLACE_CHECK(itolen <= size_t(dst_end - dst_marker), "(dst_marker+itolen) <= (dest+ilen)");
      std::memcpy(dst_marker, replacement, itolen);
      dst_marker += itolen;
      pos += ifromlen;
    } else {
      // A refused match moves on by a single character, so a match overlapping it is still tried:
      // in "aaa" the pattern "aa" is offered at 0 and, if refused, at 1.
      REPLACE_CHECK(dst_marker < dst_end, "dst_marker<(dest+ilen)");
      *dst_marker++ = source[pos++];
    }
  }
  size_t inewlen = size_t(dst_marker - dest);
  REPLACE_CHECK(inewlen + 1 < ilen, "inewlen<ilen");
  *dst_marker = '\0';
  return true;
}

} // namespace vix
