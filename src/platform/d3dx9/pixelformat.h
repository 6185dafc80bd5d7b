// Texel conversions between the device's formats (plat::gfx::Format) and
// floats, DXT block decoding and surface layouts, for image files and texture
// saving.
#pragma once

#include "platform/d3d9/types.h"

#include <cstddef>
#include <cstdint>

namespace plat::dxx {

using plat::gfx::Format;

bool FormatHasAlpha(Format format);
// Bytes per 4×4 block of a DXT format (8 or 16); 0 otherwise.
uint32_t BlockBytes(Format format);

// Layout of one w × h surface: bytes from one row (of texels, or of 4×4
// blocks) to the next, the row count and the size. Answers false for formats
// that hold no texels (unknown, depth, index) and sizes beyond 32 bits.
struct SurfaceLayout {
  uint32_t rowPitch = 0;
  uint32_t rows = 0;
  uint32_t size = 0;
};
bool ComputeSurfaceLayout(Format format, uint32_t width, uint32_t height, SurfaceLayout* out);

// Decodes one w × h surface into red, green, blue, alpha floats (w × h × 4),
// top row first. Channels a format lacks read as the device samples them:
// green, blue and alpha 1 for single-channel formats, colour 0 for A8, alpha 1
// for X8R8G8B8. src holds the surface as ComputeSurfaceLayout describes it,
// with the given row pitch.
void DecodeToFloat4(Format format, const uint8_t* src, uint32_t rowPitch, uint32_t width, uint32_t height,
                    float* dst);

// Encodes w × h red, green, blue, alpha floats into an uncompressed texel
// format (unsigned normalised channels are clamped to 0..1 and rounded).
// Answers false for block, depth, index and unknown formats.
bool EncodeFromFloat4(Format format, const float* src, uint32_t width, uint32_t height, uint8_t* dst,
                      uint32_t rowPitch);

// Decodes one 4×4 block of a DXT format into 16 texels of red, green, blue,
// alpha bytes, row by row. DXT1 blocks whose first colour is not above the
// second use three colours and transparent black; the other formats always
// use four colours. DXT2 and DXT4 decode like DXT3 and DXT5.
void DecodeBlock(Format format, const uint8_t* block, uint8_t rgba[64]);

} // namespace plat::dxx
