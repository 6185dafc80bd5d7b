/*
 * Converts texels between their stored formats and floats, decodes DXT blocks and computes surface
 * sizes. The per-format byte counts drive everything: a block size selects the 4×4 path, a texel
 * size the plain path, and zero for both means the format is refused or has no texels. Decoding a
 * DXT surface expands one block at a time to bytes and then scales them to floats, while encoding
 * handles only uncompressed formats. Nothing here keeps state between calls.
 */
#include "platform/d3dx9/pixelformat.h"

#include "platform/d3dx9/half.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::dxx {
namespace {

// Building the value from single bytes reads low byte first on any host and needs no alignment.
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
float LoadF32(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}
void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void StoreF32(uint8_t* p, float f) { std::memcpy(p, &f, sizeof f); }

// n-bit channel value to 0..1, and back with clamping and rounding.
float Unorm(uint32_t value, uint32_t bits) {
  // Dividing by the largest channel value, not by a power of two, makes full scale exactly 1: 31 /
  // 31 for 5 bits. bits must stay below 32 for the shift to be valid.
  return static_cast<float>(value) / static_cast<float>((1u << bits) - 1u);
}
uint32_t ToUnorm(float value, uint32_t bits) {
  const float max = static_cast<float>((1u << bits) - 1u);
  if (!(value > 0.0f))
    return 0; // also NaN
  if (value >= 1.0f)
    return static_cast<uint32_t>(max);
  // Adding a half before floor rounds to nearest: 0.5 at 8 bits gives 127.5 + 0.5 = 128.
  return static_cast<uint32_t>(std::floor(value * max + 0.5f));
}

// Expands a 5:6:5 colour into red, green, blue bytes.
void Expand565(uint16_t c, uint8_t out[3]) {
  // Repeating the top bits in the freed low bits stretches the range to 0..255: a 5-bit 31 becomes
  // 248 | 7 = 255, and 16 becomes 128 | 4 = 132. A plain shift would stop at 248.
  const uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
  out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
  out[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
  out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

// The colour half of every block format; four-colour mode is forced for all but DXT1.
void DecodeColourBlock(const uint8_t* block, bool dxt1, uint8_t rgba[64]) {
  const uint16_t c0 = Load16(block), c1 = Load16(block + 2);
  uint8_t palette[4][4];
  Expand565(c0, palette[0]);
  Expand565(c1, palette[1]);
  palette[0][3] = palette[1][3] = 255;
  // The mode depends on the order of the raw 16-bit colours, so the comparison must use them and
  // not the expanded bytes. Equal colours select the three-colour mode in DXT1.
  const bool fourColours = !dxt1 || c0 > c1;
  for (int ch = 0; ch < 3; ++ch) {
    const int a = palette[0][ch], b = palette[1][ch];
    if (fourColours) {
      // Integer division truncates: ends of 255 and 0 give 170 and 85.
      palette[2][ch] = static_cast<uint8_t>((2 * a + b) / 3);
      palette[3][ch] = static_cast<uint8_t>((a + 2 * b) / 3);
    } else {
      palette[2][ch] = static_cast<uint8_t>((a + b) / 2);
      palette[3][ch] = 0;
    }
  }
  palette[2][3] = 255;
  palette[3][3] = fourColours ? 255 : 0;
  // Two bits per texel, with the first texel of the top row in the lowest bits.
  const uint32_t indices = Load32(block + 4);
  for (int t = 0; t < 16; ++t)
    std::memcpy(rgba + 4 * t, palette[(indices >> (2 * t)) & 3], 4);
}

} // namespace

namespace {

// Zero marks block formats and those without plain texels; callers use it as a test, so a format
// added here must also be handled in both conversion switches.
uint32_t TexelBytes(Format format) {
  switch (format) {
  case Format::A8R8G8B8:
  case Format::X8R8G8B8:
  case Format::R32F: return 4;
  case Format::A1R5G5B5:
  case Format::R5G6B5:
  case Format::R16F: return 2;
  case Format::A8:
  case Format::L8: return 1;
  case Format::A16B16G16R16F: return 8;
  case Format::A32B32G32R32F: return 16;
  default: return 0;
  }
}

} // namespace

uint32_t BlockBytes(Format format) {
  switch (format) {
  case Format::Dxt1: return 8;
  case Format::Dxt2:
  case Format::Dxt3:
  case Format::Dxt4:
  case Format::Dxt5: return 16;
  default: return 0;
  }
}

// DXT1 counts as having alpha because its three-colour blocks can hold transparent texels, even if
// a given image has none.
bool FormatHasAlpha(Format format) {
  switch (format) {
  case Format::A8R8G8B8:
  case Format::A1R5G5B5:
  case Format::A8:
  case Format::A16B16G16R16F:
  case Format::A32B32G32R32F:
  case Format::Dxt1:
  case Format::Dxt2:
  case Format::Dxt3:
  case Format::Dxt4:
  case Format::Dxt5: return true;
  default: return false;
  }
}

// Partial blocks count as whole ones: a 5×5 DXT1 surface is 2 × 2 blocks, with pitch 16, 2 rows
// and size 32. The product is taken in 64 bits so that oversized surfaces are noticed: 16384×16384
// in A32B32G32R32F needs 2^32 bytes, one more than fits, and is refused. On failure out is not
// written.
bool ComputeSurfaceLayout(Format format, uint32_t width, uint32_t height, SurfaceLayout* out) {
  uint64_t pitch, rows;
  if (const uint32_t block = BlockBytes(format)) {
    pitch = static_cast<uint64_t>(std::max(1u, (width + 3) / 4)) * block;
    rows = std::max(1u, (height + 3) / 4);
  } else if (const uint32_t bytes = TexelBytes(format)) {
    pitch = static_cast<uint64_t>(width) * bytes;
    rows = height;
  } else {
    return false;
  }
  const uint64_t size = pitch * rows;
  if (size > 0xFFFFFFFFull)
    return false;
  out->rowPitch = static_cast<uint32_t>(pitch);
  out->rows = static_cast<uint32_t>(rows);
  out->size = static_cast<uint32_t>(size);
  return true;
}

void DecodeBlock(Format format, const uint8_t* block, uint8_t rgba[64]) {
  switch (format) {
  case Format::Dxt1:
    DecodeColourBlock(block, true, rgba);
    return;
  case Format::Dxt2:
  case Format::Dxt3:
    // The first 8 bytes hold alpha and the last 8 hold colour. Colour is decoded first because it
    // writes all four channels; the loop then replaces its alpha.
    DecodeColourBlock(block + 8, false, rgba);
    for (int t = 0; t < 16; ++t) {
      // Each byte holds two texels, low half first. Multiplying by 17 maps 0..15 onto 0..255, so 8
      // becomes 136.
      const uint32_t a = (block[t / 2] >> (4 * (t & 1))) & 0xF;
      rgba[4 * t + 3] = static_cast<uint8_t>(a * 17);
    }
    return;
  case Format::Dxt4:
  case Format::Dxt5: {
    DecodeColourBlock(block + 8, false, rgba);
    const int a0 = block[0], a1 = block[1];
    int alpha[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    // The order of the two end values selects the table. With a0 = 255 and a1 = 0, six steps lie
    // between them, from 218 at entry 2 to 36 at entry 7.
    if (a0 > a1) {
      for (int i = 1; i < 7; ++i)
        alpha[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
      // Here only four steps lie between the ends, and the last two entries are fixed at 0 and
      // 255. With a0 = 0 and a1 = 255 the steps are 51, 102, 153 and 204.
      for (int i = 1; i < 5; ++i)
        alpha[i + 1] = ((5 - i) * a0 + i * a1) / 5;
      alpha[6] = 0;
      alpha[7] = 255;
    }
    // The 16 three-bit indices fill 48 bits and can cross byte borders (texel 5 uses bits 15 to
    // 17), so all six bytes are joined before any index is taken.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
      bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int t = 0; t < 16; ++t)
      rgba[4 * t + 3] = static_cast<uint8_t>(alpha[(bits >> (3 * t)) & 7]);
    return;
  }
  default:
    std::memset(rgba, 0, 64);
    return;
  }
}

void DecodeToFloat4(Format format, const uint8_t* src, uint32_t rowPitch, uint32_t width,
                    uint32_t height, float* dst) {
  if (BlockBytes(format) != 0) {
    const uint32_t blockBytes = BlockBytes(format);
    uint8_t texels[64];
    for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
      for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
        DecodeBlock(format, src + by * rowPitch + bx * blockBytes, texels);
        for (uint32_t ty = 0; ty < 4; ++ty) {
          for (uint32_t tx = 0; tx < 4; ++tx) {
            const uint32_t x = bx * 4 + tx, y = by * 4 + ty;
            // Edge blocks reach past surfaces whose size is not a multiple of 4. At width 5 the
            // second block supplies only column 4, and its other three columns are skipped to stay
            // inside dst.
            if (x >= width || y >= height)
              continue;
            float* out = dst + 4 * (static_cast<size_t>(y) * width + x);
            for (int c = 0; c < 4; ++c)
              out[c] = texels[4 * (ty * 4 + tx) + c] / 255.0f;
          }
        }
      }
    }
    return;
  }
  const uint32_t bytes = TexelBytes(format);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = src + static_cast<size_t>(y) * rowPitch;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * bytes;
      float* out = dst + 4 * (static_cast<size_t>(y) * width + x);
      // Defaults for channels the format does not store; the single-channel float cases below set
      // green and blue to 1 themselves.
      float r = 0, g = 0, b = 0, a = 1;
      switch (format) {
      case Format::A8R8G8B8:
        // Only the alpha byte differs between these two formats, so the colour code is shared.
        a = Unorm(p[3], 8);
        [[fallthrough]];
      case Format::X8R8G8B8:
        b = Unorm(p[0], 8), g = Unorm(p[1], 8), r = Unorm(p[2], 8);
        break;
      case Format::A1R5G5B5: {
        const uint16_t v = Load16(p);
        r = Unorm((v >> 10) & 31, 5), g = Unorm((v >> 5) & 31, 5), b = Unorm(v & 31, 5);
        a = static_cast<float>(v >> 15);
        break;
      }
      case Format::R5G6B5: {
        const uint16_t v = Load16(p);
        r = Unorm(v >> 11, 5), g = Unorm((v >> 5) & 63, 6), b = Unorm(v & 31, 5);
        break;
      }
      case Format::A8: a = Unorm(p[0], 8); break;
      case Format::L8: r = g = b = Unorm(p[0], 8); break;
      case Format::R16F: r = HalfToFloat(Load16(p)), g = b = 1; break;
      case Format::A16B16G16R16F:
        r = HalfToFloat(Load16(p)), g = HalfToFloat(Load16(p + 2)),
        b = HalfToFloat(Load16(p + 4)), a = HalfToFloat(Load16(p + 6));
        break;
      case Format::R32F: r = LoadF32(p), g = b = 1; break;
      case Format::A32B32G32R32F:
        r = LoadF32(p), g = LoadF32(p + 4), b = LoadF32(p + 8), a = LoadF32(p + 12);
        break;
      default: break;
      }
      out[0] = r, out[1] = g, out[2] = b, out[3] = a;
    }
  }
}

