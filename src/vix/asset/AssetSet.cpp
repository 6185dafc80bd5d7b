#include "vix/asset/AssetSet.h"

#include "vix/asset/Asset.h"
#include "vix/asset/AssetClass.h"
#include "vix/asset/AssetLoader.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/mem/memmanager.h"
#include "vix/mem/system_heap.h"
#include "vix/mem/vixmem.h"

#include <algorithm>
#include <functional>
#include <new>
#include <set>
#include <string>

namespace vix::asset {

///////////////////////////////////////////////////////////////////////////////
// Entries

AssetSetEntry::AssetSetEntry(Asset* asset, AssetLoader* loader, AssetSetLevel* declaringLevel)
    : mAsset(asset), mLoader(loader), mLoadProvider(), mDeclaringLevel(declaringLevel),
      mLoadLevel(nullptr) {}

AssetSetEntry::~AssetSetEntry() { Clear(); }

namespace {

const char* gpLoadRequester = nullptr;
uint64_t guDeclareThenLoad = 0;
uint64_t guDeclareThenLoadOpened = 0;

} // namespace

DeclareThenLoad::DeclareThenLoad() : mPrevious(guDeclareThenLoad) { guDeclareThenLoad = ++guDeclareThenLoadOpened; }

DeclareThenLoad::~DeclareThenLoad() { guDeclareThenLoad = mPrevious; }

uint64_t DeclareThenLoad::Current() { return guDeclareThenLoad; }

LoadRequester::LoadRequester(const char* what) : mpPrevious(gpLoadRequester) { gpLoadRequester = what; }

LoadRequester::~LoadRequester() { gpLoadRequester = mpPrevious; }

const char* LoadRequester::Current() { return gpLoadRequester; }

bool FirstReportOf(const char* kind, const char* name) {
  // Program memory: the record outlives every level.
  static auto* sReported = [] {
    SystemHeapScope programMemory;
    return new std::set<std::string, std::less<>, SystemAllocator<std::string>>();
  }();
  SystemHeapScope programMemory;
  const std::string key = std::string(kind != nullptr ? kind : "") + ":" + (name != nullptr ? name : "");
  return sReported->insert(key).second;
}

void ReportMissingAsset(const Asset* asset) {
  const PoolString& name = asset->GetName();
  const PoolString& kind = asset->GetClass()->Name();
  // Once per program for each asset: levels declare and ask again.
  if (!FirstReportOf(kind.IsSet() ? kind.c_str() : "", name.IsSet() ? name.c_str() : ""))
    return;
  const char* requester = LoadRequester::Current();
  vixprintf("ERROR: %s <%s> did not load: no file of that name%s%s\n", kind.IsSet() ? kind.c_str() : "asset",
            name.IsSet() ? name.c_str() : "", requester != nullptr ? "; asked for by " : "",
            requester != nullptr ? requester : "");
}

bool AssetSetEntry::Load(AssetSetLevel* level) {
  if (mLoadLevel != nullptr)
    return true;
  // No loader took the name when it was declared: no file answers to it.
  if (mLoader == nullptr && mAsset != nullptr)
    ReportMissingAsset(mAsset);
  mbLoadFailed = mLoader == nullptr || !mLoader->ResolveAndLoad(mAsset);
  if (mbLoadFailed)
    return false;
  mLoadLevel = level;
  mLoadProvider.StartProviding();
  return true;
}

bool AssetSetEntry::Unload() {
  if (mLoadLevel == nullptr || mLoader == nullptr)
    return false;
  mLoader->DestroyAsset(mAsset);
  mLoadProvider.StopProviding();
  mLoadLevel = nullptr;
  return true;
}

void AssetSetEntry::CheckOnPush() const { VIX_ASSERT(mAsset); }

void AssetSetEntry::OnLevelRetired(AssetSetLevel* level) {
  VIX_ASSERT(mAsset);
  if (mLoadLevel == level) {
    mLoadProvider.StopProviding();
    if (mLoader != nullptr)
      mLoader->DestroyAsset(mAsset);
    mLoadLevel = nullptr;
  }
  if (mDeclaringLevel == level) {
    VIX_ASSERT(false == mLoadProvider.Providing());
    VIX_ASSERT(NULL == mLoadLevel);
    mAsset = nullptr;
    ReleaseProvider();
  }
}

void AssetSetEntry::Clear() {
  mAsset = nullptr;
  ReleaseProvider();
}

void AssetSetEntry::ReleaseProvider() {
  // A fresh provider: the old one stops (its dependants are told) and leaves
  // its dependants' ring.
  mLoadProvider.~Provider();
  new (&mLoadProvider) util::dependency::Provider();
}

AssetSetEntry* AssetSetEntry::Find(const Asset* asset) {
  if (asset == nullptr)
    return nullptr;
  AssetClass* clazz = static_cast<AssetClass*>(asset->GetClass());
  return clazz->GetAssetSet().FindEntry(asset->GetName());
}

///////////////////////////////////////////////////////////////////////////////
// The set

namespace {

// Runs the action on every entry of the top levels (a count of -1: all);
// true when it answered true for at least one. An entry the action declares
// (an asset whose file names another) joins its level as the walk goes on
// and is reached too: the walk goes by position, as the list may move.
template <typename Action> bool AnyOfTopLevels(AssetSetLevel* top, int levels, Action action) {
  bool any = false;
  int count = 0;
  for (AssetSetLevel* level = top; level != nullptr && count != levels; level = level->Below(), ++count)
    for (size_t i = 0; i < level->Entries().size(); ++i)
      if (action(level->Entries()[i]))
        any = true;
  return any;
}

} // namespace

void AssetSet::Register(const PoolString& name, Asset* asset, AssetLoader* loader) {
  if (mpTopLevel == nullptr)
    PushLevel(asset != nullptr ? static_cast<const AssetClass*>(asset->GetClass()) : nullptr);
  AssetSetEntry* entry = FindEntry(name);
  if (entry == nullptr) {
    VIX_ASSERT(asset != NULL);
    entry = new (MemNew) AssetSetEntry(asset, loader, mpTopLevel);
  }
  auto& top = mpTopLevel->Entries();
  if (std::find(top.begin(), top.end(), entry) == top.end())
    top.push_back(entry);
}

AssetSetEntry* AssetSet::FindEntry(const PoolString& name) const {
  // A name is pooled, and so is every entry's: the entry is nearly always
  // the one that holds the very same text, found without reading a text.
  // No two live entries share a text (Register finds a text before it adds
  // an entry), so the first walk answers as the second would; the second,
  // by the texts, finds a name pooled in another pool chain.
  for (AssetSetLevel* level = mpTopLevel; level != nullptr; level = level->Below())
    for (AssetSetEntry* entry : level->Entries())
      if (entry->GetAsset() != nullptr && entry->GetAsset()->GetName().c_str() == name.c_str())
        return entry;
  for (AssetSetLevel* level = mpTopLevel; level != nullptr; level = level->Below())
    for (AssetSetEntry* entry : level->Entries())
      if (entry->GetAsset() != nullptr && entry->GetAsset()->GetName() == name)
        return entry;
  return nullptr;
}

Asset* AssetSet::FindAsset(const PoolString& name) const {
  AssetSetEntry* entry = FindEntry(name);
  return entry != nullptr ? entry->GetAsset() : nullptr;
}

bool AssetSet::Load(int levels) {
  return AnyOfTopLevels(mpTopLevel, levels, [this](AssetSetEntry* entry) {
    return !entry->IsLoaded() && !entry->LoadFailed() && entry->Load(mpTopLevel);
  });
}

bool AssetSet::Unload(int levels) {
  return AnyOfTopLevels(mpTopLevel, levels,
                        [](AssetSetEntry* entry) { return entry->IsLoaded() && entry->Unload(); });
}

void AssetSet::PushLevel(const AssetClass* clazz) {
  MemoryTag tag(clazz != nullptr ? clazz->Name().c_str() : nullptr);
  for (AssetSetLevel* level = mpTopLevel; level != nullptr; level = level->Below())
    for (const AssetSetEntry* entry : level->Entries())
      entry->CheckOnPush();
  mpTopLevel = new (MemNew) AssetSetLevel(mpTopLevel);
}

void AssetSet::PopLevel() {
  VIX_ASSERT(mpTopLevel != nullptr);
  AssetSetLevel* popped = mpTopLevel;
  for (AssetSetLevel* level = mpTopLevel; level != nullptr; level = level->Below())
    for (AssetSetEntry* entry : level->Entries())
      entry->OnLevelRetired(popped);
  mpTopLevel = popped->Below();
  // The record itself goes with its memory context; only its vector's storage
  // is freed here.
  popped->~AssetSetLevel();
}

int AssetSet::GetLevelCount() const {
  int count = 0;
  for (AssetSetLevel* level = mpTopLevel; level != nullptr; level = level->Below())
    ++count;
  return count;
}

void AssetSet::DumpLevels() const {
  int number = 0;
  for (AssetSetLevel* level = mpTopLevel; level != nullptr; level = level->Below(), ++number) {
    vixprintf("Level %d\n", number);
    for (const AssetSetEntry* entry : level->Entries()) {
      const Asset* asset = entry->GetAsset();
      const char* name = asset != nullptr ? asset->GetName().c_str() : nullptr;
      vixprintf("+- %s\n", name != nullptr ? name : "");
    }
  }
}

} // namespace vix::asset
