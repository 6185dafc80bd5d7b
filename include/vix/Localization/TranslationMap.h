// Translation maps: per key, the offset of the key's text among the current
// language's texts. A map is an asset ("TranslationMap", type names
// "translations" and "CTranslationMap") that depends on the localisation
// manager: whenever a language is loaded the map reloads its key table from
// "<asset name>.<language code>.map".
#pragma once

#include "vix/asset/Asset.h"
#include "vix/asset/AssetLoader.h"
#include "vix/kernel/ring_dependency.h"
#include "vix/kernel/string_views.h"

#include <cstdint>

namespace vix {

class TranslationMap : public rtti::RTTI<TranslationMap, asset::Asset>,
                       public util::dependency::Dependent {
public:
  // What a key the data does not cover means: the data is older than the program.
  static constexpr const char* kStaleDataMessage =
      "The localization data is not up to date. Try deleting the data\\pc\\menu and data\\ds\\menu "
      "folders and then running convert_assets.bat.";
  // The asset name counts up to this many characters in the map file's name,
  // and the whole file name up to kMaxFileNameLength.
  static constexpr int kMaxNameLength = 128;
  static constexpr int kMaxFileNameLength = 129;

  static void Describe();

  // The current language's text for the key. A key the table does not hold,
  // or whose offset does not start a terminated text of the loaded language,
  // stops the program with kStaleDataMessage; kInvalidTranslationKey stops it
  // with its own check.
  const char* Lookup(int key) const;

  // Number of keys (0 before the first load).
  int GetCount() const { return miCount; }
  bool HasTable() const { return mpOffsets != nullptr; }
  // Bytes the table holds; later tables are read into it up to this size.
  int GetTableSize() const { return miTableSize; }
  // The offset stored for a key below GetCount().
  uint32_t GetOffset(int key) const;

  // Reloads the table for a language: "<name>.<code>.map". A file that does
  // not open leaves the table and count as they are.
  void LoadTable(const PieceString& code);
  // Drops the table (unload); the count stays, but nothing is found until
  // the next load.
  void ForgetTable() { mpOffsets = nullptr; }

protected:
  void OnProviderStarted() override;

private:
  uint32_t* mpOffsets = nullptr;
  int32_t miCount = 0;
  int32_t miTableSize = 0;
};

// The one loader of translation maps: accepts every name; loading links the
// map to the localisation manager (the map loads at once when a language is
// loaded), destroying unlinks it and forgets its table.
class TranslationMapLoader : public asset::AssetLoader {
public:
  bool CheckAsset(const PieceString& name) override;
  bool ResolveAndLoad(asset::Asset* asset) override;
  void DestroyAsset(asset::Asset* asset) override;
};

} // namespace vix
