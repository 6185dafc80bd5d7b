// PNG reader over stb_image (decoded to 8-bit channels).
#include "platform/d3dx9/image.h"

#include "vix/kernel/debug.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace plat::dxx {
namespace {

// stb's reason for its last failure; some of its failures leave none.
const char* PngFailureReason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr && reason[0] != '\0' ? reason : "unreadable image data";
}

bool Info(const uint8_t* data, size_t size, int* w, int* h, int* channels) {
  if (size > static_cast<size_t>(INT_MAX)) {
    vixprintf("ERROR: PNG: file too large\n");
    return false;
  }
  if (!stbi_info_from_memory(data, static_cast<int>(size), w, h, channels)) {
    vixprintf("ERROR: PNG: %s\n", PngFailureReason());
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

// Walks the chunks before stb_image decodes them. A chunk whose data runs
// past the end of the file fails with an "ERROR: " line (stb would make room
// for the whole of it before finding the data missing). An empty "IDAT"
// chunk adds nothing to the image data, but stb would offset its still-null
// data pointer by it: when the file has one, `copy` receives the file without
// its empty "IDAT" chunks (stb checks no CRC) and `*copied` is set. A file
// cut inside a chunk's length and type is left to stb, which reports it.
bool CheckChunks(const uint8_t* data, size_t size, std::vector<uint8_t>* copy, bool* copied) {
  constexpr size_t kSignature = 8;
  *copied = false;
  size_t at = kSignature, kept = 0;
  while (size >= at && size - at >= 8) {
    const uint32_t length = Get32be(data + at);
    if (length > size - at - 8) {
      vixprintf("ERROR: PNG: a chunk runs past the end of the file\n");
      return false;
    }
    if (length == 0 && std::memcmp(data + at + 4, "IDAT", 4) == 0) {
      if (!*copied)
        copy->assign(data, data + at);
      else
        copy->insert(copy->end(), data + kept, data + at);
      *copied = true;
      kept = std::min(size, at + 12);
    }
    at += 12 + size_t(length);
  }
  if (*copied)
    copy->insert(copy->end(), data + kept, data + size);
  return true;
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
  std::vector<uint8_t> withoutEmptyChunks;
  bool copied = false;
  if (!CheckChunks(data, size, &withoutEmptyChunks, &copied))
    return false;
  if (copied) {
    data = withoutEmptyChunks.data();
    size = withoutEmptyChunks.size();
  }
  int gotChannels = 0;
  stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &gotChannels, 4);
  if (rgba == nullptr) {
    vixprintf("ERROR: PNG: %s\n", PngFailureReason());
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
