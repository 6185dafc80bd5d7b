// TGA reader: image types 2 (true colour), 3 (grey) and their run-length
// encoded forms 10 and 11; 15, 16, 24 and 32 bits for colour, 8 and 16 for grey.
#include "platform/d3dx9/image.h"

#include "vix/kernel/debug.h"

#include <cstring>

namespace plat::dxx {
namespace {

constexpr size_t kHeaderSize = 18;

// The first members are raw header fields; the rest are worked out from them. All are set only
// when ParseHeader returns true.
struct TgaHeader {
  uint32_t idLength, colourMapType, imageType, colourMapLength, colourMapEntryBits;
  uint32_t width, height, bits, descriptor;
  bool rle, grey;
  bool opaque1555; // 16-bit texels whose top bit is not alpha
  Format format;
  uint32_t fileBytes; // bytes per texel in the file
};

// Low byte first: 0x2C 0x01 reads as 300. The caller makes sure both bytes exist.
uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }

bool Fail(const char* what) {
  vixprintf("ERROR: TGA: %s\n", what);
  return false;
}

bool ParseHeader(const uint8_t* data, size_t size, TgaHeader* h) {
  if (size < kHeaderSize)
    return Fail("file shorter than its header");
  h->idLength = data[0];
  h->colourMapType = data[1];
  h->imageType = data[2];
  h->colourMapLength = Get16(data + 5);
  h->colourMapEntryBits = data[7];
  h->width = Get16(data + 12);
  h->height = Get16(data + 14);
  h->bits = data[16];
  h->descriptor = data[17];
  if (h->colourMapType > 1)
    return Fail("not a TGA file (bad colour-map type)");
  switch (h->imageType) {
  case 2: case 3: case 10: case 11: break;
  case 1: case 9: return Fail("colour-mapped images are not supported");
  default: return Fail("not a TGA file (unknown image type)");
  }
  // Type 9 has been refused above, so this holds for 10 and 11 only.
  h->rle = h->imageType >= 9;
  h->grey = h->imageType == 3 || h->imageType == 11;
  if (h->width == 0 || h->height == 0 || h->width > kMaxImageDimension || h->height > kMaxImageDimension)
    return Fail("bad image size");
  // The low four descriptor bits give the number of alpha bits per texel.
  const uint32_t alphaBits = h->descriptor & 0xF;
  h->opaque1555 = false;
  if (h->grey) {
    if (h->bits == 8)
      h->format = Format::L8;
    else if (h->bits == 16)
      h->format = Format::A8R8G8B8; // grey and alpha
    else
      return Fail("unsupported bits per texel");
  } else {
    switch (h->bits) {
    case 15:
    case 16:
      h->format = Format::A1R5G5B5;
      // Without declared alpha the top bit carries no meaning and may be zero, which A1R5G5B5
      // would show as transparent. ReadTga sets it for these files.
      h->opaque1555 = h->bits == 15 || alphaBits == 0;
      break;
    case 24: h->format = Format::X8R8G8B8; break;
    case 32: h->format = Format::A8R8G8B8; break;
    default: return Fail("unsupported bits per texel");
    }
  }
  // Rounds up to whole bytes: 15 bits take 2, 24 take 3.
  h->fileBytes = (h->bits + 7) / 8;
  return true;
}

} // namespace

// Looks at the header alone, so a file cut off in its texels can pass here and still fail in
// ReadTga.
bool ReadTgaInfo(const uint8_t* data, size_t size, ImageInfo* info) {
  TgaHeader h;
  if (!ParseHeader(data, size, &h))
    return false;
  ImageInfo out;
  out.width = h.width;
  out.height = h.height;
  out.format = h.format;
  out.fileFormat = ImageFileFormat::kTga;
  *info = out;
  return true;
}

