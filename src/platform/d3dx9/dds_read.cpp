// DDS reader.
#include "platform/d3dx9/dds.h"
#include "platform/d3dx9/image.h"

#include "vix/kernel/debug.h"

#include <algorithm>
#include <cstring>

namespace plat::dxx {
namespace {

uint32_t Get32(const uint8_t* data, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, data + offset, sizeof v);
  return v; // the project's targets are little-endian, like the file
}

struct MaskFormat {
  uint32_t bits, r, g, b, a;
  PixelFormat format;
  bool swapRedBlue; // stored red first: swapped into the blue-first layout on reading
};

const MaskFormat kMaskFormats[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, PixelFormat::kA8R8G8B8, false},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, PixelFormat::kX8R8G8B8, false},
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, PixelFormat::kA8R8G8B8, true},
    {32, 0xFF, 0xFF00, 0xFF0000, 0, PixelFormat::kX8R8G8B8, true},
    {32, 0xFFFF, 0xFFFF0000, 0, 0, PixelFormat::kUnknown, false}, // G16R16 (unsigned): not read
    {24, 0xFF0000, 0xFF00, 0xFF, 0, PixelFormat::kR8G8B8, false},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, PixelFormat::kA1R5G5B5, false},
    {16, 0x7C00, 0x3E0, 0x1F, 0, PixelFormat::kX1R5G5B5, false},
    {16, 0xF800, 0x7E0, 0x1F, 0, PixelFormat::kR5G6B5, false},
    {16, 0xF00, 0xF0, 0xF, 0xF000, PixelFormat::kA4R4G4B4, false},
};

// Finds the texel format named by the pixel-format block; kUnknown when unsupported.
PixelFormat FormatOf(const uint8_t* data, bool* swapRedBlue) {
  *swapRedBlue = false;
  const uint32_t flags = Get32(data, dds::kOffPfFlags);
  const uint32_t bits = Get32(data, dds::kOffBitCount);
  const uint32_t r = Get32(data, dds::kOffRMask), g = Get32(data, dds::kOffGMask),
                 b = Get32(data, dds::kOffBMask);
  const uint32_t a = (flags & (dds::kPfAlphaPixels | dds::kPfAlpha)) ? Get32(data, dds::kOffAMask) : 0;
  if (flags & dds::kPfFourCC) {
    switch (Get32(data, dds::kOffFourCC)) {
    case dds::FourCC('D', 'X', 'T', '1'): return PixelFormat::kDXT1;
    case dds::FourCC('D', 'X', 'T', '2'): return PixelFormat::kDXT2;
    case dds::FourCC('D', 'X', 'T', '3'): return PixelFormat::kDXT3;
    case dds::FourCC('D', 'X', 'T', '4'): return PixelFormat::kDXT4;
    case dds::FourCC('D', 'X', 'T', '5'): return PixelFormat::kDXT5;
    case dds::kCodeR16F: return PixelFormat::kR16F;
    case dds::kCodeG16R16F: return PixelFormat::kG16R16F;
    case dds::kCodeA16B16G16R16F: return PixelFormat::kA16B16G16R16F;
    case dds::kCodeR32F: return PixelFormat::kR32F;
    case dds::kCodeG32R32F: return PixelFormat::kG32R32F;
    case dds::kCodeA32B32G32R32F: return PixelFormat::kA32B32G32R32F;
    default: return PixelFormat::kUnknown;
    }
  }
  if (flags & dds::kPfLuminance) {
    if (bits == 8 && r == 0xFF)
      return PixelFormat::kL8;
    if (bits == 16 && r == 0xFF && a == 0xFF00)
      return PixelFormat::kA8L8;
    return PixelFormat::kUnknown;
  }
  if (flags & dds::kPfRgb) {
    for (const MaskFormat& m : kMaskFormats) {
      if (m.bits == bits && m.r == r && m.g == g && m.b == b && m.a == a) {
        *swapRedBlue = m.swapRedBlue;
        return m.format;
      }
    }
    return PixelFormat::kUnknown;
  }
  if ((flags & dds::kPfAlpha) && bits == 8 && a == 0xFF)
    return PixelFormat::kA8;
  return PixelFormat::kUnknown;
}

uint32_t FullChainLength(uint32_t w, uint32_t h, uint32_t d) {
  uint32_t levels = 1;
  for (uint32_t m = std::max({w, h, d}); m > 1; m >>= 1)
    ++levels;
  return levels;
}

bool Fail(const char* what) {
  vixprintf("ERROR: DDS: %s\n", what);
  return false;
}

