// Reading ".fbin" files field by field into font data held in list-zone
// blocks, and looking characters up in it.
#include "vix/lev2/gfx/font/font.h"

#include "vix/asset/AssetNameCheck.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/stop_note.h"
#include "vix/mem/memmanager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vix {

namespace {

// The fewest bytes each record takes in the file: a page name is its length
// and at least one byte; a character and a range are two int32 before their
// lists.
constexpr int64_t kFontPageBytes = 5;
constexpr int64_t kFontGlyphBytes = 20;
constexpr int64_t kFontRangeBytes = 8;
constexpr int64_t kFontCharacterBytes = 8;
constexpr int64_t kFontPieceBytes = 12;

class FontFileReader {
public:
  FontFileReader(CFile& file, const char* filename, bool temporary)
      : mFile(file), mFileName(filename), mbTemporary(temporary) {}
  // The blocks of a read that did not finish (a refusal or a stop that
  // unwinds) are given back.
  ~FontFileReader() {
    if (mbKeep)
      return;
    CMemoryManager* manager = GetCurrentMemoryManager();
    for (size_t i = 0; i < mBlocks.size(); ++i) {
      if (mbTemporary)
        manager->FreeListTemp(mBlocks[i]);
      else
        manager->FreeList(mBlocks[i]);
    }
  }
  FontFileReader(const FontFileReader&) = delete;
  FontFileReader& operator=(const FontFileReader&) = delete;

  FontData* Read();

private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReadBytes(void* destination, int size) {
    const EFileErrCode err = mFile.Read(destination, size);
    VIX_ASSERT(err == EFEC_FILE_OK);
  }
  int32_t ReadInt() {
    int32_t value = 0;
    ReadBytes(&value, sizeof(value));
    return value;
  }
  // A count of records that the rest of the file cannot hold stops as a read
  // past the end does, before anything is allocated for it.
  void CheckFileHolds(int64_t iSize) {
    CFile& rFile = mFile;
    VIX_ASSERT((rFile.GetUserPos() + iSize) <= rFile.miFileLen);
  }
  template <typename T> T* AllocateArray(int32_t count) {
    if (count == 0)
      return nullptr;
    CMemoryManager* manager = GetCurrentMemoryManager();
    const size_t bytes = sizeof(T) * size_t(count);
    void* block = mbTemporary ? manager->AllocateListTemp(bytes, alignof(T), __FILE__, __LINE__)
                              : manager->AllocateList(bytes, alignof(T), __FILE__, __LINE__);
    mBlocks.push_back(block);
    return static_cast<T*>(block);
  }
  bool ReadCount(const char* what, int64_t recordBytes, int32_t& count) {
    count = ReadInt();
    if (count < 0)
      return Fail("negative %s count %d", what, count);
    CheckFileHolds(recordBytes * count);
    return true;
  }
  bool ReadPages(FontData& data);
  bool ReadGlyphs(FontData& data);
  bool ReadRanges(FontData& data);
  bool ReadCharacter(const FontData& data, FontCharacter& character);

