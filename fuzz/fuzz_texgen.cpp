// Feeds arbitrary descriptions to texgen's reader and draws the images that
// read, as long as they are small (a description may rightly ask for a
// 4096 x 4096 canvas of many layers; that is slow, not a fault), and only
// while the input's drawing stays small as a whole: a description of many
// small images (the sample world's menu textures are 59) is as rightly slow.
// Texts are drawn in the faces of VIX_FACE_DIR. Any crash, sanitizer report
// or hang is a fault.
#include "texgen.h"

#include <set>
#include <sstream>
#include <string>

namespace {

// Per image: pixels of all frames times (layers + 1), and the pixels of the
// glyphs its texts render (each character once per text, at most size x size
// pixels, and a face opened per text).
constexpr int64_t kMostSamples = 64 * 64 * 16;
// For the whole input: the sum of the drawn images' work.
constexpr int64_t kMostInputSamples = 4 * kMostSamples;
constexpr int64_t kFaceOpen = 64 * 64;

int64_t WorkOf(const vixtools::ImageDescription& image) {
  int64_t work = int64_t(image.width) * image.frames * image.height * int64_t(image.layers.size() + 1);
  for (const vixtools::Layer& layer : image.layers)
    if (layer.kind == vixtools::LayerKind::kText) {
      const std::set<uint32_t> characters(layer.text.begin(), layer.text.end());
      work += kFaceOpen + int64_t(characters.size()) * layer.size * layer.size;
    }
  return work;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<vixtools::ImageDescription> images;
  std::string error;
  if (!vixtools::ParseImageDescription(in, images, error))
    return 0;
  int64_t budget = kMostInputSamples;
  for (const vixtools::ImageDescription& image : images) {
    const int64_t work = WorkOf(image);
    if (work > kMostSamples || work > budget)
      continue;
    budget -= work;
    vixtools::TexImage drawn;
    if (vixtools::RenderImage(image, VIX_FACE_DIR, drawn, error))
      (void)vixtools::EncodeImageTga(drawn);
  }
  return 0;
}
