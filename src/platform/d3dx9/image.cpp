/*
 * Chooses a reader for an image held in memory by its leading bytes and passes the data on to it.
 * The header-only read and the full read share one detection step, so both treat the same bytes as
 * the same file type.
 */
#include "platform/d3dx9/image.h"

#include "vix/kernel/debug.h"

#include <cstring>

namespace plat::dxx {
namespace {

enum class Kind { kDds, kPng, kTga, kNone };

Kind Detect(const void* data, size_t size) {
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data == nullptr || size == 0) {
    vixprintf("ERROR: image: no data\n");
    return Kind::kNone;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The size test comes first so that memcmp stays inside a file shorter than the signature.
  if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0)
    return Kind::kDds;
  if (size >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0)
    return Kind::kPng;
  return Kind::kTga; // TGA files have no signature; the reader checks the header
}

} // namespace

bool ReadImageInfo(const void* data, size_t size, ImageInfo* info) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  switch (Detect(data, size)) {
  case Kind::kDds: return ReadDdsInfo(bytes, size, info);
  case Kind::kPng: return ReadPngInfo(bytes, size, info);
  case Kind::kTga: return ReadTgaInfo(bytes, size, info);
  case Kind::kNone: break;
  }
  return false;
}

bool ReadImage(const void* data, size_t size, Image* image) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  Image result;
  bool ok = false;
  switch (Detect(data, size)) {
  case Kind::kDds: ok = ReadDds(bytes, size, &result); break;
  case Kind::kPng: ok = ReadPng(bytes, size, &result); break;
  case Kind::kTga: ok = ReadTga(bytes, size, &result); break;
  case Kind::kNone: break;
  }
  // The readers fill a local image, so a failed read leaves the caller's image untouched.
  if (ok)
    *image = std::move(result);
  return ok;
}

} // namespace plat::dxx
