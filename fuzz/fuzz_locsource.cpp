// Feeds arbitrary bytes to locwrite's readers: the input is read as a
// language source and as a language list, and the languages that read are
// turned into the engine's language files. Any crash, sanitizer report or
// hang is a fault.
#include "loc_source.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::vector<std::string> codes;
  std::istringstream list(text);
  vixtools::ParseLanguageList(list, codes, error);
  vixtools::LocLanguage language{"en", {}};
  std::istringstream source(text);
  if (!vixtools::ParseLocSource(source, language.texts, error))
    return 0;
  std::vector<vixtools::LocFile> files;
  vixtools::BuildLocFiles({language, {"fr", language.texts}}, files, error);
  return 0;
}
