// Feeds arbitrary bytes to the menu file reader as the file's text. Every
// input is read into fresh menus with fresh defaults; the pages it built are
// dropped before the next. More than 32 items, icons or enumeration entries
// in one page or value end in the documented stop, which ends that input
// only (it runs untracked by the leak checker, as such a stop ends the
// program); sanitizer reports are faults.
//
// The menus translate the file's texts through the language tables: an
// English language of 48 texts is written to a temporary folder of its own,
// served as "data://", before the first input.
#include "fuzz_folder.h"
#include "fuzz_stop.h"

#include "common/menu/menufile.h"
#include "common/menu/menumanager.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/file/file_env.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/rtti/Class.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void ServeLanguage() {
  const std::string base = vixfuzz::OwnFolder("menufile") + "/";
  std::string texts;
  std::string map;
  for (int key = 0; key < 48; ++key) {
    const uint32_t offset = uint32_t(texts.size());
    for (int shift = 0; shift < 32; shift += 8)
      map += char((offset >> shift) & 0xff);
    texts += "text " + std::to_string(key);
    texts += '\0';
  }
  Write(base + "loc/languages.txt", "en");
  Write(base + "loc/en.lang", texts);
  Write(base + "loc/source.en.map", map);
  vix::SFileDevContext data;
  data.SetFilesystemBase(base);
  data.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("data://", data);
  vix::LocalizationManager::Instance().Init("en");
}

int32_t IgnoreValue(tolv::MenuValue*) { return 0; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vix::lev2::AudioDevice::SetNoAudio(true);
  vix::rtti::Class::InitializeClasses();
  ServeLanguage();
  MenuManager::Init({1, 0, 0, 1}, {1, 1, 0, 1}, TolvMenuAction, IgnoreValue);
  return 0;
}

// A stop leaves the sprite, texture and page being made behind; it ends the
// program, so they are no leak (see RunPastStopsUntracked).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStopsUntracked([&] {
    MenuManager::Reset();
    RefMenuDefaults() = MenuDefaults();
    MenuManager::LoadMenusFromText(reinterpret_cast<const char*>(data), size);
  });
  MenuManager::Reset();
  return 0;
}
