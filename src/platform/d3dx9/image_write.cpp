/*
 * Turns a decoded image into the bytes of a TGA or DDS file. Both encoders first check that the
 * surface list is complete, then build the file in a local buffer and move it to the caller only
 * at the end, so a failure leaves the caller's buffer unchanged. The TGA path converts texels
 * through floats, while the DDS path describes the format in the header and copies the texel bytes
 * as they are.
 */
#include "platform/d3dx9/image_write.h"

#include "platform/d3dx9/dds.h"

#include "vix/kernel/debug.h"

#include <cstring>

namespace plat::dxx {
namespace {

// The buffer must already hold offset + 4 bytes, since this overwrites and does not grow it.
// Copying with memcpy works at any alignment and keeps the host's byte order.
void Put32(std::vector<uint8_t>& out, uint32_t offset, uint32_t v) {
  std::memcpy(out.data() + offset, &v, sizeof v);
}

// The encoders index surfaces and info together, so the list must hold one surface per face and
// level: a cube map with 10 levels needs exactly 60. A level count of 0 fails too, because an
// empty list is refused.
bool CheckImage(const Image& image, const char* kind) {
  const size_t expected = static_cast<size_t>(image.faces) * image.info.mipLevels;
  if (image.surfaces.empty() || image.surfaces.size() != expected) {
    vixprintf("ERROR: %s: image has no complete set of surfaces\n", kind);
    return false;
  }
  return true;
}

} // namespace

bool EncodeTga(const Image& image, std::vector<uint8_t>* file) {
  if (!CheckImage(image, "TGA"))
    return false;
  const ImageSurface& s = image.surfaces[0];
  if (s.width > 0xFFFF || s.height > 0xFFFF) {
    vixprintf("ERROR: TGA: image too large (%ux%u)\n", s.width, s.height);
    return false;
  }
  SurfaceLayout layout;
  // The offset is compared with the buffer size before the subtraction, which would otherwise wrap
  // to a huge value and let the size test pass.
  if (!ComputeSurfaceLayout(image.info.format, s.width, s.height, &layout) ||
      s.offset > image.bytes.size() || image.bytes.size() - s.offset < layout.size) {
    vixprintf("ERROR: TGA: image has no readable texels\n");
    return false;
  }
  // Going through floats lets one loop serve every format that can be decoded, block formats
  // included.
  std::vector<float> rgba(static_cast<size_t>(s.width) * s.height * 4);
  DecodeToFloat4(image.info.format, image.Data(s), s.rowPitch, s.width, s.height, rgba.data());
  const bool alpha = FormatHasAlpha(image.info.format);
  const uint32_t bytes = alpha ? 4 : 3;
  // 18 bytes of header come before the texels. Zero filling leaves the header fields not set below
  // at 0, which means no image ID and no colour map.
  std::vector<uint8_t> out(18 + static_cast<size_t>(s.width) * s.height * bytes, 0);
  out[2] = 2; // uncompressed true colour
  // TGA stores sizes low byte first: a width of 300 (0x12C) becomes 0x2C, 0x01.
  out[12] = static_cast<uint8_t>(s.width), out[13] = static_cast<uint8_t>(s.width >> 8);
  out[14] = static_cast<uint8_t>(s.height), out[15] = static_cast<uint8_t>(s.height >> 8);
  out[16] = static_cast<uint8_t>(bytes * 8);
  // Bit 0x20 puts the origin at the top, and the low four bits give the number of alpha bits per
  // texel.
  out[17] = static_cast<uint8_t>(0x20 | (alpha ? 8 : 0)); // top row first
  uint8_t* texel = out.data() + 18;
  for (size_t i = 0; i < rgba.size(); i += 4, texel += bytes) {
    uint8_t bgra[4];
    EncodeFromFloat4(Format::A8R8G8B8, &rgba[i], 1, 1, bgra, 4);
    // The encoded texel is blue, green, red, alpha in memory, which is also TGA's order, so
    // copying only three bytes drops the alpha.
    std::memcpy(texel, bgra, bytes);
  }
  *file = std::move(out);
  return true;
}

bool EncodeDds(const Image& image, std::vector<uint8_t>* file) {
  if (!CheckImage(image, "DDS"))
    return false;
  const ImageInfo& info = image.info;
  std::vector<uint8_t> out(dds::kFileHeaderSize, 0);
  std::memcpy(out.data(), "DDS ", 4);
  Put32(out, dds::kOffSize, dds::kHeaderSize);
  uint32_t flags = dds::kFlagCaps | dds::kFlagHeight | dds::kFlagWidth | dds::kFlagPixelFormat;
  uint32_t caps = dds::kCapsTexture, caps2 = 0;
  SurfaceLayout top;
  if (!ComputeSurfaceLayout(info.format, info.width, info.height, &top)) {
    vixprintf("ERROR: DDS: unknown texel format\n");
    return false;
  }
  // The same header field holds the size of all of level 0 for block formats but the bytes per row
  // for the others. At 256×256, DXT1 stores 64 × 8 × 64 = 32768, and A8R8G8B8 stores 256 × 4 =
  // 1024.
  if (BlockBytes(info.format) != 0) {
    flags |= dds::kFlagLinearSize;
    Put32(out, dds::kOffPitch, top.size);
  } else {
    flags |= dds::kFlagPitch;
    Put32(out, dds::kOffPitch, top.rowPitch);
  }
  if (info.mipLevels > 1) {
    flags |= dds::kFlagMipCount;
    caps |= dds::kCapsComplex | dds::kCapsMipMap;
  }
  if (info.resourceKind == ResourceKind::CubeTexture) {
    caps |= dds::kCapsComplex;
    caps2 |= dds::kCaps2CubeMap | dds::kCaps2AllFaces;
  } else if (info.resourceKind == ResourceKind::VolumeTexture) {
    flags |= dds::kFlagDepth;
    caps |= dds::kCapsComplex;
    caps2 |= dds::kCaps2Volume;
    Put32(out, dds::kOffDepth, info.depth);
  }
  Put32(out, dds::kOffFlags, flags);
  Put32(out, dds::kOffHeight, info.height);
  Put32(out, dds::kOffWidth, info.width);
  Put32(out, dds::kOffMipCount, info.mipLevels);
  Put32(out, dds::kOffPfSize, dds::kPixelFormatSize);
  Put32(out, dds::kOffCaps, caps);
  Put32(out, dds::kOffCaps2, caps2);

  // Plain integer formats are described by bit count and channel masks, float and DXT formats by a
  // code alone. Each mask applies to the texel read as a little-endian number, so blue in the
  // lowest byte has mask 0xFF.
  uint32_t pfFlags = 0, code = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
  switch (info.format) {
  case Format::A8R8G8B8: pfFlags = dds::kPfRgb | dds::kPfAlphaPixels, bits = 32, r = 0xFF0000, g = 0xFF00, b = 0xFF, a = 0xFF000000; break;
  case Format::X8R8G8B8: pfFlags = dds::kPfRgb, bits = 32, r = 0xFF0000, g = 0xFF00, b = 0xFF; break;
  case Format::A1R5G5B5: pfFlags = dds::kPfRgb | dds::kPfAlphaPixels, bits = 16, r = 0x7C00, g = 0x3E0, b = 0x1F, a = 0x8000; break;
  case Format::R5G6B5: pfFlags = dds::kPfRgb, bits = 16, r = 0xF800, g = 0x7E0, b = 0x1F; break;
  case Format::A8: pfFlags = dds::kPfAlpha, bits = 8, a = 0xFF; break;
  case Format::L8: pfFlags = dds::kPfLuminance, bits = 8, r = 0xFF; break;
  case Format::R16F: code = dds::kCodeR16F; break;
  case Format::A16B16G16R16F: code = dds::kCodeA16B16G16R16F; break;
  case Format::R32F: code = dds::kCodeR32F; break;
  case Format::A32B32G32R32F: code = dds::kCodeA32B32G32R32F; break;
  case Format::Dxt1: code = dds::FourCC('D', 'X', 'T', '1'); break;
  case Format::Dxt2: code = dds::FourCC('D', 'X', 'T', '2'); break;
  case Format::Dxt3: code = dds::FourCC('D', 'X', 'T', '3'); break;
  case Format::Dxt4: code = dds::FourCC('D', 'X', 'T', '4'); break;
  case Format::Dxt5: code = dds::FourCC('D', 'X', 'T', '5'); break;
  default: break; // refused by ComputeSurfaceLayout above
  }
  // Formats with a code set no other pixel format flags above, so nothing is lost by assigning
  // here.
  if (code != 0)
    pfFlags = dds::kPfFourCC;
  Put32(out, dds::kOffPfFlags, pfFlags);
  Put32(out, dds::kOffFourCC, code);
  Put32(out, dds::kOffBitCount, bits);
  Put32(out, dds::kOffRMask, r);
  Put32(out, dds::kOffGMask, g);
  Put32(out, dds::kOffBMask, b);
  Put32(out, dds::kOffAMask, a);

  // Surfaces are appended in list order with no padding between them. That order, each face with
  // all its levels from the largest down, is the one DDS expects, so the list must not be
  // rearranged.
  for (const ImageSurface& s : image.surfaces) {
    const size_t bytes = static_cast<size_t>(s.slicePitch) * s.depth;
    if (s.offset > image.bytes.size() || bytes > image.bytes.size() - s.offset) {
      vixprintf("ERROR: DDS: surface outside the image data\n");
      return false;
    }
    out.insert(out.end(), image.bytes.begin() + static_cast<ptrdiff_t>(s.offset),
               image.bytes.begin() + static_cast<ptrdiff_t>(s.offset + bytes));
  }
  *file = std::move(out);
  return true;
}

} // namespace plat::dxx
