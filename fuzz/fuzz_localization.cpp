// Feeds arbitrary language lists, language files and map files to the
// localisation manager: loads English, switches to French, to a language that
// may be missing and back, and after each step looks up every key whose
// offset starts a terminated text of the loaded language (other keys end in
// the engine's orderly stop by design). Any crash, sanitizer report or broken
// bound is a fault.
//
// With VIX_FUZZ_SEED_LOC naming a folder of language files (as locwrite
// writes them) and VIX_FUZZ_SEED_OUT a file, it first packs the folder's
// files into one input of the layout read below, a seed for the corpus.
#include "fuzz_folder.h"
#include "fuzz_stop.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/Localization/TranslationMap.h"
#include "vix/file/file_env.h"
#include "vix/kernel/string_pool.h"
#include "vix/mem/memmanager.h"
#include "vix/rtti/Class.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kSourceMap = "data://loc/source";

// A data folder of our own served as "data://" (the working folder stays
// as it is: libFuzzer writes its corpus relative to it), and the class objects
// initialised; once per process. Returns the folder followed by '/'.
const std::string& DataFolder() {
  static const std::string sFolder = [] {
    const std::string folder = vixfuzz::OwnFolder("loc") + "/";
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

// The files an input is cut into, in order, and their longest contents.
struct InputFile {
  const char* name;
  size_t maxLength;
};
constexpr InputFile kInputFiles[] = {{"loc/languages.txt", 300}, {"loc/en.lang", 4096},
                                     {"loc/fr.lang", 4096},       {"loc/de.lang", 4096},
                                     {"loc/source.en.map", 1024}, {"loc/source.fr.map", 1024},
                                     {"loc/source.de.map", 1024}};

// One input holding the files of `folder` (its "loc/" files, without the
// "loc/"): each file's presence is one byte taken from the end, its contents
// a string taken from the front (backslashes doubled, ended by a backslash
// and another character unless it fills its longest length).
void WriteSeed(const std::string& folder, const char* out) {
  std::string front, back;
  for (const InputFile& file : kInputFiles) {
    std::ifstream in(folder + "/" + (file.name + 4), std::ios::binary);
    back.insert(back.begin(), in.is_open() ? '\1' : '\0');
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    contents.resize(std::min(contents.size(), file.maxLength));
    for (char c : contents)
      front += c == '\\' ? std::string("\\\\") : std::string(1, c);
    if (contents.size() < file.maxLength)
      front += "\\\n";
  }
  std::ofstream(out, std::ios::binary) << front << back;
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("VIX_FUZZ_SEED_LOC");
  const char* out = std::getenv("VIX_FUZZ_SEED_OUT");
  if (folder != nullptr && out != nullptr)
    WriteSeed(folder, out);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  for (const InputFile& file : kInputFiles)
    PutFile(input, file.name, file.maxLength);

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