  CFile& mFile;
  const char* mFileName;
  bool mbTemporary;
  bool mbKeep = false;
  vector<void*> mBlocks;
};

bool FontFileReader::Fail(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  vixprintf("ERROR: font <%s>: %s\n", mFileName, text);
  return false;
}

FontData* FontFileReader::Read() {
  // A check of the font's contents that stops the program names the font.
  StopNote note(mFileName);
  static const int32_t kMagic[5] = {'Z', 'A', 'R', 'V', 'O'};
  for (int i = 0; i < 5; ++i)
    VIX_ASSERT_MSG(ReadInt() == kMagic[i], "Zarvo Magic number not correct!!");

  FontData* data = AllocateArray<FontData>(1);
  data->miLineAdvance = ReadInt();
  if (!ReadPages(*data) || !ReadGlyphs(*data) || !ReadRanges(*data))
    return nullptr;
  mbKeep = true;
  return data;
}

bool FontFileReader::ReadPages(FontData& data) {
  if (!ReadCount("page", kFontPageBytes, data.miNumPages))
    return false;
  data.mpPageNames = AllocateArray<char*>(data.miNumPages);
  for (int32_t i = 0; i < data.miNumPages; ++i) {
    const int32_t length = ReadInt();
    if (length <= 0) {
      char none = 0;
      ReadBytes(&none, length); // refused by the file layer
    }
    CheckFileHolds(length);
    // One byte more than the name takes keeps it terminated whatever its
    // last byte is.
    char* name = AllocateArray<char>(length + 1);
    ReadBytes(name, length);
    name[length] = 0;
    data.mpPageNames[i] = name;
    // Page names are file data: no ".." segment and no absolute path.
    if (!asset::CheckAssetName(PieceString(name), "font page"))
      return Fail("page name <%s> is refused", name);
  }
  return true;
}

bool FontFileReader::ReadGlyphs(FontData& data) {
  if (!ReadCount("glyph", kFontGlyphBytes, data.nglyphs))
    return false;
  data.mpGlyphs = AllocateArray<FontGlyph>(data.nglyphs);
  for (int32_t i = 0; i < data.nglyphs; ++i) {
    FontGlyph& glyph = data.mpGlyphs[i];
    glyph.miPageIndex = ReadInt();
    int32_t rect[4];
    for (int32_t& value : rect)
      value = ReadInt();
    glyph.mRect = TVector4<float>(float(rect[0]), float(rect[1]), float(rect[2]), float(rect[3]));
    if (glyph.miPageIndex < 0 || glyph.miPageIndex >= data.miNumPages)
      return Fail("glyph %d names page %d of %d", i, glyph.miPageIndex, data.miNumPages);
  }
  return true;
}

bool FontFileReader::ReadRanges(FontData& data) {
  if (!ReadCount("range", kFontRangeBytes, data.miNumRanges))
    return false;
  data.mpRanges = AllocateArray<FontRange>(data.miNumRanges);
  for (int32_t i = 0; i < data.miNumRanges; ++i) {
    FontRange& range = data.mpRanges[i];
    range.miFirstCode = ReadInt();
    range.mpCharacters = nullptr;
    if (!ReadCount("character", kFontCharacterBytes, range.miCount))
      return false;
    range.mpCharacters = AllocateArray<FontCharacter>(range.miCount);
    for (int32_t c = 0; c < range.miCount; ++c)
      if (!ReadCharacter(data, range.mpCharacters[c]))
        return false;
  }
  return true;
}

bool FontFileReader::ReadCharacter(const FontData& data, FontCharacter& character) {
  character.miAdvance = ReadInt();
  character.mpPieces = nullptr;
  if (!ReadCount("piece", kFontPieceBytes, character.nglyphs))
    return false;
  character.mpPieces = AllocateArray<FontPiece>(character.nglyphs);
  for (int32_t p = 0; p < character.nglyphs; ++p) {
    FontPiece& piece = character.mpPieces[p];
    piece.miGlyphIndex = ReadInt();
    const int32_t x = ReadInt();
    const int32_t y = ReadInt();
    piece.mOffset = TVector2<float>(float(x), float(y));
    if (piece.miGlyphIndex < 0 || piece.miGlyphIndex >= data.nglyphs)
      return Fail("a piece names glyph %d of %d", piece.miGlyphIndex, data.nglyphs);
  }
  return true;
}

const FontCharacter* FindInRanges(const FontData& data, int32_t code) {
  for (int32_t i = 0; i < data.miNumRanges; ++i) {
    const FontRange& range = data.mpRanges[i];
    const int64_t d = int64_t(code) - int64_t(range.miFirstCode);
    if (d >= 0 && d < range.miCount)
      return &range.mpCharacters[d];
  }
  return nullptr;
}

} // namespace

FontData* ReadFontData(CFile& file, const char* filename, bool temporary) {
  FontFileReader reader(file, filename, temporary);
  return reader.Read();
}

const FontCharacter* FindFontCharacter(const FontData& data, int32_t code) {
  const FontCharacter* character = FindInRanges(data, code);
  if (character == nullptr)
    character = FindInRanges(data, 0xFFFD);
  return character;
}

std::string FontPageAssetName(const char* pagename) {
  std::string name(pagename);
  if (name.find("data://") == std::string::npos)
    name.insert(0, "data://");
  return name;
}

} // namespace vix
