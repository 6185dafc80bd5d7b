// Feeds arbitrary character descriptions to riggen: reading over the
// template, then the model, the colours and the clips of the descriptions
// that read, as long as their clips are short (a rig may rightly have 32
// clips of a minute each; writing them is slow, not a fault). Any crash,
// sanitizer report or hang is a fault.
#include "rig_outputs.h"

#include <sstream>
#include <string>

namespace {

constexpr int kMostFrames = 600;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  vixtools::RigDescription rig;
  std::string error;
  if (!vixtools::ParseRigDescription(in, rig, error))
    return 0;
  (void)vixtools::RigModelText(rig);
  (void)vixtools::RigSkinText(rig);
  int frames = 0;
  for (const vixtools::RigClip& clip : rig.clips)
    frames += clip.frames;
  if (frames <= kMostFrames)
    for (const vixtools::RigClip& clip : rig.clips)
      (void)vixtools::RigClipText(rig, clip);
  return 0;
}
