// Feeds arbitrary language lists, language files and map files to the
// localisation manager: loads English, switches to French, to a language that
// may be missing and back, and after each step looks up every key whose
// offset starts a terminated text of the loaded language (other keys end in
// the engine's orderly stop by design). Any crash, sanitizer report or broken
// bound is a fault.
#include "fuzz_stop.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/Localization/TranslationMap.h"
#include "vix/file/file_env.h"
#include "vix/kernel/string_pool.h"
#include "vix/mem/memmanager.h"
#include "vix/rtti/Class.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char* kSourceMap = "data://loc/source";

// A data folder of our own served as "data://" (the working folder stays
// as it is: libFuzzer writes its corpus relative to it), and the class objects
// initialised; once per process. Returns the folder followed by '/'.
const std::string& DataFolder() {
  static const std::string sFolder = [] {
    char pattern[] = "/tmp/vixfuzz-loc-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      std::abort();
    const std::string folder = std::string(pattern) + "/";
    std::filesystem::create_directories(folder + "loc");
    vix::SFileDevContext data;
    data.SetFilesystemBase(folder);
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
    vix::rtti::Class::InitializeClasses();
    // Pooled before any context is pushed, so that popping one keeps it.
    vix::AddPooledString(kSourceMap);
    return folder;
  }();
  return sFolder;
}

// Writes the file, or removes it when the input says it is missing.
void PutFile(FuzzedDataProvider& input, const char* name, size_t maxLength) {
  const bool present = input.ConsumeBool();
  const std::string contents = input.ConsumeRandomLengthString(maxLength);
  const std::string path = DataFolder() + name;
  if (!present) {
    std::remove(path.c_str());
    return;
  }
  std::ofstream(path, std::ios::binary) << contents;
}

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

// Every bound the manager and the source map keep, and every key whose text
// the loaded language holds.
void LookUpEverything() {
  vix::LocalizationManager& manager = vix::LocalizationManager::Instance();
  Check(manager.GetLoadedSize() <= manager.GetTextBlockSize());
  vix::TranslationMap* map = manager.GetSourceMap();
  if (map == nullptr || !map->HasTable())
    return;
  Check(map->GetCount() * 4 <= map->GetTableSize());
  for (int key = 0; key < map->GetCount(); ++key) {
    const char* text = manager.TextAt(map->GetOffset(key));
    if (text == nullptr)
      continue;
    Check(map->Lookup(key) == text);
    Check(std::strlen(text) < size_t(manager.GetLoadedSize()));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  PutFile(input, "loc/languages.txt", 300);
  PutFile(input, "loc/en.lang", 4096);
  PutFile(input, "loc/fr.lang", 4096);
  PutFile(input, "loc/de.lang", 4096);
  PutFile(input, "loc/source.en.map", 1024);
  PutFile(input, "loc/source.fr.map", 1024);
  PutFile(input, "loc/source.de.map", 1024);

  // Everything of this run but the text block (key table, the source map's entry)
  // lives in a context of its own.
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  memory->PushContext(vix::EPUSHWHAT_ASSETS, __FILE__, __LINE__);
  vix::LocalizationManager& manager = vix::LocalizationManager::Instance();
  vixfuzz::RunPastStops([&] {
    manager.Init("en");
    LookUpEverything();
    for (const char* language : {"fr", "de", "en"}) {
      manager.SetLanguage(language);
      LookUpEverything();
    }
  });
  vix::asset::Asset* source = vix::TranslationMap::GetClassStatic()->FindAsset(kSourceMap);
  memory->PopContext();
  // Popping the context forgot the map; the asset object is ours to delete.
  delete source;
  manager.GetProvider().StopProviding();
  return 0;
}
