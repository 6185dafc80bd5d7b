// Image files built in code for the texture tests: DDS headers written field
// by field, TGA files and PNG files (through stb_image_write).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace d3dx9test {

inline void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
inline void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i)
    v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

struct DdsPixelFormat {
  uint32_t flags, fourCC, bits, r, g, b, a;
};
constexpr DdsPixelFormat kDdsArgb = {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr DdsPixelFormat kDdsXrgb = {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
constexpr DdsPixelFormat kDdsAbgr = {0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr DdsPixelFormat kDdsRgb24 = {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
// 24-bit with red in the low byte, as several image editors write it.
constexpr DdsPixelFormat kDdsBgr24 = {0x40, 0, 24, 0xFF, 0xFF00, 0xFF0000, 0};
constexpr DdsPixelFormat kDdsX1555 = {0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0};
constexpr DdsPixelFormat kDdsA4444 = {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000};
constexpr DdsPixelFormat kDdsL8 = {0x20000, 0, 8, 0xFF, 0, 0, 0};
constexpr DdsPixelFormat kDdsA8L8 = {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00};
inline DdsPixelFormat DdsFourCC(const char* code) {
  uint32_t c;
  std::memcpy(&c, code, 4);
  return {0x4, c, 0, 0, 0, 0, 0};
}
inline DdsPixelFormat DdsCode(uint32_t code) { return {0x4, code, 0, 0, 0, 0, 0}; }

enum class DdsShape { kPlain, kCube, kVolume };

// A DDS file: the header and then `payload` as the surfaces.
inline std::vector<uint8_t> MakeDds(const DdsPixelFormat& pf, uint32_t w, uint32_t h, uint32_t mips,
                                    const std::vector<uint8_t>& payload, DdsShape shape = DdsShape::kPlain,
                                    uint32_t depth = 1) {
  std::vector<uint8_t> f(128, 0);
  std::memcpy(f.data(), "DDS ", 4);
  Put32(f, 4, 124);
  uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
  if (mips > 0)
    flags |= 0x20000;
  if (shape == DdsShape::kVolume)
    flags |= 0x800000;
  Put32(f, 8, flags);
  Put32(f, 12, h);
  Put32(f, 16, w);
  Put32(f, 24, depth);
  Put32(f, 28, mips);
  Put32(f, 76, 32);
  Put32(f, 80, pf.flags);
  Put32(f, 84, pf.fourCC);
  Put32(f, 88, pf.bits);
  Put32(f, 92, pf.r);
  Put32(f, 96, pf.g);
  Put32(f, 100, pf.b);
  Put32(f, 104, pf.a);
  Put32(f, 108, 0x1000);
  if (shape == DdsShape::kCube)
    Put32(f, 112, 0x200 | 0xFC00);
  if (shape == DdsShape::kVolume)
    Put32(f, 112, 0x200000);
  f.resize(128 + payload.size());
  if (!payload.empty())
    std::memcpy(f.data() + 128, payload.data(), payload.size());
  return f;
}

// Packs 8-bit red, green, blue into a 5:6:5 word.
inline uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A DXT1 block of one opaque colour (all indices 0).
inline std::vector<uint8_t> Dxt1Solid(uint16_t c565) {
  return {static_cast<uint8_t>(c565), static_cast<uint8_t>(c565 >> 8), 0, 0, 0, 0, 0, 0};
}

// A DXT5 block of one colour (indices 0) and one alpha (alpha index 0).
inline std::vector<uint8_t> Dxt5Solid(uint16_t c565, uint8_t alpha) {
  return {alpha, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(c565), static_cast<uint8_t>(c565 >> 8), 0, 0, 0, 0, 0, 0};
}

// A TGA file of 32-bit (with alpha) or 24-bit texels given as 0xAARRGGBB words,
// rows top first in `argb`; stored bottom-up unless topFirst.
inline std::vector<uint8_t> MakeTga(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb, bool alpha,
                                    bool topFirst = false) {
  std::vector<uint8_t> f(18, 0);
  f[2] = 2;
  Put16(f, 12, w);
  Put16(f, 14, h);
  f[16] = alpha ? 32 : 24;
  f[17] = static_cast<uint8_t>((alpha ? 8 : 0) | (topFirst ? 0x20 : 0));
  for (uint32_t row = 0; row < h; ++row) {
    const uint32_t y = topFirst ? row : h - 1 - row;
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = argb[y * w + x];
      f.push_back(static_cast<uint8_t>(c));
      f.push_back(static_cast<uint8_t>(c >> 8));
      f.push_back(static_cast<uint8_t>(c >> 16));
      if (alpha)
        f.push_back(static_cast<uint8_t>(c >> 24));
    }
  }
  return f;
}

// A PNG file of red, green, blue, alpha bytes (stb_image_write).
std::vector<uint8_t> MakePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba, int channels = 4);

// Where the chunk after the header chunk starts: the signature (8 bytes) and
// the header chunk (25 bytes) come first.
constexpr size_t kPngFirstChunkAfterHeader = 33;

// Inserts a chunk of the given four-letter type and data (with its length and
// CRC) at byte `at` of a PNG file, which must be a chunk boundary.
void InsertPngChunk(std::vector<uint8_t>* png, size_t at, const char* type, const std::vector<uint8_t>& data);

// A grey (channels 1) or RGB (channels 3) PNG file that carries a transparent
// colour key: a "tRNS" chunk holding `key` (one sample per channel) right
// after the header chunk.
std::vector<uint8_t> MakePngWithColourKey(uint32_t w, uint32_t h, const std::vector<uint8_t>& pixels,
                                          int channels, const std::vector<uint8_t>& key);

} // namespace d3dx9test
