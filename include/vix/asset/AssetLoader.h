// The interfaces an asset class works through: loaders, which decide whether
// they can load an asset of a given name and load and unload it, and namers,
// which rewrite asset names before lookup and loading.
#pragma once

#include "vix/kernel/ring.h"
#include "vix/kernel/string_views.h"

#include <cstdint>

namespace vix::asset {

class Asset;

// A loader of one asset class, kept on the class's ring of loaders in the
// order the loaders were added.
class AssetLoader : public util::RingLink {
public:
  AssetLoader() = default;
  AssetLoader(const AssetLoader&) = delete;
  AssetLoader& operator=(const AssetLoader&) = delete;

  // May this loader load an asset of that name?
  virtual bool CheckAsset(const PieceString& name) = 0;
  // Loads the asset; true on success.
  virtual bool ResolveAndLoad(Asset* asset) = 0;
  // Unloads the asset.
  virtual void DestroyAsset(Asset* asset) = 0;

  virtual ~AssetLoader() = default;
};

// A declaration followed at once by the load of what it declared (see
// LoadAsset): while one is open, a loader may keep what it found for the
// declared name and load from that, instead of looking for the file again.
// Each opening has its own number; openings nest.
class DeclareThenLoad {
public:
  DeclareThenLoad();
  ~DeclareThenLoad();
  DeclareThenLoad(const DeclareThenLoad&) = delete;
  DeclareThenLoad& operator=(const DeclareThenLoad&) = delete;
  // The innermost open one's number; 0 when none is open.
  static uint64_t Current();

private:
  uint64_t mPrevious;
};

// Rewrites asset names. The asset class hands it an output of 127 characters
// (a 128-character buffer); when Translate answers true, the output replaces
// the name.
class AssetNamer {
public:
  static constexpr int kMaxNameLength = 127;

  AssetNamer() = default;
  AssetNamer(const AssetNamer&) = delete;
  AssetNamer& operator=(const AssetNamer&) = delete;
  virtual ~AssetNamer() = default;

  virtual bool Translate(WritableString& output, const PieceString& name) = 0;
  // False for a name the namer would rewrite but cannot fit into the output:
  // Translate then answers false (with an "ERROR: " line) and the asset class
  // refuses the name instead of using it as it stands.
  virtual bool Fits(const PieceString&) const { return true; }
};

} // namespace vix::asset
