#include "vix/Localization/TranslationMap.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/asset/AssetClass.h"
#include "vix/file/file.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/mem/vixmem.h"

#include <algorithm>
#include <cstdio>

VIX_RTTI_IMPLEMENT(vix::TranslationMap, "TranslationMap");

namespace vix {

namespace {

TranslationMapLoader gTranslationMapLoader;

int CutLength(const PieceString& text, int limit) { return int(std::min(text.length(), size_t(limit))); }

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
  VIX_ASSERT_MSG(key < miCount, kStaleDataMessage);
  VIX_ASSERT(key != kInvalidTranslationKey);
  VIX_ASSERT_MSG(key >= 0 && mpOffsets != nullptr, kStaleDataMessage);
  const char* text = LocalizationManager::Instance().TextAt(GetOffset(key));
  VIX_ASSERT_MSG(text != nullptr, kStaleDataMessage);
  return text;
}

void TranslationMap::LoadTable(const PieceString& code) {
  const PieceString name(GetName().c_str());
  char fileName[kMaxFileNameLength + 1];
  std::snprintf(fileName, sizeof(fileName), "%.*s.%.*s.map", CutLength(name, kMaxNameLength), name.data(),
                CutLength(code, LocalizationManager::kLanguageCodeLength), code.data());
  // A map name with a part too long for a path names no file.
  if (!file::Path::Fits(fileName)) {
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
