/*
 * Builds PNG files in memory for the texture tests. stb_image_write encodes the pixels and hands
 * its output to Append, which gathers it in a vector; extra chunks are then spliced into the
 * finished bytes. The stb implementation is compiled here, so no other source file of the same
 * program may define STB_IMAGE_WRITE_IMPLEMENTATION.
 */
#include "d3dx9_fixtures.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace d3dx9test {

namespace {
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}
} // namespace

std::vector<uint8_t> MakePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& pixels, int channels) {
  std::vector<uint8_t> out;
  // Rows are tightly packed: the stride is w * channels bytes, and pixels must hold h such rows.
  stbi_write_png_to_func(Append, &out, static_cast<int>(w), static_cast<int>(h), channels, pixels.data(),
                         static_cast<int>(w) * channels);
  return out;
}

namespace {
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
} // namespace

void InsertPngChunk(std::vector<uint8_t>* png, size_t at, const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunk(type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uint32_t length = static_cast<uint32_t>(data.size());
  // The CRC covers the type and the data, while the length counts the data alone.
  const uint32_t crc = Crc32(chunk.data(), chunk.size());
  std::vector<uint8_t> whole = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                                static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  whole.insert(whole.end(), chunk.begin(), chunk.end());
  for (int shift = 24; shift >= 0; shift -= 8)
    whole.push_back(static_cast<uint8_t>(crc >> shift));
  png->insert(png->begin() + static_cast<std::ptrdiff_t>(at), whole.begin(), whole.end());
}

std::vector<uint8_t> MakePngWithColourKey(uint32_t w, uint32_t h, const std::vector<uint8_t>& pixels,
                                          int channels, const std::vector<uint8_t>& key) {
  std::vector<uint8_t> png = MakePng(w, h, pixels, channels);
  // Each key sample is a 16-bit big-endian value.
  std::vector<uint8_t> samples;
  // A key of {255, 0, 128} becomes the bytes 00 FF 00 00 00 80.
  for (uint8_t sample : key) {
    samples.push_back(0);
    samples.push_back(sample);
  }
  // PNG requires tRNS to come before the image data.
  InsertPngChunk(&png, kPngFirstChunkAfterHeader, "tRNS", samples);
  return png;
}

} // namespace d3dx9test
