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

// Page-font data for the grid (lev2::CFont::GridCell) on one page: codes 32
// to 126, each one cell wide; a character the grid holds is one piece, its
// cell, standing on the line; the others (the space among them) are blank.
// A line is one cell high. Ordinary heap blocks, freed by nothing: the data
// lives as long as the program.
FontData* MakeGridFontData();

// The default debug font's texture (lev2::CFontMan::kDefaultFontTexture) as a
// page font over the grid data, made on the first call that finds the
// texture; null while the texture does not load.
TFont<lev2::CTexture>* DefaultPageFont();

} // namespace vix
