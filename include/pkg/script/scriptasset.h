// A script file's whole text as an asset.
#pragma once

#include "vix/asset/Asset.h"
#include "vix/asset/AssetClass.h"
#include "vix/asset/FileAsset.h"
#include "vix/stream/resizable_string.h"

#include <memory>

namespace vix {
class CMemoryManager;
}

namespace vix::script {

struct ScriptFileCache;

class ScriptAsset : public rtti::RTTI<ScriptAsset, asset::Asset> {
public:
  static void Describe();
  // Notes the memory manager current when made.
  ScriptAsset();
  ~ScriptAsset() override;
  ScriptAsset(const ScriptAsset&) = delete;
  ScriptAsset& operator=(const ScriptAsset&) = delete;

  ResizableString& GetText() { return mText; }
  const ResizableString& GetText() const { return mText; }

  // The memory manager current when the asset was made: what is kept with
  // the asset is made only while it is current (see LoadSharedScript).
  CMemoryManager* GetMemory() const { return mpMemory; }
  // What LoadSharedScript keeps of the file, made on first use.
  ScriptFileCache& Cache();

private:
  ResizableString mText;
  CMemoryManager* mpMemory;
  std::unique_ptr<ScriptFileCache> mpCache;
};

// Reads ".qsc" files whole into the asset's text.
class ScriptAssetLoader : public asset::FileAssetLoader {
public:
  ScriptAssetLoader();
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  void DestroyAsset(asset::Asset*) override {}
};

} // namespace vix::script