bool ReadTga(const uint8_t* data, size_t size, Image* image) {
  TgaHeader h;
  if (!ParseHeader(data, size, &h))
    return false;
  // Skip the identification field and any colour map (unused by these types).
  size_t pos = kHeaderSize + h.idLength;
  if (h.colourMapType == 1)
    pos += static_cast<size_t>(h.colourMapLength) * ((h.colourMapEntryBits + 7) / 8);
  // From here on pos never exceeds size, which keeps the unsigned size - pos below from wrapping.
  if (pos > size)
    return Fail("file shorter than its header fields");

  const size_t texels = static_cast<size_t>(h.width) * h.height;
  const uint32_t fb = h.fileBytes;
  // The file must be able to hold its texels before any room is made for
  // them: raw texels in full, run-length data at least one run packet (one
  // byte and a texel) per 128 texels.
  const size_t fileNeeds = h.rle ? (texels + 127) / 128 * (1 + fb) : texels * fb;
  // For 100×100 run-length texels of 24 bits that is 79 packets of 4 bytes, 316 in all.
  if (size - pos < fileNeeds)
    return Fail(h.rle ? "run-length data ends early" : "file shorter than its texels");
  std::vector<uint8_t> raw(texels * fb);
  if (!h.rle) {
    std::memcpy(raw.data(), data + pos, raw.size());
  } else {
    size_t done = 0;
    // Counts texels over the whole image, so a packet may run on from one row into the next. Every
    // packet holds at least one texel, so the loop always advances.
    while (done < texels) {
      if (pos >= size)
        return Fail("run-length data ends early");
      const uint32_t packet = data[pos++];
      // The low seven bits store the count less one: 0x85 repeats one texel 6 times, 0x05 is
      // followed by 6 separate texels.
      const size_t count = (packet & 0x7F) + 1u;
      // Checked before copying, as raw has room for exactly the image's texels.
      if (count > texels - done)
        return Fail("run-length packet passes the end of the image");
      if (packet & 0x80) {
        if (size - pos < fb)
          return Fail("run-length data ends early");
        for (size_t i = 0; i < count; ++i)
          std::memcpy(raw.data() + (done + i) * fb, data + pos, fb);
        pos += fb;
      } else {
        if (size - pos < count * fb)
          return Fail("run-length data ends early");
        std::memcpy(raw.data() + done * fb, data + pos, count * fb);
        pos += count * fb;
      }
      done += count;
    }
  }

  // Reorder into rows top first, left to right, widening 24-bit texels and
  // grey with alpha to 32 bits.
  const bool topFirst = (h.descriptor & 0x20) != 0;
  const bool rightFirst = (h.descriptor & 0x10) != 0;
  const bool greyAlpha = h.grey && h.bits == 16;
  const uint32_t outBytes = h.bits == 24 || greyAlpha ? 4 : fb;
  // Filled aside and moved in at the end, so a failed read leaves the caller's image unchanged.
  Image out;
  out.info.width = h.width;
  out.info.height = h.height;
  out.info.format = h.format;
  out.info.fileFormat = ImageFileFormat::kTga;
  ImageSurface s;
  s.width = h.width;
  s.height = h.height;
  s.rowPitch = h.width * outBytes;
  s.slicePitch = s.rowPitch * h.height;
  out.surfaces.push_back(s);
  out.bytes.resize(s.slicePitch);
  for (uint32_t y = 0; y < h.height; ++y) {
    // Without the top-first bit the file starts with the bottom row: at height 4, output row 0
    // comes from file row 3.
    const uint32_t srcRow = topFirst ? y : h.height - 1 - y;
    for (uint32_t x = 0; x < h.width; ++x) {
      const uint32_t srcCol = rightFirst ? h.width - 1 - x : x;
      const uint8_t* src = raw.data() + (static_cast<size_t>(srcRow) * h.width + srcCol) * fb;
      uint8_t* dst = out.bytes.data() + static_cast<size_t>(y) * s.rowPitch + x * outBytes;
      if (greyAlpha) {
        // The grey value goes into blue, green and red alike, and the second file byte becomes
        // alpha.
        dst[0] = dst[1] = dst[2] = src[0];
        dst[3] = src[1];
        continue;
      }
      std::memcpy(dst, src, fb);
      // Only three bytes were copied, so the unused fourth is set to 0xFF. For 16-bit texels the
      // alpha bit is the top bit of the second byte, because the low byte comes first.
      if (h.bits == 24)
        dst[3] = 0xFF;
      else if (h.opaque1555)
        dst[1] |= 0x80;
    }
  }
  *image = std::move(out);
  return true;
}

} // namespace plat::dxx
