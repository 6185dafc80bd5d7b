// PNG reader over stb_image (decoded to 8-bit channels).
#include "platform/d3dx9/image.h"

#include "vix/kernel/debug.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>

namespace plat::dxx {
namespace {

bool Info(const uint8_t* data, size_t size, int* w, int* h, int* channels) {
  if (size > static_cast<size_t>(INT_MAX)) {
    vixprintf("ERROR: PNG: file too large\n");
    return false;
  }
  if (!stbi_info_from_memory(data, static_cast<int>(size), w, h, channels)) {
    vixprintf("ERROR: PNG: %s\n", stbi_failure_reason());
    return false;
  }
  if (*w <= 0 || *h <= 0 || static_cast<uint32_t>(*w) > kMaxImageDimension ||
      static_cast<uint32_t>(*h) > kMaxImageDimension) {
    vixprintf("ERROR: PNG: bad image size\n");
    return false;
  }
  return true;
}

Format FormatFor(int channels) {
  return channels == 2 || channels == 4 ? Format::A8R8G8B8 : Format::X8R8G8B8;
}

uint32_t Get32be(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// True when a grey or RGB image carries a transparent colour key (a "tRNS"
// chunk before its first "IDAT"): its keyed texels decode with alpha 0, so
// the image has alpha although its header names no alpha channel. (stb
// reports the key of a palette image itself.)
bool HasColourKey(const uint8_t* data, size_t size) {
  constexpr size_t kSignature = 8, kIhdrColourType = kSignature + 8 + 9;
  if (size <= kIhdrColourType)
    return false;
  const uint8_t colourType = data[kIhdrColourType];
  if (colourType != 0 && colourType != 2)
    return false;
  size_t at = kSignature;
  while (size - at >= 12) {
    const uint32_t length = Get32be(data + at);
    const uint8_t* type = data + at + 4;
    if (std::memcmp(type, "tRNS", 4) == 0)
      return true;
    if (std::memcmp(type, "IDAT", 4) == 0 || length > size - at - 12)
      return false;
    at += 12 + size_t(length);
  }
  return false;
}

} // namespace

bool ReadPngInfo(const uint8_t* data, size_t size, ImageInfo* info) {
  int w, h, channels;
  if (!Info(data, size, &w, &h, &channels))
    return false;
  ImageInfo out;
  out.width = static_cast<uint32_t>(w);
  out.height = static_cast<uint32_t>(h);
  out.format = FormatFor(HasColourKey(data, size) ? channels + 1 : channels);
  out.fileFormat = ImageFileFormat::kPng;
  *info = out;
  return true;
}

bool ReadPng(const uint8_t* data, size_t size, Image* image) {
  int w, h, channels;
  if (!Info(data, size, &w, &h, &channels))
    return false;
  int gotChannels = 0;
  stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &gotChannels, 4);
  if (rgba == nullptr) {
    vixprintf("ERROR: PNG: %s\n", stbi_failure_reason());
    return false;
  }
  Image out;
  out.info.width = static_cast<uint32_t>(w);
  out.info.height = static_cast<uint32_t>(h);
  // stb counts the alpha of a colour key among the decoded channels.
  out.info.format = FormatFor(gotChannels);
  out.info.fileFormat = ImageFileFormat::kPng;
  ImageSurface s;
  s.width = out.info.width;
  s.height = out.info.height;
  s.rowPitch = s.width * 4;
  s.slicePitch = s.rowPitch * s.height;
  out.surfaces.push_back(s);
  out.bytes.resize(s.slicePitch);
  for (size_t i = 0; i < out.bytes.size(); i += 4) {
    out.bytes[i + 0] = rgba[i + 2];
    out.bytes[i + 1] = rgba[i + 1];
    out.bytes[i + 2] = rgba[i + 0];
    out.bytes[i + 3] = rgba[i + 3];
  }
  stbi_image_free(rgba);
  *image = std::move(out);
  return true;
}

} // namespace plat::dxx
