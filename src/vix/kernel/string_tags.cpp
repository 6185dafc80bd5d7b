/*
 * Packs short texts into four-byte and eight-byte tags padded with zero bytes; null gives an
 * all-zero tag.
 */
#include "vix/kernel/string_tags.h"

#include "vix/kernel/assert.h"

#include <cstring>

namespace vix {

Char4::Char4(const char* text) : mValue(0) {
  size_t islen = text ? std::strlen(text) : 0;
  VIX_ASSERT(islen <=4);
  if (islen > 0)
    std::memcpy(&mValue, text, islen);
}

Char8::Char8(const char* text) : mValue{0, 0} {
  size_t islen = text ? std::strlen(text) : 0;
  VIX_ASSERT(islen <=8);
  if (islen > 0)
    std::memcpy(mValue, text, islen);
}

const char* Char8::c_str() const {
  // An eight-character tag has no terminator, hence the ninth byte. The next call overwrites the
  // result.
  static char buffer[9];
  std::memcpy(buffer, mValue, 8);
  buffer[8] = '\0';
  return buffer;
}

} // namespace vix
