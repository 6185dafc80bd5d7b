// DDS reader.
#include "platform/d3dx9/dds.h"
#include "platform/d3dx9/image.h"

#include "vix/kernel/debug.h"

#include <algorithm>
#include <cstring>

namespace plat::dxx {
namespace {

// Does no bounds check: ParseHeader makes sure of the whole file header before any field is read.
// The copy lets the field sit at any alignment.
uint32_t Get32(const uint8_t* data, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, data + offset, sizeof v);
  return v; // the project's targets are little-endian, like the file
}

// How the file's texels become device texels.
enum class Layout { kDirect, kSwapRedBlue32, kWiden24, kSwapRedBlue24, kOpaque1555, kFrom4444, kFromA8L8, kFromG16R16F, kFromG32R32F };

// A layout other than kDirect must come with a nonzero fileBytes, since ReadDds divides by it to
// count texels.
struct FileFormat {
  Format format = Format::Unknown; // the device format of the decoded image
  Layout layout = Layout::kDirect;
  uint32_t fileBytes = 0;          // bytes per texel in the file (0: as the device format)
};

struct MaskFormat {
  uint32_t bits, r, g, b, a;
  FileFormat file;
};

// Matched on the bit count and all four masks exactly, so any other channel order is unsupported.
// Masks apply to the little-endian word: red 0xFF with blue 0xFF0000 puts red in the first byte,
// the reverse of the device's order, hence the swap.
const MaskFormat kMaskFormats[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, {Format::A8R8G8B8, Layout::kDirect, 0}},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, {Format::X8R8G8B8, Layout::kDirect, 0}},
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, {Format::A8R8G8B8, Layout::kSwapRedBlue32, 4}},
    {32, 0xFF, 0xFF00, 0xFF0000, 0, {Format::X8R8G8B8, Layout::kSwapRedBlue32, 4}},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, {Format::X8R8G8B8, Layout::kWiden24, 3}},
    {24, 0xFF, 0xFF00, 0xFF0000, 0, {Format::X8R8G8B8, Layout::kSwapRedBlue24, 3}},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, {Format::A1R5G5B5, Layout::kDirect, 0}},
    {16, 0x7C00, 0x3E0, 0x1F, 0, {Format::A1R5G5B5, Layout::kOpaque1555, 2}},
    {16, 0xF800, 0x7E0, 0x1F, 0, {Format::R5G6B5, Layout::kDirect, 0}},
    {16, 0xF00, 0xF0, 0xF, 0xF000, {Format::A8R8G8B8, Layout::kFrom4444, 2}},
};

// Finds the texel layout named by the pixel-format block; Unknown when unsupported.
FileFormat FormatOf(const uint8_t* data) {
  const uint32_t flags = Get32(data, dds::kOffPfFlags);
  const uint32_t bits = Get32(data, dds::kOffBitCount);
  const uint32_t r = Get32(data, dds::kOffRMask), g = Get32(data, dds::kOffGMask),
                 b = Get32(data, dds::kOffBMask);
  // Without an alpha flag the mask field is ignored, so leftover bits in it cannot keep a file
  // from matching an opaque entry.
  const uint32_t a = (flags & (dds::kPfAlphaPixels | dds::kPfAlpha)) ? Get32(data, dds::kOffAMask) : 0;
  // A four-character code wins over the luminance, RGB and alpha flags; a code not listed is
  // refused, with no fallback to the masks.
  if (flags & dds::kPfFourCC) {
    switch (Get32(data, dds::kOffFourCC)) {
    case dds::FourCC('D', 'X', 'T', '1'): return {Format::Dxt1};
    case dds::FourCC('D', 'X', 'T', '2'): return {Format::Dxt2};
    case dds::FourCC('D', 'X', 'T', '3'): return {Format::Dxt3};
    case dds::FourCC('D', 'X', 'T', '4'): return {Format::Dxt4};
    case dds::FourCC('D', 'X', 'T', '5'): return {Format::Dxt5};
    case dds::kCodeR16F: return {Format::R16F};
    case dds::kCodeG16R16F: return {Format::A16B16G16R16F, Layout::kFromG16R16F, 4};
    case dds::kCodeA16B16G16R16F: return {Format::A16B16G16R16F};
    case dds::kCodeR32F: return {Format::R32F};
    case dds::kCodeG32R32F: return {Format::A32B32G32R32F, Layout::kFromG32R32F, 8};
    case dds::kCodeA32B32G32R32F: return {Format::A32B32G32R32F};
    default: return {};
    }
  }
  if (flags & dds::kPfLuminance) {
    if (bits == 8 && r == 0xFF && a == 0)
      return {Format::L8};
    if (bits == 16 && r == 0xFF && a == 0xFF00)
      return {Format::A8R8G8B8, Layout::kFromA8L8, 2};
    return {};
  }
  if (flags & dds::kPfRgb) {
    for (const MaskFormat& m : kMaskFormats) {
      if (m.bits == bits && m.r == r && m.g == g && m.b == b && m.a == a)
        return m.file;
    }
    return {};
  }
  if ((flags & dds::kPfAlpha) && bits == 8 && a == 0xFF)
    return {Format::A8};
  return {};
}

