// Font descriptions for fontbake: a font file rendered at a pixel size into
// pages of a given form.
//
//   # a comment
//   font <file>              the font file (relative to the description's folder
//                            unless absolute)
//   size <pixels>            the pixel size the glyphs are rendered at
//   render mono|gray         one-bit coverage (every texel fully on or off) or
//                            grey-level coverage; gray by default
//   form grid|page           the layout of the pages
//
// The grid form: one page of equal cells; a character is drawn in the cell of
// its row and column, its origin at the cell's left edge on the baseline.
//   cell <width> <height>    the cell size in pixels
//   baseline <y>             the baseline's row inside a cell (by default the
//                            font's rounded ascender)
//   page <width> <height>    the page size (by default just the cells)
//   row <row> <column> <characters>
//                            the characters, without spaces, drawn from
//                            the given cell of the given row to the right
//
// The page form: a texture-page font, the ".fbin" file and its pages. Every
// character with texels gets a glyph rectangle of its own, packed in shelves
// (tallest first, one empty texel to the right of and below each) onto as many
// pages as it takes, and one piece placed at its left bearing and its rows
// below the baseline; characters without texels (space) only advance.
//   page <width> <height>    the page size
//   name <name>              the pages' asset name: page n is "<name>_<n>",
//                            loaded from "<name>_<n>.tga" under the data folder
//   range <first> <last>     the character codes first to last (decimal or
//                            0x hexadecimal), one range of the file each
//   line <advance>           the line advance (by default the font's own)
//
// Texels are white; their alpha is the glyph's coverage (0 outside glyphs).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vixtools {

enum class FontForm { kNone, kGrid, kPage };
enum class FontRender { kGray, kMono };

struct GridRow {
  int row = 0;
  int column = 0;
  std::string characters;
};

struct GridLayout {
  int cellWidth = 0;
  int cellHeight = 0;
  int baseline = -1; // -1: the font's ascender
  int pageWidth = 0; // 0: columns x cell width
  int pageHeight = 0;
  std::vector<GridRow> rows;
};

struct PageRange {
  int32_t first = 0;
  int32_t last = 0;
};

struct PageLayout {
  int pageWidth = 0;
  int pageHeight = 0;
  std::string name;
  std::vector<PageRange> ranges;
  int lineAdvance = -1; // -1: the font's own
};

struct FontDescription {
  std::string fontFile;
  int pixelSize = 0;
  FontRender render = FontRender::kGray;
  FontForm form = FontForm::kNone;
  GridLayout grid;
  PageLayout pages;
};

// Fills the description; false with a message naming the line when a line
// cannot be understood or the description is incomplete. A relative font
// file is taken relative to `folder` (when not empty).
bool ParseFontDescription(std::istream& in, const std::string& folder, FontDescription& desc,
                          std::string& error);

} // namespace vixtools
