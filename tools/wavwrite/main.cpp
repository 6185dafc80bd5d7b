// wavwrite <description> <output>: writes the WAV or silent MP3 file a
// readable description gives (see wav_description.h).
#include "tool_main.h"
#include "wav_description.h"

int main(int argc, char** argv) {
  return vixtools::RunDescriptionTool(argc, argv, "wavwrite", [](std::istream& in, auto& out, std::string& error) {
    vixtools::WavDescription description;
    if (!vixtools::ParseWavDescription(in, description, error))
      return false;
    out = vixtools::BuildSound(description);
    return true;
  });
}