// Converts `count` texels of a file layout into the device format.
void ConvertTexels(Layout layout, const uint8_t* src, uint8_t* dst, size_t count) {
  // One run covers all surfaces of the image, so it relies on rows and slices being packed without
  // padding both in the file and in the device layout. Device texels with 8-bit channels lie in
  // memory as blue, green, red, alpha.
  for (size_t i = 0; i < count; ++i) {
    switch (layout) {
    case Layout::kSwapRedBlue32:
      dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = src[3];
      src += 4, dst += 4;
      break;
    case Layout::kWiden24:
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = 0xFF;
      src += 3, dst += 4;
      break;
    case Layout::kSwapRedBlue24:
      dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 0xFF;
      src += 3, dst += 4;
      break;
    case Layout::kOpaque1555:
      // Sets bit 15 of the texel, the alpha bit, for which the file gave no mask: 0x7C00 becomes
      // 0xFC00.
      dst[0] = src[0], dst[1] = static_cast<uint8_t>(src[1] | 0x80);
      src += 2, dst += 2;
      break;
    case Layout::kFrom4444:
      // Times 17 repeats the four bits in both halves of the byte, so the ends of the range map
      // exactly: 0x0 to 0x00, 0x8 to 0x88, 0xF to 0xFF.
      dst[0] = static_cast<uint8_t>((src[0] & 0xF) * 17);  // blue
      dst[1] = static_cast<uint8_t>((src[0] >> 4) * 17);   // green
      dst[2] = static_cast<uint8_t>((src[1] & 0xF) * 17);  // red
      dst[3] = static_cast<uint8_t>((src[1] >> 4) * 17);   // alpha
      src += 2, dst += 4;
      break;
    case Layout::kFromA8L8:
      dst[0] = dst[1] = dst[2] = src[0], dst[3] = src[1];
      src += 2, dst += 4;
      break;
    case Layout::kFromG16R16F:
      std::memcpy(dst, src, 4);
      dst[4] = 0x00, dst[5] = 0x3C, dst[6] = 0x00, dst[7] = 0x3C; // half 1.0
      src += 4, dst += 8;
      break;
    case Layout::kFromG32R32F: {
      const float one = 1.0f;
      std::memcpy(dst, src, 8);
      std::memcpy(dst + 8, &one, 4);
      std::memcpy(dst + 12, &one, 4);
      src += 8, dst += 16;
      break;
    }
    case Layout::kDirect:
      return;
    }
  }
}