bool EncodeFromFloat4(Format format, const float* src, uint32_t width, uint32_t height,
                      uint8_t* dst, uint32_t rowPitch) {
  const uint32_t bytes = TexelBytes(format);
  // Tested before the loops, so a refused format leaves dst untouched even when the surface is
  // empty.
  if (bytes == 0)
    return false;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = dst + static_cast<size_t>(y) * rowPitch;
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = row + static_cast<size_t>(x) * bytes;
      const float* in = src + 4 * (static_cast<size_t>(y) * width + x);
      const float r = in[0], g = in[1], b = in[2], a = in[3];
      switch (format) {
      case Format::A8R8G8B8:
      case Format::X8R8G8B8:
        p[0] = static_cast<uint8_t>(ToUnorm(b, 8));
        p[1] = static_cast<uint8_t>(ToUnorm(g, 8));
        p[2] = static_cast<uint8_t>(ToUnorm(r, 8));
        // The unused byte is written as 255, so the texel stays opaque if its bytes are read as
        // A8R8G8B8.
        p[3] = format == Format::A8R8G8B8 ? static_cast<uint8_t>(ToUnorm(a, 8)) : 255;
        break;
      case Format::A1R5G5B5:
        // One alpha bit is a cut at 0.5 with no dithering; a NaN alpha fails the comparison and
        // gives 0.
        Store16(p, ((a >= 0.5f ? 1u : 0u) << 15) | (ToUnorm(r, 5) << 10) | (ToUnorm(g, 5) << 5) | ToUnorm(b, 5));
        break;
      case Format::R5G6B5:
        Store16(p, (ToUnorm(r, 5) << 11) | (ToUnorm(g, 6) << 5) | ToUnorm(b, 5));
        break;
      case Format::A8: p[0] = static_cast<uint8_t>(ToUnorm(a, 8)); break;
      // Luminance is taken from red alone, with no weighting of green and blue, which matches
      // decoding, where all three are equal.
      case Format::L8: p[0] = static_cast<uint8_t>(ToUnorm(r, 8)); break;
      // Float formats are not clamped to 0..1, so negative and bright values survive; those beyond
      // the half range become infinities.
      case Format::R16F: Store16(p, FloatToHalf(r)); break;
      case Format::A16B16G16R16F:
        Store16(p, FloatToHalf(r));
        Store16(p + 2, FloatToHalf(g));
        Store16(p + 4, FloatToHalf(b));
        Store16(p + 6, FloatToHalf(a));
        break;
      case Format::R32F: StoreF32(p, r); break;
      case Format::A32B32G32R32F:
        StoreF32(p, r);
        StoreF32(p + 4, g);
        StoreF32(p + 8, b);
        StoreF32(p + 12, a);
        break;
      default: return false;
      }
    }
  }
  return true;
}

} // namespace plat::dxx
