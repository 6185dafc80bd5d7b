// Texel formats of image files and textures, with their memory layouts. Names
// read from the most significant bit down, as packed words in little-endian
// memory: kA8R8G8B8 is the bytes blue, green, red, alpha. Float formats store
// their channels red first. Block formats hold 4×4 texel blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::dxx {

enum class PixelFormat : uint32_t {
  kUnknown = 0,
  kA8R8G8B8,
  kX8R8G8B8,
  kR8G8B8,
  kA1R5G5B5,
  kX1R5G5B5,
  kR5G6B5,
  kA4R4G4B4,
  kA8,
  kL8,
  kA8L8,
  kR16F,
  kG16R16F,
  kA16B16G16R16F,
  kR32F,
  kG32R32F,
  kA32B32G32R32F,
  kDXT1,
  kDXT2,
  kDXT3,
  kDXT4,
  kDXT5,
};

const char* PixelFormatName(PixelFormat format);
bool IsBlockCompressed(PixelFormat format);
// Bits per texel of an uncompressed format; 0 for block and unknown formats.
uint32_t PixelFormatBits(PixelFormat format);
// Bytes per 4×4 block of a block format (8 or 16); 0 otherwise.
uint32_t PixelFormatBlockBytes(PixelFormat format);
bool PixelFormatHasAlpha(PixelFormat format);

// Layout of one w × h surface: bytes from one row (of texels, or of blocks)
// to the next, the row count, and the surface size. Answers false (leaving the
// outputs alone) for unknown formats and sizes that do not fit in 32 bits.
struct SurfaceLayout {
  uint32_t rowPitch = 0;
  uint32_t rows = 0;
  uint32_t size = 0;
};
bool ComputeSurfaceLayout(PixelFormat format, uint32_t width, uint32_t height, SurfaceLayout* out);

// Decodes one w × h surface of any format into red, green, blue, alpha floats
// (w × h × 4), top row first. Missing channels read as the device samples
// them: 1 for green, blue and alpha of single-channel formats, 0 for colour in kA8.
// src must hold the surface as ComputeSurfaceLayout describes it.
void DecodeToFloat4(PixelFormat format, const uint8_t* src, uint32_t rowPitch, uint32_t width,
                    uint32_t height, float* dst);

// Encodes w × h red, green, blue, alpha floats into an uncompressed format
// (8-bit channels are clamped to 0..1 and rounded). Answers false for block
// and unknown formats.
bool EncodeFromFloat4(PixelFormat format, const float* src, uint32_t width, uint32_t height,
                      uint8_t* dst, uint32_t rowPitch);

// Decodes one 4×4 block of a block format into 16 texels of red, green, blue,
// alpha bytes, row by row.
void DecodeBlock(PixelFormat format, const uint8_t* block, uint8_t rgba[64]);

} // namespace plat::dxx
