// Feeds arbitrary descriptions to texgen's reader and draws the images that
// read, as long as they are small (a description may rightly ask for a
// 4096 x 4096 canvas of many layers; that is slow, not a fault). Texts are
// drawn in the faces of VIX_FACE_DIR. Any crash, sanitizer report or hang is
// a fault.
#include "texgen.h"

#include <sstream>
#include <string>

namespace {

constexpr int64_t kMostSamples = 64 * 64 * 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<vixtools::ImageDescription> images;
  std::string error;
  if (!vixtools::ParseImageDescription(in, images, error))
    return 0;
  for (const vixtools::ImageDescription& image : images) {
    const int64_t samples = int64_t(image.width) * image.frames * image.height * int64_t(image.layers.size() + 1);
    if (samples > kMostSamples)
      continue;
    vixtools::TexImage drawn;
    if (vixtools::RenderImage(image, VIX_FACE_DIR, drawn, error))
      (void)vixtools::EncodeImageTga(drawn);
  }
  return 0;
}
