// Feeds arbitrary bytes to the display-configuration reader as the contents
// of "GrixConfig.xml", and their text (up to the first zero byte) to the
// resolution splitter. A size is only ever given when both numbers lie in
// 1..16384; anything else keeps the default. Only sanitizer reports, stops
// and a size outside that range are faults.
//
// The seed is fuzz/seeds/config.xml.
#include "fuzz_stop.h"

#include "game/displayconfig.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::InstallUnwindingStop();
  vixfuzz::RunPastStops([&] {
    int32_t width = tolv::kDefaultDisplayWidth, height = tolv::kDefaultDisplayHeight;
    if (tolv::ReadDisplayConfig(reinterpret_cast<const char*>(data), size, width, height)) {
      if (width < 1 || width > tolv::kMaxDisplaySize || height < 1 || height > tolv::kMaxDisplaySize)
        std::abort();
    } else if (width != tolv::kDefaultDisplayWidth || height != tolv::kDefaultDisplayHeight) {
      std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t w = 0, h = 0;
    tolv::SplitResolutionText(text.c_str(), w, h);
  });
  return 0;
}
