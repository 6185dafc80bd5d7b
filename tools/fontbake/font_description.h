// Font descriptions for fontbake: a font file rendered at a pixel size into
// pages of a given form.
//
//   # a comment
//   font <file>              the font file (relative to the description's folder
//                            unless absolute)
//   size <pixels>            the pixel size the glyphs are rendered at
//   render mono|gray         one-bit coverage (every texel fully on or off) or
//                            grey-level coverage; gray by default
//   form grid                the layout of the pages (the one form so far)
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
// Texels are white; their alpha is the glyph's coverage (0 outside glyphs).
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace vixtools {

enum class FontForm { kNone, kGrid };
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

struct FontDescription {
  std::string fontFile;
  int pixelSize = 0;
  FontRender render = FontRender::kGray;
  FontForm form = FontForm::kNone;
  GridLayout grid;
};

// Fills the description; false with a message naming the line when a line
// cannot be understood or the description is incomplete. A relative font
// file is taken relative to `folder` (when not empty).
bool ParseFontDescription(std::istream& in, const std::string& folder, FontDescription& desc,
                          std::string& error);

} // namespace vixtools
