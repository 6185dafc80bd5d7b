// Feeds arbitrary bytes to the display-configuration reader as the contents
// of "GrixConfig.xml", and their text (up to the first zero byte) to the
// resolution splitter. The start-up's check of the bytes against a desktop
// (a size taken from the first bytes, or none) gives
// a size within the desktop and at least 320 by 240 (or the desktop's size
// when that is smaller), or 640 by 480, and a
// warning of one line exactly when it did not take the document's size as it
// stands. Only sanitizer reports, stops and a size or line outside these are
// faults.
//
// The seed is fuzz/seeds/config.xml.
#include "fuzz_stop.h"

#include "game/displayconfig.h"

#include <algorithm>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::InstallUnwindingStop();
  vixfuzz::RunPastStops([&] {
    const int32_t desktopWidth = size > 0 ? int32_t(data[0]) * 16 : 0;
    const int32_t desktopHeight = size > 1 ? int32_t(data[1]) * 16 : 0;
    const tolv::DisplayChoice choice = tolv::ChooseDisplaySize(reinterpret_cast<const char*>(data), size,
                                                               desktopWidth, desktopHeight, "GrixConfig.xml");
    const bool desktopKnown = desktopWidth > 0 && desktopHeight > 0;
    if (choice.fromFile) {
      // A desktop smaller than the smallest size bounds it all the same.
      const int32_t leastWidth = desktopKnown ? std::min(desktopWidth, tolv::kMinDisplayWidth) : tolv::kMinDisplayWidth;
      const int32_t leastHeight =
          desktopKnown ? std::min(desktopHeight, tolv::kMinDisplayHeight) : tolv::kMinDisplayHeight;
      if (choice.width < leastWidth || choice.height < leastHeight ||
          choice.width > tolv::kMaxDisplaySize || choice.height > tolv::kMaxDisplaySize ||
          (desktopKnown && (choice.width > desktopWidth || choice.height > desktopHeight)))
        std::abort();
    } else if (choice.width != tolv::kDefaultDisplayWidth || choice.height != tolv::kDefaultDisplayHeight ||
               choice.warning.empty()) {
      std::abort();
    }
    if (choice.warning.find('\n') != std::string::npos ||
        (!choice.warning.empty() && choice.warning.rfind("WARNING: GrixConfig.xml", 0) != 0))
      std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t w = 0, h = 0;
    tolv::SplitResolutionText(text.c_str(), w, h);
  });
  return 0;
}
