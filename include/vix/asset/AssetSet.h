// The per-class set of declared assets, in levels that follow the memory
// manager's asset contexts: pushing an asset context opens a level on every
// asset class, popping it unloads what was loaded at that level and forgets
// what was declared there.
//
// Levels and entries are allocated in the frame zone of the memory context
// current when they are made (vix::MemNew); the set never frees them itself,
// popping that context does.
#pragma once

#include "vix/kernel/ring_dependency.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"

namespace vix::asset {

class Asset;
class AssetClass;
class AssetLoader;
class AssetSetEntry;

// One level: the level below it and the entries listed in it. An entry may be
// listed in several levels (declared in one, declared again in a newer one).
class AssetSetLevel {
public:
  explicit AssetSetLevel(AssetSetLevel* below) : mpBelow(below) {}
  AssetSetLevel(const AssetSetLevel&) = delete;
  AssetSetLevel& operator=(const AssetSetLevel&) = delete;

  AssetSetLevel* Below() const { return mpBelow; }
  vector<AssetSetEntry*>& Entries() { return mEntries; }
  const vector<AssetSetEntry*>& Entries() const { return mEntries; }

private:
  AssetSetLevel* mpBelow;
  vector<AssetSetEntry*> mEntries;
};

// One declared asset: its loader (null when no loader accepted the name), the
// level that declared it and the level that loaded it (null while unloaded).
// Its load provider provides exactly while the asset is loaded, so that
// dependants can follow the asset.
class AssetSetEntry {
public:
  AssetSetEntry(Asset* asset, AssetLoader* loader, AssetSetLevel* declaringLevel);
  ~AssetSetEntry();
  AssetSetEntry(const AssetSetEntry&) = delete;
  AssetSetEntry& operator=(const AssetSetEntry&) = delete;

  // True at once when already loaded; false without a loader or when the
  // loader fails (the entry stays unloaded and may be loaded again later by
  // name; AssetSet::Load passes it by).
  bool Load(AssetSetLevel* level);
  // The last load of the entry failed (and none has succeeded since).
  bool LoadFailed() const { return mbLoadFailed; }
  // False when not loaded or without a loader; otherwise unloads.
  bool Unload();
  bool IsLoaded() const { return mLoadLevel != nullptr; }

  // Checked on every level push: the entry must still have its asset.
  void CheckOnPush() const;
  // A level is being popped: unloads the asset when it was loaded at that
  // level; when it was declared there, forgets the asset.
  void OnLevelRetired(AssetSetLevel* level);
  // Forgets the asset and releases the provider (stopping it and dropping its
  // dependants).
  void Clear();

  Asset* GetAsset() const { return mAsset; }
  AssetLoader* GetLoader() const { return mLoader; }
  AssetSetLevel* GetDeclaringLevel() const { return mDeclaringLevel; }
  AssetSetLevel* GetLoadLevel() const { return mLoadLevel; }
  util::dependency::Provider& GetLoadProvider() { return mLoadProvider; }

  // The entry of an asset in its class's asset set, found by the asset's
  // name; null when the asset is not declared there.
  static AssetSetEntry* Find(const Asset* asset);

private:
  void ReleaseProvider();

  Asset* mAsset;
  AssetLoader* mLoader;
  util::dependency::Provider mLoadProvider;
  AssetSetLevel* mDeclaringLevel;
  AssetSetLevel* mLoadLevel;
  bool mbLoadFailed = false;
};

class AssetSet {
public:
  AssetSet() = default;
  AssetSet(const AssetSet&) = delete;
  AssetSet& operator=(const AssetSet&) = delete;

  // Lists the entry of that name in the top level, making it when no level
  // holds it (then the asset must be given). Without any level, one is
  // pushed first.
  void Register(const PoolString& name, Asset* asset, AssetLoader* loader);
  // The newest entry whose asset has that pooled name; null when none.
  AssetSetEntry* FindEntry(const PoolString& name) const;
  Asset* FindAsset(const PoolString& name) const;

  // Loads the unloaded entries of the top levels (-1: all levels) with the
  // top level as load level; true when at least one was loaded. An entry
  // whose load failed is not tried again here: a caller that loads until
  // nothing more loads (a scene's pending assets) would read a damaged file,
  // and report it, once per round.
  bool Load(int levels = -1);
  // Unloads the loaded entries of the top levels; true when at least one was.
  bool Unload(int levels = -1);

  // Opens a new top level (the class names the memory tag of the push).
  void PushLevel(const AssetClass* clazz);
  // Retires the top level in every entry, then drops it.
  void PopLevel();

  AssetSetLevel* GetTopLevel() const { return mpTopLevel; }
  int GetLevelCount() const;

  // "Level %d" for each level from the top (0), then "+- %s" per entry.
  void DumpLevels() const;

private:
  AssetSetLevel* mpTopLevel = nullptr;
};

// Names what asks for the assets loaded while it lives ("model
// data://models/levels/1_0"), for the "ERROR: " line of a load that fails
// for want of a file. Scopes nest; the innermost names the asker.
class LoadRequester {
public:
  explicit LoadRequester(const char* what);
  ~LoadRequester();
  LoadRequester(const LoadRequester&) = delete;
  LoadRequester& operator=(const LoadRequester&) = delete;
  // The innermost asker, or null.
  static const char* Current();

private:
  const char* mpPrevious;
};

// Prints the line of an asset whose file was not found: its class, its
// name and, when known, what asked for it; once per program for each.
void ReportMissingAsset(const Asset* asset);

// True the first time in the program's run that this kind and name are
// given: a failure that each level meets again is reported once.
bool FirstReportOf(const char* kind, const char* name);

} // namespace vix::asset
