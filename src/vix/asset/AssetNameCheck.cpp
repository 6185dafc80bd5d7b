#include "vix/asset/AssetNameCheck.h"

#include "vix/asset/Asset.h"
#include "vix/kernel/debug.h"

#include <string>

namespace vix::asset {
namespace {

bool AssetNameIsSeparator(char c) { return c == '/' || c == '\\'; }
bool AssetNameIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of a leading URL base ("data://"): letters, digits or '_' and
// then "://"; 0 without one.
size_t AssetNameUrlBaseLength(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (AssetNameIsLetter(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '_'))
    ++i;
  if (i > 0 && text.compare(i, 3, "://") == 0)
    return i + 3;
  return 0;
}

// Why the part after the URL base leaves its folder, or null.
const char* AssetNameFault(const std::string& rest) {
  if (!rest.empty() && AssetNameIsSeparator(rest[0]))
    return "an absolute path";
  if (rest.size() >= 2 && AssetNameIsLetter(rest[0]) && rest[1] == ':')
    return "a drive prefix";
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !AssetNameIsSeparator(rest[end]))
      ++end;
    if (rest.compare(start, end - start, "..") == 0 && end - start == 2)
      return "a \"..\" segment";
    start = end + 1;
  }
  return nullptr;
}

} // namespace

bool CheckAssetName(const PieceString& name, const char* what) {
  const std::string text(name.data() != nullptr ? name.data() : "", name.data() != nullptr ? name.length() : 0);
  // A name given without base gets one in front of its own ("data://" and a
  // prefix that may be a base itself): every leading base is skipped.
  std::string rest = text;
  for (size_t base = AssetNameUrlBaseLength(rest); base != 0; base = AssetNameUrlBaseLength(rest))
    rest.erase(0, base);
  const char* fault = AssetNameFault(rest);
  if (fault == nullptr)
    return true;
  vixprintf("ERROR: %s <%s> refused: the name holds %s\n", what != nullptr ? what : "asset", text.c_str(), fault);
  return false;
}

bool NameCheckedFileAssetLoader::CheckAsset(const PieceString& name) {
  return CheckAssetName(name, mWhat) && FileAssetLoader::CheckAsset(name);
}

bool NameCheckedFileAssetLoader::ResolveAndLoad(Asset* asset) {
  const PoolString& name = asset->GetName();
  if (!CheckAssetName(PieceString(name.IsSet() ? name.c_str() : ""), mWhat))
    return false;
  return FileAssetLoader::ResolveAndLoad(asset);
}

} // namespace vix::asset