// Halves the largest side until it reaches 1: 256x64 gives 9 levels, and 5x3 gives 3 (5, 2, 1).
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
bool ParseHeader(const uint8_t* data, size_t size, ImageInfo* info, FileFormat* file) {
  // Has to come first: each field read below, and in FormatOf, lies within these 128 bytes.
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
  // Filled as a local, so a failed check leaves the caller's info as it was.
  ImageInfo out;
  out.fileFormat = ImageFileFormat::kDds;
  out.width = Get32(data, dds::kOffWidth);
  out.height = Get32(data, dds::kOffHeight);
  out.depth = 1;
  if (caps2 & dds::kCaps2CubeMap) {
    if ((caps2 & dds::kCaps2AllFaces) != dds::kCaps2AllFaces)
      return Fail("cube map without all six faces");
    out.resourceKind = ResourceKind::CubeTexture;
  } else if ((caps2 & dds::kCaps2Volume) && (flags & dds::kFlagDepth)) {
    // Needs both the volume capability and the depth flag; with just one of them the file reads as
    // a plain texture of depth 1.
    out.resourceKind = ResourceKind::VolumeTexture;
    out.depth = Get32(data, dds::kOffDepth);
  }
  if (out.width == 0 || out.height == 0 || out.depth == 0 || out.width > kMaxImageDimension ||
      out.height > kMaxImageDimension || out.depth > kMaxImageDimension)
    return Fail("bad image size");
  if (out.resourceKind == ResourceKind::CubeTexture && out.width != out.height)
    return Fail("cube map faces are not square");
  // The count is used only when its flag is set; a missing or zero count means the top level
  // alone.
  const uint32_t mips = (flags & dds::kFlagMipCount) ? Get32(data, dds::kOffMipCount) : 0;
  out.mipLevels = std::max(1u, mips);
  // Also keeps the level shifts in ReadDds below 32 bits. A 4x4 image may have at most 3 levels.
  if (out.mipLevels > FullChainLength(out.width, out.height, out.depth))
    return Fail("more mip levels than the image size allows");
  *file = FormatOf(data);
  out.format = file->format;
  if (out.format == Format::Unknown)
    return Fail("unsupported pixel format");
  if (out.resourceKind == ResourceKind::VolumeTexture && BlockBytes(out.format) != 0)
    return Fail("block-compressed volume textures are not supported");
  *info = out;
  return true;
}

} // namespace

// Checks the header alone; a file cut short in its surfaces still passes here and fails in
// ReadDds.
bool ReadDdsInfo(const uint8_t* data, size_t size, ImageInfo* info) {
  FileFormat file;
  return ParseHeader(data, size, info, &file);
}

bool ReadDds(const uint8_t* data, size_t size, Image* image) {
  FileFormat file;
  ImageInfo info;
  if (!ParseHeader(data, size, &info, &file))
    return false;
  Image out;
  out.info = info;
  out.faces = info.resourceKind == ResourceKind::CubeTexture ? 6 : 1;

  // Lay the surfaces out (in the device format) and check that the file holds
  // them all (in its own texel size).
  uint64_t total = 0, fileTotal = 0;
  // Faces outside, levels inside, as the file stores them, so the order of the surfaces is also
  // the order of the texels.
  for (uint32_t face = 0; face < out.faces; ++face) {
    for (uint32_t level = 0; level < info.mipLevels; ++level) {
      ImageSurface s;
      // A side that reaches 1 stays there: 8x2 goes to 4x1, 2x1, 1x1.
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
      // The two totals differ when texels change size: a 4x4 image of 24-bit texels takes 48 bytes
      // in the file and 64 decoded.
      fileTotal += file.fileBytes ? static_cast<uint64_t>(s.width) * s.height * s.depth * file.fileBytes
                                  : static_cast<uint64_t>(layout.size) * s.depth;
      out.surfaces.push_back(s);
    }
  }
  // ParseHeader has made sure that size is not below the header, so the subtraction cannot wrap.
  // The check comes before memory is taken for the texels, so a small file that claims a huge
  // image is refused early.
  if (fileTotal > size - dds::kFileHeaderSize)
    return Fail("file shorter than its surfaces");
  const uint8_t* texels = data + dds::kFileHeaderSize;
  if (file.layout == Layout::kDirect) {
    // Here total equals fileTotal, so the check above covers the copy.
    out.bytes.assign(texels, texels + total);
  } else {
    out.bytes.resize(static_cast<size_t>(total));
    ConvertTexels(file.layout, texels, out.bytes.data(), static_cast<size_t>(fileTotal / file.fileBytes));
  }
  *image = std::move(out);
  return true;
}

} // namespace plat::dxx
