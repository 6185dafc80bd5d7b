// Image files in memory: DDS (read by our own code: 8-, 16-, 24- and 32-bit
// RGB, luminance and alpha layouts, 16- and 32-bit float formats and DXT1 to
// DXT5; 2D textures with mip levels, complete cube maps and volumes), TGA (our
// own reader: true colour and grey, raw or run-length encoded) and PNG
// (decoded by stb_image).
//
// File bytes are outside input: every read is bounded by the given size, and
// a short, truncated or malformed file fails with an "ERROR: " line.
#pragma once

#include "platform/d3dx9/pixelformat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::dxx {

using plat::gfx::ResourceKind;
enum class ImageFileFormat : uint32_t { kTga = 0, kPng = 1, kDds = 2 };

// What an image file holds, read from its header.
struct ImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;     // slices of a volume, 1 otherwise
  uint32_t mipLevels = 1; // levels in the file
  Format format = Format::Unknown;
  ResourceKind resourceKind = ResourceKind::Texture; // Texture, CubeTexture or VolumeTexture
  ImageFileFormat fileFormat = ImageFileFormat::kTga;
};

// One surface of a decoded image: one mip level of one face (a volume level
// holds all of its slices, one after the other).
struct ImageSurface {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t rowPitch = 0;   // bytes per row of texels (or of 4×4 blocks)
  uint32_t slicePitch = 0; // bytes per slice
  size_t offset = 0;       // into Image::bytes
};

// A decoded image: its texels in a device format (info.format), top row
// first. Files whose layout the device has no format for are converted on
// reading: 24-bit colour (either byte order) and red-first 32-bit colour to
// X8R8G8B8/A8R8G8B8, X1R5G5B5 to A1R5G5B5 (opaque), A4R4G4B4 and luminance
// with alpha to A8R8G8B8, two-channel float formats to their four-channel
// forms (blue and alpha 1). PNG files decode to A8R8G8B8 when they have alpha
// (an alpha channel, a palette with alpha, or a grey or RGB image with a
// transparent colour key, whose keyed texels get alpha 0), else X8R8G8B8.
struct Image {
  ImageInfo info;
  uint32_t faces = 1; // 6 for cube maps, in the order +X, -X, +Y, -Y, +Z, -Z
  std::vector<ImageSurface> surfaces; // face by face, each face level 0 first
  std::vector<uint8_t> bytes;

  const ImageSurface& Surface(uint32_t face, uint32_t level) const {
    return surfaces[face * info.mipLevels + level];
  }
  const uint8_t* Data(const ImageSurface& s) const { return bytes.data() + s.offset; }
};

// Reads only the header. Answers false with an "ERROR: " line for anything
// that is not a readable image.
bool ReadImageInfo(const void* data, size_t size, ImageInfo* info);

// Reads the whole image. Answers false with an "ERROR: " line for anything
// that is not a complete, readable image.
bool ReadImage(const void* data, size_t size, Image* image);

// Largest width, height or depth accepted from a file.
constexpr uint32_t kMaxImageDimension = 16384;

// Per-format readers, used by the two functions above.
bool ReadDdsInfo(const uint8_t* data, size_t size, ImageInfo* info);
bool ReadDds(const uint8_t* data, size_t size, Image* image);
bool ReadTgaInfo(const uint8_t* data, size_t size, ImageInfo* info);
bool ReadTga(const uint8_t* data, size_t size, Image* image);
bool ReadPngInfo(const uint8_t* data, size_t size, ImageInfo* info);
bool ReadPng(const uint8_t* data, size_t size, Image* image);

} // namespace plat::dxx
