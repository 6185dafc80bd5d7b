#include "vix/lev2/gfx/font/gridfont.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/texture.h"

#include <string>

namespace vix {

FontData* MakeGridFontData() {
  using lev2::CFont;
  constexpr int32_t kCount = kGridFontLastCode - kGridFontFirstCode + 1;
  int32_t glyphs = 0;
  for (int32_t code = kGridFontFirstCode; code <= kGridFontLastCode; ++code) {
    int column = 0, row = 0;
    glyphs += CFont::GridCell(code, column, row) ? 1 : 0;
  }
  auto* data = new FontData{};
  data->miLineAdvance = CFont::kGridCellHeight;
  data->miNumPages = 1;
  const std::string name(lev2::CFontMan::kDefaultFontTexture);
  data->mpPageNames = new char*[1]{new char[name.size() + 1]};
  name.copy(data->mpPageNames[0], name.size());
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
    character.miAdvance = CFont::kGridCellWidth;
    character.nglyphs = 0;
    character.mpPieces = nullptr;
    int column = 0, row = 0;
    if (!CFont::GridCell(kGridFontFirstCode + i, column, row))
      continue;
    data->mpGlyphs[glyph].miPageIndex = 0;
    data->mpGlyphs[glyph].mRect = TVector4<float>(float(column * CFont::kGridCellWidth),
                                                  float(row * CFont::kGridCellHeight), float(CFont::kGridCellWidth),
                                                  float(CFont::kGridCellHeight));
    pieces[glyph].miGlyphIndex = glyph;
    pieces[glyph].mOffset = TVector2<float>(0.0f, 0.0f);
    character.nglyphs = 1;
    character.mpPieces = &pieces[glyph];
    ++glyph;
  }
  return data;
}

TFont<lev2::CTexture>* DefaultPageFont() {
  static TFont<lev2::CTexture>* sFont = nullptr;
  if (sFont == nullptr) {
    lev2::CTexture* page = asset::LoadAsset<lev2::CTexture>(lev2::CFontMan::kDefaultFontTexture);
    if (page != nullptr)
      sFont = new TFont<lev2::CTexture>(MakeGridFontData(), page);
  }
  return sFont;
}

} // namespace vix
