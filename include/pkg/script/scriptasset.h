// A script file's whole text as an asset.
#pragma once

#include "vix/asset/Asset.h"
#include "vix/asset/AssetClass.h"
#include "vix/asset/FileAsset.h"
#include "vix/stream/resizable_string.h"

namespace vix::script {

class ScriptAsset : public rtti::RTTI<ScriptAsset, asset::Asset> {
public:
  static void Describe();

  ResizableString& GetText() { return mText; }
  const ResizableString& GetText() const { return mText; }

private:
  ResizableString mText;
};

// Reads ".qsc" files whole into the asset's text.
class ScriptAssetLoader : public asset::FileAssetLoader {
public:
  ScriptAssetLoader();
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  void DestroyAsset(asset::Asset*) override {}
};

} // namespace vix::script
