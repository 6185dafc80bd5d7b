// Texture-page fonts: the font asset read from a ".fbin" file and the texture
// pages it names, its loader, and the queries the text emitter uses.
//
// A ".fbin" file is little-endian, every number a signed 32-bit integer:
//   magic 'Z','A','R','V','O' (one int32 each); line advance;
//   page count P, then P names (byte length L counting the final zero byte,
//   then L bytes);
//   glyph count G, then G glyphs {page index, x, y, width, height};
//   range count R, then R ranges {first code, count K, then K characters
//   {advance, piece count N, then N pieces {glyph index, x offset, y offset}}}.
#pragma once

#include "vix/asset/Asset.h"
#include "vix/asset/AssetClass.h"
#include "vix/asset/FileAsset.h"
#include "vix/file/file.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

#include <cstdint>
#include <string>

namespace vix {

struct FontGlyph {
  int32_t miPageIndex;
  TVector4<float> mRect; // x, y, width, height in texels
};

struct FontPiece {
  int32_t miGlyphIndex;
  TVector2<float> mOffset; // pixels from the pen position
};

struct FontCharacter {
  int32_t miAdvance;
  int32_t nglyphs; // the piece count
  FontPiece* mpPieces;
};

struct FontRange {
  int32_t miFirstCode;
  int32_t miCount;
  FontCharacter* mpCharacters;
};

struct FontData {
  int32_t miLineAdvance;
  int32_t miNumPages;
  char** mpPageNames;
  int32_t nglyphs; // the glyph count
  FontGlyph* mpGlyphs;
  int32_t miNumRanges;
  FontRange* mpRanges;
};

// Reads an open ".fbin" file into font data made of blocks from the current
// memory manager's list zone (its temporary interface when `temporary`).
// The documented stops: a wrong magic, a read past the end (also a count
// whose records the rest of the file cannot hold), any other refused read.
// A negative count, a glyph index or page index outside its table, or a page
// name refused by the asset-name check give an "ERROR: " line naming the file
// and null; the blocks of a failed read are given back.
FontData* ReadFontData(CFile& file, const char* filename, bool temporary);

// The character for a code from the font data: the range holding it, else
// 0xFFFD's, else null.
const FontCharacter* FindFontCharacter(const FontData& data, int32_t code);

// The name a page texture is loaded under: "data://" in front unless the
// name already holds it.
std::string FontPageAssetName(const char* pagename);

template <typename TextureType> class TFontLoader;

template <typename TextureType>
class TFont : public rtti::RTTI<TFont<TextureType>, asset::Asset> {
public:
  static constexpr int32_t kReplacementCharacter = 0xFFFD;

  static void Describe();

  TFont() = default;
  explicit TFont(FontData* data) : mData(data) {}
  // Font data made in memory, drawn from the one page given, each texel of
  // a glyph covering `glyphscale` pixels (the data's advances and line
  // height are already in pixels).
  TFont(FontData* data, TextureType* page, float glyphscale = 1.0f) : mData(data), mfGlyphScale(glyphscale) {
    mPageTextures.push_back(page);
  }

  int GetLineHeight() const {
    VIX_ASSERT(mData);
    return mData->miLineAdvance;
  }

  // The character for the code, 0xFFFD's when no range holds it, null when
  // that is absent too.
  const FontCharacter* FindCharacter(int32_t code) const {
    VIX_ASSERT(mData);
    return FindFontCharacter(*mData, code);
  }

  int GetCharAdvance(int32_t code) const {
    const FontCharacter* character = FindCharacter(code);
    return character != nullptr ? character->miAdvance : 0;
  }

  // Up to a zero byte, a newline or `count` characters; bytes are signed, so
  // bytes from 0x80 up use the replacement character.
  int GetTextWidth(const char* text, int count) const {
    uint32_t width = 0; // advances from the file may overflow: the sum wraps
    for (int i = 0; i < count && text[i] != 0 && text[i] != '\n'; ++i)
      width += uint32_t(GetCharAdvance(static_cast<signed char>(text[i])));
    return int(width);
  }

  // Up to a zero character or `count` characters (a newline does not stop it).
  int GetTextWidth(const char16_t* text, int count) const {
    uint32_t width = 0;
    for (int i = 0; i < count && text[i] != 0; ++i)
      width += uint32_t(GetCharAdvance(text[i]));
    return int(width);
  }

