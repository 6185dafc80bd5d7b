// Texture-page font files (".fbin") from a readable description:
//
//   # a comment
//   line <advance>                  the line advance
//   page <name>                     a page name (its zero byte is added)
//   glyph <page> <x> <y> <w> <h>    a glyph rectangle on a page
//   range <first code>              a range of character codes; the
//                                   characters below go into the last range
//   char <advance>                  the next character of the range
//   piece <glyph> <x> <y>           a piece of the last character
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vixtools {

struct FbinPiece {
  int32_t glyph = 0;
  int32_t x = 0;
  int32_t y = 0;
};

struct FbinCharacter {
  int32_t advance = 0;
  std::vector<FbinPiece> pieces;
};

struct FbinRange {
  int32_t first = 0;
  std::vector<FbinCharacter> characters;
};

struct FbinGlyph {
  int32_t page = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
};

struct FbinFont {
  int32_t lineAdvance = 0;
  std::vector<std::string> pages;
  std::vector<FbinGlyph> glyphs;
  std::vector<FbinRange> ranges;
};

bool ParseFbinDescription(std::istream& in, FbinFont& font, std::string& error);

// The whole file: magic, line advance, pages, glyphs, ranges.
std::vector<unsigned char> BuildFbin(const FbinFont& font);

// Appends a little-endian int32, or a page name as its length (counting the
// zero byte) and its bytes.
void AppendFbinInt(std::vector<unsigned char>& out, int32_t value);
void AppendFbinName(std::vector<unsigned char>& out, const std::string& name);

} // namespace vixtools
