// fontbake: font pages (TGA) and texture-page font files (".fbin") baked
// from a readable description with FreeType.
#pragma once

#include "font_description.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vixtools {

// One file the bake produces: its name suffix (appended to the output base,
// for example ".tga") and its bytes.
struct BakedFile {
  std::string suffix;
  std::vector<uint8_t> bytes;
};

// Bakes the description's form into its files; false with a message.
bool BakeFont(const FontDescription& desc, std::vector<BakedFile>& files, std::string& error);

} // namespace vixtools
