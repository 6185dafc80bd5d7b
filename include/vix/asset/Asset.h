// The base of every asset: a named object of an asset class, declared first
// and loaded later through its entry in the class's asset set.
#pragma once

#include "vix/asset/AssetClass.h"
#include "vix/kernel/string_pool.h"
#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

namespace vix::asset {

class Asset : public rtti::RTTI<Asset, Object, rtti::AbstractPolicy, AssetClass> {
public:
  Asset() = default;

  void SetName(const PoolString& name) { mName = name; }
  const PoolString& GetName() const { return mName; }

  // The type written in asset references: the registered name of the asset
  // class's generic implementation.
  virtual PoolString GetType() const;

  // Loads the asset through its entry with the set's current top level as
  // load level; false when the asset has no entry or does not load.
  bool Load();
  // True when the asset has an entry and the entry is loaded.
  bool IsLoaded() const;

private:
  PoolString mName;
};

// Declares the name on T's asset class and answers the asset as a T (a
// checked downcast: an asset of another class stops the program); null for
// an empty name.
template <typename T> T* DeclareAsset(const PieceString& name) {
  return rtti::downcast<T*>(T::GetClassStatic()->DeclareAsset(name));
}

// Declares the name on T's asset class when it is not declared yet, loads the
// asset and answers it as a T; null when it does not load.
template <typename T> T* LoadAsset(const PieceString& name) {
  DeclareThenLoad once;
  T* asset = DeclareAsset<T>(name);
  if (asset == nullptr || !asset->Load())
    return nullptr;
  return asset;
}

} // namespace vix::asset
