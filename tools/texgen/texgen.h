// texgen: images drawn from readable descriptions (image_description.h) into
// uncompressed 32-bit TGA files with alpha; the same description always gives
// the same bytes.
#pragma once

#include "image_description.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vixtools {

// A drawn image: straight (not premultiplied) red, green, blue, alpha bytes
// per texel, top row first.
struct TexImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  // The texel as 0xAARRGGBB.
  uint32_t At(int x, int y) const {
    const uint8_t* t = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return uint32_t(t[3]) << 24 | uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
  }
};

// Draws every frame and layer of the image; false with "line N: ..." when a
// text cannot be drawn. Faces are found in `faceFolder`.
bool RenderImage(const ImageDescription& image, const std::string& faceFolder, TexImage& out,
                 std::string& error);

// The image as an uncompressed 32-bit TGA file with 8 alpha bits, top row first.
std::vector<uint8_t> EncodeImageTga(const TexImage& image);

struct TexFile {
  std::string name; // "<image name>.tga"
  std::vector<uint8_t> bytes;
};

// Every image of the description drawn and encoded; false with a message at
// the first that fails (then no file is made).
bool BuildImageFiles(const std::vector<ImageDescription>& images, const std::string& faceFolder,
                     std::vector<TexFile>& files, std::string& error);

} // namespace vixtools
