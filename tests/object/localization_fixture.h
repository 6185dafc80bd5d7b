// Shared set-up for the localisation tests: a temporary data folder served by
// "data://", with helpers that write language lists, language files and map
// files, and the class initialisation the asset tests need.
#pragma once

#include "asset_test_classes.h"
#include "filemath/file_fixture.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/Localization/TranslationMap.h"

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

// Runs in its own temporary working folder with the start-up URL bases, and
// inside its own asset context (the maps a test declares are unloaded and
// deleted when it ends). No language is provided when a test starts.
class LocalizationTest : public AssetFixture {
protected:
  LocalizationTest() : mWorking(mTemp.Path()) { RegisterStartupBases(); }

  void SetUp() override {
    // Pooled texts live in the frame zone: pool the map names before the
    // test's context is pushed, so that popping it leaves them in place.
    for (const char* name : {"data://loc/source", "data://menu/strings"})
      vix::AddPooledString(name);
    AssetFixture::SetUp();
    manager.GetProvider().StopProviding();
  }

  // Init, remembering the source map for deletion.
  bool Init(const char* language) {
    const bool loaded = manager.Init(language);
    if (vix::asset::Asset* source = vix::TranslationMap::GetClassStatic()->FindAsset("data://loc/source"))
      mDeclared.insert(source);
    return loaded;
  }

  void WriteLanguageList(const std::string& list) { mTemp.Write("loc/languages.txt", list); }
  void WriteLanguage(const std::string& code, const std::string& texts) {
    mTemp.Write("loc/" + code + ".lang", texts);
  }
  void WriteFile(const std::string& name, const std::string& contents) { mTemp.Write(name, contents); }

  vix::LocalizationManager& manager = vix::LocalizationManager::Instance();
  TempFolder mTemp;
  ScopedWorkingFolder mWorking;
};

} // namespace vixtest
