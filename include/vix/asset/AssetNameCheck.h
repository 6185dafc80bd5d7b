// Asset names often come from data files (object files, model files, font
// pages); a loader must not let such a name reach outside the folder of its
// URL base. A name is refused when, after its URL base ("data://"), it is an
// absolute file-system path (a leading '/' or '\'), starts with a drive
// ("c:"), or holds a ".." segment (between '/' or '\' separators).
#pragma once

#include "vix/asset/FileAsset.h"
#include "vix/kernel/string_views.h"

namespace vix::asset {

// True for a name that stays inside its base folder. A refused name prints
// "ERROR: <what> <name> refused: ..." and answers false; the caller then
// does not load the asset.
bool CheckAssetName(const PieceString& name, const char* what);

// A file loader of assets whose names come from data files: a name that
// CheckAssetName refuses is accepted by no such loader and never loads.
// `what` names the assets in the error line ("texture", "shader", ...).
class NameCheckedFileAssetLoader : public FileAssetLoader {
public:
  explicit NameCheckedFileAssetLoader(const char* what) : mWhat(what) {}

  bool CheckAsset(const PieceString& name) override;
  bool ResolveAndLoad(Asset* asset) override;

private:
  const char* mWhat;
};

} // namespace vix::asset
