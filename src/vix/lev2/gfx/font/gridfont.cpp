/*
 * Builds a paged font out of the grid font's cells, stretched to a line height, and hands out one
 * font per height. MakeGridFontData fills one page, one range of codes and one glyph for each code
 * that has a cell. DefaultPageFont searches the list of fonts already made and builds one on a
 * miss. Both raise a height below the cell's to the cell's own.
 */
#include "vix/lev2/gfx/font/gridfont.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/texture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vix {

static_assert(kGridFontLineHeight == lev2::CFont::kGridCellHeight, "the grid font's line is its cell");

FontData* MakeGridFontData(int32_t lineheight) {
  using lev2::CFont;
  lineheight = std::max(lineheight, int32_t(CFont::kGridCellHeight));
  // The width grows by the same factor as the height, rounded to the nearest pixel: a cell 10 wide
  // and 16 high would advance 15 on a 24 pixel line.
  const auto advance = int32_t(std::lround(double(CFont::kGridCellWidth) * lineheight / CFont::kGridCellHeight));
  // The cell's rows below its baseline, in pixels of the line.
  const float descent = float((CFont::kGridCellHeight - CFont::kGridCellBaseline) * lineheight) /
                        float(CFont::kGridCellHeight);
  constexpr int32_t kCount = kGridFontLastCode - kGridFontFirstCode + 1;
  int32_t glyphs = 0;
  // The count sizes the glyph and piece arrays. The filling loop below asks GridCell about the
  // same codes, so its glyph index ends exactly at this count; change both loops together.
  for (int32_t code = kGridFontFirstCode; code <= kGridFontLastCode; ++code) {
    int column = 0, row = 0;
    glyphs += CFont::GridCell(code, column, row) ? 1 : 0;
  }
  auto* data = new FontData{};
  data->miLineAdvance = lineheight;
  data->miNumPages = 1;
  const std::string name(lev2::CFontMan::kDefaultFontTexture);
  data->mpPageNames = new char*[1]{new char[name.size() + 1]};
  name.copy(data->mpPageNames[0], name.size());
  // std::string::copy writes no terminator, hence the extra byte.
  data->mpPageNames[0][name.size()] = '\0';
  data->nglyphs = glyphs;
  data->mpGlyphs = new FontGlyph[size_t(glyphs)];
  data->miNumRanges = 1;
  data->mpRanges = new FontRange[1];
  FontRange& range = data->mpRanges[0];
  range.miFirstCode = kGridFontFirstCode;
  range.miCount = kCount;
  range.mpCharacters = new FontCharacter[kCount];
  FontPiece* pieces = new FontPiece[size_t(glyphs)];
  int32_t glyph = 0;
  for (int32_t i = 0; i < kCount; ++i) {
    FontCharacter& character = range.mpCharacters[i];
    // A code without a cell still gets the advance, but has zero glyphs and a null piece pointer.
    character.miAdvance = advance;
    character.nglyphs = 0;
    character.mpPieces = nullptr;
    int column = 0, row = 0;
    if (!CFont::GridCell(kGridFontFirstCode + i, column, row))
      continue;
    data->mpGlyphs[glyph].miPageIndex = 0;
    // The rectangle stays in unscaled page texels, while the piece offset and the advance are
    // already in line pixels. DefaultPageFont passes the matching scale to the font.
    data->mpGlyphs[glyph].mRect = TVector4<float>(float(column * CFont::kGridCellWidth),
                                                  float(row * CFont::kGridCellHeight), float(CFont::kGridCellWidth),
                                                  float(CFont::kGridCellHeight));
    pieces[glyph].miGlyphIndex = glyph;
    pieces[glyph].mOffset = TVector2<float>(0.0f, descent);
    character.nglyphs = 1;
    character.mpPieces = &pieces[glyph];
    ++glyph;
  }
  return data;
}

namespace {

// The fonts made for each height asked for: plain blocks with no destructor,
// so that nothing walks them at exit, after the memory they came from.
struct HeightFont {
  int32_t height;
  TFont<lev2::CTexture>* font;
  HeightFont* next;
};
HeightFont* gHeightFonts = nullptr;

} // namespace

TFont<lev2::CTexture>* DefaultPageFont(int32_t lineheight) {
  // Clamping comes before the search, so all heights up to the cell's share one entry.
  lineheight = std::max(lineheight, int32_t(lev2::CFont::kGridCellHeight));
  for (const HeightFont* made = gHeightFonts; made != nullptr; made = made->next)
    if (made->height == lineheight)
      return made->font;
  lev2::CTexture* page = asset::LoadAsset<lev2::CTexture>(lev2::CFontMan::kDefaultFontTexture);
  // A failed page load is not recorded, so the next call tries again.
  if (page == nullptr)
    return nullptr;
  auto* font = new TFont<lev2::CTexture>(MakeGridFontData(lineheight), page,
                                         float(lineheight) / float(lev2::CFont::kGridCellHeight));
  gHeightFonts = new HeightFont{lineheight, font, gHeightFonts};
  return font;
}

} // namespace vix
