// The bytes of a font file ("ZARVO" form) of one page named `page` whose one
// 8 x 16 glyph every character from 32 to 126 draws, with the given line
// height and advance: fonts for tests and benchmarks that draw text.
#pragma once

#include <cstdint>
#include <string>

namespace vixtest {

// A 32-bit integer, least significant byte first, as the engine's files hold it.
inline void AppendInt32(std::string& out, int32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out += char((uint32_t(value) >> shift) & 0xff);
}

inline std::string OneGlyphFontBytes(int32_t line, int32_t advance, const std::string& page) {
  std::string out;
  for (char c : std::string("ZARVO"))
    AppendInt32(out, c);
  AppendInt32(out, line);
  AppendInt32(out, 1);
  AppendInt32(out, int32_t(page.size() + 1));
  out += page;
  out += '\0';
  AppendInt32(out, 1);
  for (int32_t v : {0, 0, 0, 8, 16})
    AppendInt32(out, v);
  AppendInt32(out, 1);
  AppendInt32(out, 32);
  AppendInt32(out, 95);
  for (int c = 0; c < 95; ++c)
    for (int32_t v : {advance, 1, 0, 0, 0})
      AppendInt32(out, v);
  return out;
}

} // namespace vixtest
