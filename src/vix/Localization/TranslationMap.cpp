#include "vix/Localization/TranslationMap.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/asset/AssetClass.h"
#include "vix/file/file.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/stop_note.h"
#include "vix/mem/vixmem.h"

#include <algorithm>
#include <cstdio>
#include <string>

VIX_RTTI_IMPLEMENT(vix::TranslationMap, "TranslationMap");

namespace vix {

namespace {

TranslationMapLoader gTranslationMapLoader;

int CutLength(const PieceString& text, int limit) { return int(std::min(text.length(), size_t(limit))); }

// "<name>.<code>.map" (cut as the name and code count); false when it cannot
// be a path.
bool MapFileName(const TranslationMap& map, const PieceString& code, char (&out)[TranslationMap::kMaxFileNameLength + 1]) {
  const PieceString name(map.GetName().c_str());
  std::snprintf(out, sizeof(out), "%.*s.%.*s.map", CutLength(name, TranslationMap::kMaxNameLength), name.data(),
                CutLength(code, LocalizationManager::kLanguageCodeLength), code.data());
  return file::Path::Fits(out);
}

// The stop for a key the language's files do not cover, with the files named
// first (the design's message speaks of folders and a converter this project
// does not have: its language files come from tools/locwrite).
[[noreturn]] void StopOnStaleData(const TranslationMap& map, int key) {
  const LocalizationManager& manager = LocalizationManager::Instance();
  char mapFile[TranslationMap::kMaxFileNameLength + 1];
  MapFileName(map, manager.GetLanguage(), mapFile);
  const std::string languageFile = manager.GetLanguageFile();
  StopNote note(StopNote::OwnLine{},
                "ERROR: key %d has no text: the key table <%s> (%d keys) and the language file <%s> (%d bytes "
                "read) do not agree; one is cut short, damaged or older than the other: write both again with "
                "tools/locwrite (the build's sample_data target runs it)",
                key, mapFile, map.GetCount(), languageFile.c_str(), manager.GetLoadedSize());
  VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: %s]", __FILE__, __LINE__,
                    TranslationMap::kStaleDataMessage);
}

} // namespace

void TranslationMap::Describe() {
  asset::AssetClass* clazz = GetClassStatic();
  clazz->RegisterTypeName("translations");
  clazz->RegisterTypeName("CTranslationMap");
  clazz->AddLoader(&gTranslationMapLoader);
}

uint32_t TranslationMap::GetOffset(int key) const {
  VIX_ASSERT(key >= 0 && key < miCount && mpOffsets != nullptr);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(mpOffsets) + size_t(key) * 4;
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

const char* TranslationMap::Lookup(int key) const {
  if (key >= miCount)
    StopOnStaleData(*this, key);
  VIX_ASSERT(key != kInvalidTranslationKey);
  VIX_ASSERT_MSG(key >= 0 && mpOffsets != nullptr, kStaleDataMessage);
  const char* text = LocalizationManager::Instance().TextAt(GetOffset(key));
  if (text == nullptr)
    StopOnStaleData(*this, key);
  return text;
}

void TranslationMap::LoadTable(const PieceString& code) {
  char fileName[kMaxFileNameLength + 1];
  // A map name with a part too long for a path names no file.
  if (!MapFileName(*this, code, fileName)) {
    vixprintf("ERROR: the key table <%.48s...> can not be a path\n", fileName);
    return;
  }
  CFile file(fileName, EFM_READ);
  if (!file.IsOpen())
    return;
  int length = 0;
  const EFileErrCode result = file.GetLength(length);
  VIX_ASSERT(EFEC_FILE_OK == result);

  // The table is sized by the first file read after (re)loading; later files
  // are read into it up to its size, so a longer one is cut to the table.
  if (mpOffsets == nullptr) {
    miTableSize = std::max(length, 0);
    if (miTableSize > 0)
      mpOffsets = new (MemNewArray) uint32_t[(size_t(miTableSize) + 3) / 4];
  }
  int toRead = std::clamp(length, 0, miTableSize);
  if (toRead < length)
    vixprintf("WARNING: the map file <%s> holds %d bytes; only the first %d are read\n", fileName, length,
              toRead);
  if (toRead > 0 && file.Read(mpOffsets, toRead) != EFEC_FILE_OK) {
    vixprintf("ERROR: could not read the map file <%s>\n", fileName);
    toRead = 0;
  }
  miCount = toRead / 4;
}

void TranslationMap::OnProviderStarted() { LoadTable(LocalizationManager::Instance().GetLanguage()); }

bool TranslationMapLoader::CheckAsset(const PieceString&) { return true; }

bool TranslationMapLoader::ResolveAndLoad(asset::Asset* asset) {
  TranslationMap* map = rtti::downcast<TranslationMap*>(asset);
  map->SetProvider(&LocalizationManager::Instance().GetProvider());
  return true;
}

void TranslationMapLoader::DestroyAsset(asset::Asset* asset) {
  TranslationMap* map = rtti::downcast<TranslationMap*>(asset);
  map->SetProvider(nullptr);
  map->ForgetTable();
}

} // namespace vix
