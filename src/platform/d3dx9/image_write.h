// Image files written from decoded images: TGA (level 0 of the first face:
// 32-bit with alpha for formats that have alpha, 24-bit otherwise, top row
// first, uncompressed) and DDS (every face, level and slice, in the image's
// own format).
#pragma once

#include "platform/d3dx9/image.h"

#include <cstdint>
#include <vector>

namespace plat::dxx {

// Answers false with an "ERROR: " line when the image cannot be written
// (no surfaces, a size above 65535 for TGA, an unknown format).
bool EncodeTga(const Image& image, std::vector<uint8_t>* file);
bool EncodeDds(const Image& image, std::vector<uint8_t>* file);

} // namespace plat::dxx
