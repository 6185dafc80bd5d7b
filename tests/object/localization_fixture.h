// Shared set-up for the localisation tests: a temporary data folder served by
// "data://", with helpers that write language lists, language files and map
// files, and the class initialisation the asset tests need.
#pragma once

#include "filemath/file_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace vixtest {

// A language file of `size` bytes: "Hello\0World\0", then one filler text
// that ends with the file.
inline std::string LanguageTexts(size_t size) {
  std::string texts("Hello\0World\0", 12);
  texts.resize(size, 'x');
  if (!texts.empty())
    texts.back() = '\0';
  return texts;
}

// 32-bit little-endian offsets, one per key.
inline std::string MapOffsets(std::initializer_list<uint32_t> offsets) {
  std::string bytes;
  for (uint32_t offset : offsets)
    for (int shift = 0; shift < 32; shift += 8)
      bytes += char((offset >> shift) & 0xff);
  return bytes;
}

class LocalizationTest : public InTempFolder {
protected:
  void WriteLanguageList(const std::string& list) { mTemp.Write("loc/languages.txt", list); }
  void WriteLanguage(const std::string& code, const std::string& texts) {
    mTemp.Write("loc/" + code + ".lang", texts);
  }
  void WriteFile(const std::string& name, const std::string& contents) { mTemp.Write(name, contents); }
};

} // namespace vixtest