  // Character queries; a null character has no pieces.
  static int GetNumPieces(const FontCharacter* character) {
    return character != nullptr ? character->nglyphs : 0;
  }
  static const TVector2<float>& GetPieceOffset(const FontCharacter& character, int piece) {
    CheckPiece(character, piece);
    return character.mpPieces[piece].mOffset;
  }
  const FontGlyph& GetPieceGlyph(const FontCharacter& character, int piece) const {
    VIX_ASSERT(mData);
    CheckPiece(character, piece);
    return mData->mpGlyphs[character.mpPieces[piece].miGlyphIndex];
  }
  const TVector4<float>& GetPieceRect(const FontCharacter& character, int piece) const {
    return GetPieceGlyph(character, piece).mRect;
  }
  TextureType* GetPieceTexture(const FontCharacter& character, int piece) const {
    return GetPageTexture(GetPieceGlyph(character, piece).miPageIndex);
  }
  TextureType* GetPageTexture(int32_t page) const {
    VIX_ASSERT_MSG(page >= 0 && size_t(page) < mPageTextures.size(), "NOOB (iNdex Out Of Bounds)");
    return mPageTextures[size_t(page)];
  }
  int GetNumPageTextures() const { return int(mPageTextures.size()); }

  // The asset is loaded and so is every page texture.
  bool IsLoaded() const {
    if (!asset::Asset::IsLoaded())
      return false;
    for (size_t i = 0; i < mPageTextures.size(); ++i)
      if (mPageTextures[i] == nullptr || !mPageTextures[i]->IsLoaded())
        return false;
    return true;
  }

  FontData* GetData() const { return mData; }
  // The pixels a texel of a glyph covers at text scale 1: 1 for a font read
  // from a file, more for a font whose page is drawn magnified.
  float GetGlyphScale() const { return mfGlyphScale; }
  // Where a glyph's texture coordinates start in its first texel: half a
  // texel when a texel covers a pixel; at its edge when the page is drawn
  // magnified, so that the cell maps edge to edge onto its quad and no pixel
  // samples past it into the next cell.
  float GetTexelOffset() const { return mfGlyphScale == 1.0f ? 0.5f : 0.0f; }
  bool UsesTemporaryMemory() const { return mbTemporary; }
  void SetUsesTemporaryMemory(bool temporary) { mbTemporary = temporary; }

private:
  friend class TFontLoader<TextureType>;

  static void CheckPiece(const FontCharacter& character, int piece) {
    VIX_ASSERT_MSG(piece >= 0 && piece < character.nglyphs, "glyphindex < mData->nglyphs");
  }

  FontData* mData = nullptr;
  float mfGlyphScale = 1.0f;
  vector<TextureType*> mPageTextures;
  bool mbTemporary = false;
};

template <typename TextureType> class TFontLoader : public asset::FileAssetLoader {
public:
  TFontLoader() { AddExtension(AddPooledLiteral(".fbin")); }

  // Forgets the font data and the page list; frees nothing.
  void DestroyAsset(asset::Asset* asset) override {
    if (asset == nullptr)
      return;
    auto* font = rtti::downcast<TFont<TextureType>*>(asset);
    font->mData = nullptr;
    font->mPageTextures.clear();
  }

  // False when the file does not open or the data is refused; stops on the
  // documented faults; a page texture that does not load stops with its name.
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override {
    auto* font = rtti::downcast<TFont<TextureType>*>(asset);
    file::Path fbin(path.c_str());
    fbin.SetExtension("fbin");
    FontData* data = nullptr;
    {
      CFile file(fbin, EFM_READ);
      if (!file.IsOpen())
        return false;
      data = ReadFontData(file, fbin.c_str(), font->mbTemporary);
    }
    if (data == nullptr)
      return false;
    font->mData = data;
    font->mPageTextures.clear();
    for (int32_t i = 0; i < data->miNumPages; ++i) {
      const std::string name = FontPageAssetName(data->mpPageNames[i]);
      TextureType* texture = asset::DeclareAsset<TextureType>(PieceString(name.c_str()));
      VIX_ASSERT_MSG(texture != nullptr && texture->Load(), data->mpPageNames[i]);
      font->mPageTextures.push_back(texture);
    }
    return true;
  }
};

template <typename TextureType> void TFont<TextureType>::Describe() {
  asset::AssetClass* clazz = TFont::GetClassStatic();
  // Made when the classes are initialised; they live as long as the class.
  static TFontLoader<TextureType>* sLoader = new TFontLoader<TextureType>();
  clazz->AddLoader(sLoader);
}

} // namespace vix
