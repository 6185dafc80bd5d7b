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
  stbi_write_png_to_func(Append, &out, static_cast<int>(w), static_cast<int>(h), channels, pixels.data(),
                         static_cast<int>(w) * channels);
  return out;
}

} // namespace d3dx9test
