/*
 * Renders characters with FreeType into 8-bit coverage, draws them onto pages and encodes pages as
 * TGA. Open must succeed before the metrics or Render are used, since they read the open face.
 * Render fills a Glyph with its size, bearings, advance and coverage, and Draw copies such a glyph
 * into a page's alpha. EncodeTga then turns that alpha into white texels and leaves the file
 * layout to EncodeTgaTexels.
 */
#include "glyph_raster.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace vixtools {

namespace {
FT_Face FaceOf(void* face) { return static_cast<FT_Face>(face); }
} // namespace

GlyphRaster::GlyphRaster() = default;

// The face goes first: FT_Done_FreeType also destroys the faces of its library, so the other order
// would release the face twice.
GlyphRaster::~GlyphRaster() {
  if (mFace != nullptr)
    FT_Done_Face(FaceOf(mFace));
  if (mLibrary != nullptr)
    FT_Done_FreeType(static_cast<FT_Library>(mLibrary));
}

bool GlyphRaster::Open(const std::string& file, int pixelSize, FontRender render,
                       std::string& error) {
  FT_Library library = nullptr;
  if (mLibrary == nullptr) {
    if (FT_Init_FreeType(&library) != 0) {
      error = "FreeType could not start";
      return false;
    }
    mLibrary = library;
  }
  library = static_cast<FT_Library>(mLibrary);
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    error = "cannot open the font file " + file;
    return false;
  }
  // Stored before the size is set, so the destructor releases the face even when the size is
  // refused.
  mFace = face;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) {
    error = "the font has no size " + std::to_string(pixelSize);
    return false;
  }
  mRender = render;
  return true;
}

// FreeType's metrics are in 1/64 pixel. Adding 32 before the shift rounds to the nearest pixel:
// 600 (9.375) gives 9 and 608 (9.5) gives 10.
int GlyphRaster::Ascender() const { return int((FaceOf(mFace)->size->metrics.ascender + 32) >> 6); }

int GlyphRaster::Descender() const {
  // FreeType gives a descender below the baseline as a negative number, so the result is a
  // positive count of pixels.
  return int((-FaceOf(mFace)->size->metrics.descender + 32) >> 6);
}

int GlyphRaster::LineHeight() const { return int((FaceOf(mFace)->size->metrics.height + 32) >> 6); }

bool GlyphRaster::Render(uint32_t code, Glyph& glyph, std::string& error) {
  FT_Face face = FaceOf(mFace);
  const FT_UInt index = FT_Get_Char_Index(face, code);
  const FT_Int32 target = mRender == FontRender::kMono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
  // Index 0 is the font's "missing glyph"; it is refused so that no placeholder box gets baked.
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | target) != 0) {
    error = "the font has no glyph for character " + std::to_string(code);
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.width = int(bitmap.width);
  glyph.rows = int(bitmap.rows);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.advance = int((slot->advance.x + 32) >> 6);
  glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.rows), 0);
  for (int y = 0; y < glyph.rows; ++y) {
    // The pitch is the distance between rows in bytes, which may be more than the width and may be
    // negative.
    const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) {
      // Mono bitmaps hold eight texels a byte, the leftmost in the highest bit: x = 10 is byte 1,
      // mask 0x20. Grey levels are scaled so that the highest becomes 255.
      uint8_t value = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        value = uint8_t(unsigned(row[x]) * 255u / std::max(1u, unsigned(bitmap.num_grays - 1)));
      glyph.coverage[size_t(y) * size_t(glyph.width) + size_t(x)] = value;
    }
  }
  return true;
}

// Draws only inside x0 to x1 and y0 to y1, the ends excluded. The ends are cut to the page but the
// starts are not, so x0 and y0 must not be negative.
void GlyphRaster::Draw(const Glyph& glyph, int penx, int baseline, int x0, int y0, int x1,
                       int y1, FontPage& page) {
  x1 = std::min(x1, page.width);
  y1 = std::min(y1, page.height);
  for (int gy = 0; gy < glyph.rows; ++gy) {
    const int y = baseline - glyph.top + gy;
    if (y < y0 || y >= y1)
      continue;
    for (int gx = 0; gx < glyph.width; ++gx) {
      const int x = penx + glyph.left + gx;
      if (x < x0 || x >= x1)
        continue;
      uint8_t& texel = page.alpha[size_t(y) * size_t(page.width) + size_t(x)];
      // The larger value wins, so where glyphs overlap a later one does not erase an earlier one.
      texel = std::max(texel, glyph.coverage[size_t(gy) * size_t(glyph.width) + size_t(gx)]);
    }
  }
}

std::vector<uint8_t> EncodeTga(const FontPage& page) {
  std::vector<uint8_t> bgra;
  bgra.reserve(page.alpha.size() * 4);
  for (uint8_t a : page.alpha) {
    bgra.insert(bgra.end(), {255, 255, 255, a}); // blue, green, red, alpha
  }
  return EncodeTgaTexels(page.width, page.height, bgra);
}

// `bgra` holds four bytes for each texel, top row first, and follows the 18-byte header unchanged.
std::vector<uint8_t> EncodeTgaTexels(int width, int height, const std::vector<uint8_t>& bgra) {
  std::vector<uint8_t> out(18 + bgra.size(), 0);
  out[2] = 2; // uncompressed true colour
  // Sizes are 16 bits, low byte first: a width of 300 is stored as 0x2C, 0x01.
  out[12] = uint8_t(width & 0xFF);
  out[13] = uint8_t(width >> 8);
  out[14] = uint8_t(height & 0xFF);
  out[15] = uint8_t(height >> 8);
  out[16] = 32;
  out[17] = 0x28; // 8 alpha bits, top row first
  std::copy(bgra.begin(), bgra.end(), out.begin() + 18);
  return out;
}

} // namespace vixtools