// Header checks shared by the info and image readers.
bool ParseHeader(const uint8_t* data, size_t size, ImageInfo* info, bool* swapRedBlue) {
  if (size < dds::kFileHeaderSize)
    return Fail("file shorter than its header");
  if (std::memcmp(data, "DDS ", 4) != 0)
    return Fail("no DDS signature");
  if (Get32(data, dds::kOffSize) != dds::kHeaderSize ||
      Get32(data, dds::kOffPfSize) != dds::kPixelFormatSize)
    return Fail("bad header size");
  if ((Get32(data, dds::kOffPfFlags) & dds::kPfFourCC) &&
      Get32(data, dds::kOffFourCC) == dds::FourCC('D', 'X', '1', '0'))
    return Fail("extended (DX10) headers are not supported");
  const uint32_t flags = Get32(data, dds::kOffFlags);
  const uint32_t caps2 = Get32(data, dds::kOffCaps2);
  ImageInfo out;
  out.fileFormat = ImageFileFormat::kDds;
  out.width = Get32(data, dds::kOffWidth);
  out.height = Get32(data, dds::kOffHeight);
  out.depth = 1;
  if (caps2 & dds::kCaps2CubeMap) {
    if ((caps2 & dds::kCaps2AllFaces) != dds::kCaps2AllFaces)
      return Fail("cube map without all six faces");
    out.resourceKind = ResourceKind::kCubeTexture;
  } else if ((caps2 & dds::kCaps2Volume) && (flags & dds::kFlagDepth)) {
    out.resourceKind = ResourceKind::kVolumeTexture;
    out.depth = Get32(data, dds::kOffDepth);
  }
  if (out.width == 0 || out.height == 0 || out.depth == 0 || out.width > kMaxImageDimension ||
      out.height > kMaxImageDimension || out.depth > kMaxImageDimension)
    return Fail("bad image size");
  if (out.resourceKind == ResourceKind::kCubeTexture && out.width != out.height)
    return Fail("cube map faces are not square");
  const uint32_t mips = (flags & dds::kFlagMipCount) ? Get32(data, dds::kOffMipCount) : 0;
  out.mipLevels = std::max(1u, mips);
  if (out.mipLevels > FullChainLength(out.width, out.height, out.depth))
    return Fail("more mip levels than the image size allows");
  out.format = FormatOf(data, swapRedBlue);
  if (out.format == PixelFormat::kUnknown)
    return Fail("unsupported pixel format");
  if (out.resourceKind == ResourceKind::kVolumeTexture && IsBlockCompressed(out.format))
    return Fail("block-compressed volume textures are not supported");
  *info = out;
  return true;
}

} // namespace

bool ReadDdsInfo(const uint8_t* data, size_t size, ImageInfo* info) {
  bool swap;
  return ParseHeader(data, size, info, &swap);
}

bool ReadDds(const uint8_t* data, size_t size, Image* image) {
  bool swapRedBlue = false;
  ImageInfo info;
  if (!ParseHeader(data, size, &info, &swapRedBlue))
    return false;
  Image out;
  out.info = info;
  out.faces = info.resourceKind == ResourceKind::kCubeTexture ? 6 : 1;

  // Lay the surfaces out and check that the file holds them all.
  uint64_t total = 0;
  for (uint32_t face = 0; face < out.faces; ++face) {
    for (uint32_t level = 0; level < info.mipLevels; ++level) {
      ImageSurface s;
      s.width = std::max(1u, info.width >> level);
      s.height = std::max(1u, info.height >> level);
      s.depth = std::max(1u, info.depth >> level);
      SurfaceLayout layout;
      if (!ComputeSurfaceLayout(info.format, s.width, s.height, &layout))
        return Fail("bad image size");
      s.rowPitch = layout.rowPitch;
      s.slicePitch = layout.size;
      s.offset = static_cast<size_t>(total);
      total += static_cast<uint64_t>(layout.size) * s.depth;
      out.surfaces.push_back(s);
    }
  }
  if (total > size - dds::kFileHeaderSize)
    return Fail("file shorter than its surfaces");
  out.bytes.assign(data + dds::kFileHeaderSize, data + dds::kFileHeaderSize + total);
  if (swapRedBlue) {
    for (size_t i = 0; i + 3 < out.bytes.size(); i += 4)
      std::swap(out.bytes[i], out.bytes[i + 2]);
  }
  *image = std::move(out);
  return true;
}

} // namespace plat::dxx
