// Glyphs of a font file rendered with FreeType into coverage bitmaps, and the
// page images they are drawn onto.
#pragma once

#include "font_description.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vixtools {

// A page: white texels whose alpha is the coverage, top row first.
struct FontPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha; // width x height

  FontPage(int w, int h) : width(w), height(h), alpha(size_t(w) * size_t(h), 0) {}
  uint8_t At(int x, int y) const { return alpha[size_t(y) * size_t(width) + size_t(x)]; }
};

// One rendered glyph: its coverage, where it sits against the pen (left
// bearing, rows above the baseline) and how far it advances the pen.
struct Glyph {
  int width = 0;
  int rows = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
  std::vector<uint8_t> coverage; // width x rows
};

class GlyphRaster {
public:
  GlyphRaster();
  ~GlyphRaster();
  GlyphRaster(const GlyphRaster&) = delete;
  GlyphRaster& operator=(const GlyphRaster&) = delete;

  // Opens the font file at the pixel size; false with a message otherwise.
  bool Open(const std::string& file, int pixelSize, FontRender render, std::string& error);
  // The font's ascender and descender (below the baseline, positive) in pixels.
  int Ascender() const;
  int Descender() const;
  // The font's own distance between lines in pixels.
  int LineHeight() const;
  // Renders one character; false with a message when the font has no glyph for it.
  bool Render(uint32_t code, Glyph& glyph, std::string& error);

  // Draws the glyph with its pen at (penx, baseline) clipped to the rectangle
  // (x0, y0, x1, y1), keeping the larger coverage where glyphs meet.
  static void Draw(const Glyph& glyph, int penx, int baseline, int x0, int y0, int x1, int y1,
                   FontPage& page);

private:
  void* mLibrary = nullptr;
  void* mFace = nullptr;
  FontRender mRender = FontRender::kGray;
};

// The page as an uncompressed 32-bit TGA file, top row first.
std::vector<uint8_t> EncodeTga(const FontPage& page);
// Texels (blue, green, red, alpha; top row first) as an uncompressed 32-bit
// TGA file with 8 alpha bits.
std::vector<uint8_t> EncodeTgaTexels(int width, int height, const std::vector<uint8_t>& bgra);

} // namespace vixtools
