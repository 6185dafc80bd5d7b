// The loader of texture assets: image files ".dds", ".tga" and ".png" (tried
// in that order), read through the graphics environment's loading target
// under "GfxEnvGlobalMutex" and the memory tag "lev2tex". A name that leaves
// its base folder is refused ("ERROR: " line, no load).
#pragma once

#include "vix/asset/AssetNameCheck.h"
#include "vix/asset/FileAsset.h"

namespace vix::lev2 {

class TexLoader : public asset::NameCheckedFileAssetLoader {
public:
  // The one loader of the texture class.
  static TexLoader& GetRef();

  // The target opens the image itself (a ".tga" beside a ".dds" of the same
  // name wins); a missing file leaves the texture without device record.
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  // Checks the asset is a texture and, when it has a device record, that
  // record, then drops the record: its file bytes and its device texture are
  // released (the texture then binds as none until loaded again).
  void DestroyAsset(asset::Asset* asset) override;

private:
  TexLoader();
};

} // namespace vix::lev2
