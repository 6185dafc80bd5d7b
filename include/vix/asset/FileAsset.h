// Loading assets from files: the base of every loader that finds an asset's
// file by trying its extensions in order, and the namer that turns short
// asset names into "data://" names under a folder prefix.
#pragma once

#include "vix/asset/AssetLoader.h"
#include "vix/file/path.h"
#include "vix/kernel/fixed_string.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"

namespace vix::asset {

class FileAssetLoader : public AssetLoader {
public:
  // Appends an extension (with its dot); files are tried in this order.
  void AddExtension(const PoolString& extension);
  const vector<PoolString>& GetExtensions() const { return mExtensions; }

  // True when a file exists for the name with one of the extensions. Inside
  // an open DeclareThenLoad the file found is kept for the load that follows.
  bool CheckAsset(const PieceString& name) override;
  // Finds the asset's file and reads it with LoadAsset; prints the missing
  // asset's "ERROR: " line and fails when no file exists. The load that
  // follows a CheckAsset of the same name in the same open DeclareThenLoad
  // reads the file that CheckAsset found; any other looks again.
  bool ResolveAndLoad(Asset* asset) override;

  // Reads the asset from the file found for it.
  virtual bool LoadAsset(Asset* asset, const file::Path& path) = 0;

  // The first existing file for the name, trying the extensions from
  // firstExtension on: a name holding "data://" is looked for first in its
  // localised form ("loc://" and the name after its first seven characters),
  // then as it stands; a query part after "?" is cut off before any
  // extension is added.
  bool ResolvePath(const PieceString& name, file::Path& result, size_t firstExtension = 0) const;

private:
  bool TryExtensions(const std::string& stem, file::Path& result, size_t firstExtension) const;

  vector<PoolString> mExtensions;
  // What the last CheckAsset inside an open DeclareThenLoad found: that
  // opening's number (0 for nothing kept), the name and its file.
  uint64_t muFoundFor = 0;
  FixedString<AssetNamer::kMaxNameLength + 1> mFoundName;
  file::Path mFoundPath;
};

// Names without a URL base become "data://" + prefix + name; names with one
// stand as they are. A name whose full form is longer than the output's 127
// characters fails the translation with an "ERROR: " line (it is never cut:
// two long names must not become one).
class FileAssetNamer : public AssetNamer {
public:
  explicit FileAssetNamer(const PoolString& prefix) : mPrefix(prefix) {}

  bool Translate(WritableString& output, const PieceString& name) override;
  bool Fits(const PieceString& name) const override;

  const PoolString& GetPrefix() const { return mPrefix; }

private:
  // The length of the name's full form.
  size_t FullLength(const PieceString& name) const;

  PoolString mPrefix;
};

} // namespace vix::asset
