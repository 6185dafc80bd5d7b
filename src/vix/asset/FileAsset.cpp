#include "vix/asset/FileAsset.h"

#include "vix/asset/Asset.h"
#include "vix/asset/AssetSet.h"
#include "vix/file/file_env.h"
#include "vix/kernel/debug.h"

#include <cstring>
#include <string>

namespace vix::asset {
namespace {

std::string CutAtQuery(std::string text) {
  size_t query = text.find('?');
  if (query != std::string::npos)
    text.resize(query);
  return text;
}

} // namespace

void FileAssetLoader::AddExtension(const PoolString& extension) { mExtensions.push_back(extension); }

bool FileAssetLoader::TryExtensions(const std::string& stem, file::Path& result,
                                    size_t firstExtension) const {
  // The first extension, in the order added, that gives an existing file wins.
  for (size_t i = firstExtension; i < mExtensions.size(); ++i) {
    const char* extension = mExtensions[i].c_str();
    std::string candidate = stem + (extension != nullptr ? extension : "");
    // A name that does not fit a path names no file.
    if (!file::Path::Fits(candidate.c_str()))
      continue;
    file::Path path(candidate.c_str());
    if (CFileEnv::DoesFileExist(path)) {
      result = path;
      return true;
    }
  }
  return false;
}

bool FileAssetLoader::ResolvePath(const PieceString& name, file::Path& result,
                                  size_t firstExtension) const {
  const std::string text(name.data(), name.length());
  if (text.find("data://") != std::string::npos) {
    std::string localised = CutAtQuery("loc://" + text.substr(7));
    if (TryExtensions(localised, result, firstExtension))
      return true;
  }
  return TryExtensions(CutAtQuery(text), result, firstExtension);
}

bool FileAssetLoader::CheckAsset(const PieceString& name) {
  muFoundFor = 0;
  file::Path found;
  if (!ResolvePath(name, found))
    return false;
  const uint64_t open = DeclareThenLoad::Current();
  if (open != 0 && name.length() < size_t(mFoundName.kmaxlen)) {
    muFoundFor = open;
    mFoundName.set(name.data(), name.length());
    mFoundPath = found;
  }
  return true;
}

bool FileAssetLoader::ResolveAndLoad(Asset* asset) {
  const PoolString& name = asset->GetName();
  // Each scope has its own number, so a path kept in an earlier scope, or for another name, is not
  // reused; clearing the number afterwards makes it good for one load.
  const bool kept = muFoundFor != 0 && muFoundFor == DeclareThenLoad::Current() && name.IsSet() &&
                    mFoundName == name.c_str();
  muFoundFor = 0;
  file::Path path;
  if (kept) {
    path = mFoundPath;
  } else if (!ResolvePath(PieceString(name.c_str()), path)) {
    ReportMissingAsset(asset);
    return false;
  }
  return LoadAsset(asset, path);
}

namespace {

bool HasUrlBase(const PieceString& name) { return name.find(PieceString("://")) != PieceString::npos; }

} // namespace

size_t FileAssetNamer::FullLength(const PieceString& name) const {
  size_t length = name.length();
  // A prefix "ui/" and the name "a" give 7 + 3 + 1 = 11 characters.
  if (!HasUrlBase(name))
    length += std::strlen("data://") + (mPrefix.IsSet() ? std::strlen(mPrefix.c_str()) : 0);
  return length;
}

bool FileAssetNamer::Fits(const PieceString& name) const { return FullLength(name) <= size_t(kMaxNameLength); }

bool FileAssetNamer::Translate(WritableString& output, const PieceString& name) {
  output = PieceString("");
  const size_t length = FullLength(name);
  // Checked before anything is added, so a refused name leaves the output empty, not cut short.
  if (length > size_t(kMaxNameLength) || length > output.capacity()) {
    vixprintf("ERROR: the asset name <%.32s...> is %zu characters long with its prefix <%s>; at most %d fit\n",
              std::string(name.data(), name.length()).c_str(), length,
              mPrefix.IsSet() ? mPrefix.c_str() : "", kMaxNameLength);
    return false;
  }
  if (!HasUrlBase(name)) {
    output += PieceString("data://");
    output += PieceString(mPrefix.c_str());
  }
  output += name;
  return true;
}

} // namespace vix::asset
