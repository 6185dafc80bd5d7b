// The debug fonts' character grid read as a texture-page font: text laid out
// by the glyph emitter can be written with the default debug font's texture,
// which every program declares at its first frame, when no page font of its
// own is there.
#pragma once

#include "vix/lev2/gfx/font/font.h"

namespace vix {

namespace lev2 {
class CTexture;
}

// The first and last codes of a grid font; each advances one cell width.
constexpr int32_t kGridFontFirstCode = 32;
constexpr int32_t kGridFontLastCode = 126;
// The grid's own line height: its cell's (lev2::CFont::kGridCellHeight).
constexpr int32_t kGridFontLineHeight = 12;

// Page-font data for the grid (lev2::CFont::GridCell) on one page: codes 32
// to 126; a character the grid holds is one piece, its cell, with the cell's
// baseline on the line and its descenders below, as the glyphs of a font
// read from a file stand; the others (the space among them) are blank. A
// line is `lineheight` pixels high and each character advances the cell
// width in proportion (to the nearest pixel): the grid's own cell unless
// asked otherwise; a height below the cell's is the cell's. Ordinary heap
// blocks, freed by nothing: the data lives as long as the program.
FontData* MakeGridFontData(int32_t lineheight = kGridFontLineHeight);

// The default debug font's texture (lev2::CFontMan::kDefaultFontTexture) as a
// page font over the grid data of that line height, its cells drawn
// magnified to it (a font that stands in for a larger one writes at that
// font's size); made on the first call for the height that finds the
// texture, null while the texture does not load.
TFont<lev2::CTexture>* DefaultPageFont(int32_t lineheight = kGridFontLineHeight);

} // namespace vix
