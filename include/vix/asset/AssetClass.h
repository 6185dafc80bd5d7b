// The class object of every asset class: the asset class's loaders, its
// namer, its asset set, and the declaration of assets by name.
//
// An asset class listens to the memory managers: pushing an asset context
// opens a level of its asset set, popping it closes that level.
//
// A class may hand its work to a platform implementation (a class that
// implements it); every operation follows that link to the end of the chain
// and works there.
#pragma once

#include "vix/asset/AssetCategory.h"
#include "vix/asset/AssetLoader.h"
#include "vix/asset/AssetSet.h"
#include "vix/kernel/ring.h"
#include "vix/mem/memmanager.h"
#include "vix/object/ObjectClass.h"

namespace vix::asset {

class Asset;

class AssetClass : public object::ObjectClass, public CMemoryManager::Notification {
public:
  // No namer, no loaders, no implementation links, an empty asset set;
  // registers the class with the memory managers' notifications.
  AssetClass(rtti::Class* parent, ClassInitializer initializer);

  // The category named "AssetClass", the class of every asset class.
  static AssetCategory* GetClassStatic();
  rtti::Class* GetClass() const override;

  // Appends a loader to the ring (usually from the class's Describe).
  void AddLoader(AssetLoader* loader);
  void SetAssetNamer(AssetNamer* namer) { mNamer = namer; }
  AssetNamer* GetAssetNamer() const { return mNamer; }

  // Enters this class under the type name in the asset category's table.
  void RegisterTypeName(const PieceString& name);

  // Makes the class the platform implementation of this one, both ways.
  // Setting either link twice stops the program.
  void SetPlatformImplementation(AssetClass* implementation);
  AssetClass* GetPlatformImplementation() const { return mPlatformImplementation; }
  AssetClass* GetGenericImplementation() const { return mGenericImplementation; }

  // The asset set of the class at the end of the platform-implementation chain.
  AssetSet& GetAssetSet();

  // Name rewriting with the class's namer (else the generic implementation's,
  // else the nearest asset-class ancestor's); the name itself when no namer
  // rewrites it. False, with an "ERROR: " line, when the name cannot be
  // named within the 127 characters of an asset name: such a name has no
  // asset.
  bool TranslateName(WritableString& output, const PieceString& name);
  // Can the class make assets (has the class at the end of the
  // platform-implementation chain a factory)?
  bool MakesAssets();

  // The first loader in ring order that accepts the (rewritten) name, or null.
  AssetLoader* FindLoader(const PieceString& name);
  // A new asset named with the pooled, rewritten name; null when the name
  // cannot be rewritten. A class that cannot make instances makes a virtual
  // asset, which stops the program.
  Asset* CreateAsset(const PieceString& name);
  // The declared asset of the (rewritten) name, or null. A name that was
  // never pooled, or cannot be rewritten, finds nothing.
  Asset* FindAsset(const PieceString& name);
  // The declared asset of that name, or a new one entered in the top level
  // with the first loader that accepts the name; null for an empty name or
  // one that cannot be rewritten. Nothing is loaded.
  Asset* DeclareAsset(const PieceString& name);

  // Memory-manager notifications: push and pop open and close a level (only
  // on a class that is its own platform implementation); dump lists the
  // levels (only on a class that is its own generic implementation).
  void PushAssets() override;
  void PopAssets() override;
  void Dump() override;

private:
  AssetClass* Final();
  AssetNamer* EffectiveNamer() const;

  AssetNamer* mNamer;
  AssetClass* mPlatformImplementation;
  AssetClass* mGenericImplementation;
  util::Ring<AssetLoader> mLoaders;
  AssetSet mAssetSet;
};

} // namespace vix::asset
