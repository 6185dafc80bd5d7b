/*
 * Turns names into assets that are declared once and then shared. A class may hand its work to a
 * platform class: creating, finding and declaring go to the end of that chain, so both classes
 * answer from the same asset set. A name is first rewritten by the class's namer, and the
 * rewritten text is what gets pooled, looked up and offered to the loaders. Declaring reuses the
 * asset found under the name, or creates one, picks its loader and registers both for a later
 * load.
 */
#include "vix/asset/AssetClass.h"

#include "vix/asset/Asset.h"
#include "vix/asset/AssetCategory.h"
#include "vix/asset/VirtualAsset.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"

#include <string>

namespace vix::asset {
namespace {

// "AssetClass": the class object of AssetClass, a category under "ObjectClass".
AssetCategory gAssetClassClass(object::ObjectClass::GetClassStatic(),
                               [] { AssetClass::GetClassStatic()->SetName("AssetClass"); });

// A 128-character name buffer (127 characters and the terminator).
struct NameBuffer {
  char mText[AssetNamer::kMaxNameLength + 1];
  uint32_t mLength = 0;
  WritableString mWriter{mText, sizeof(mText), &mLength};
};

} // namespace

AssetClass::AssetClass(rtti::Class* parent, ClassInitializer initializer)
    : object::ObjectClass(parent, initializer), CMemoryManager::Notification(), mNamer(nullptr),
      mPlatformImplementation(this), mGenericImplementation(this), mLoaders(), mAssetSet() {
  CMemoryManager::AddNotification(this);
}

AssetCategory* AssetClass::GetClassStatic() { return &gAssetClassClass; }

rtti::Class* AssetClass::GetClass() const { return GetClassStatic(); }

AssetClass* AssetClass::Final() {
  AssetClass* clazz = this;
  // A class without a platform implementation points to itself, which ends the walk.
  while (clazz->mPlatformImplementation != clazz)
    clazz = clazz->mPlatformImplementation;
  return clazz;
}

void AssetClass::AddLoader(AssetLoader* loader) {
  VIX_ASSERT(loader != nullptr);
  mLoaders.push_back(loader);
}

void AssetClass::RegisterTypeName(const PieceString& name) {
  GetClassStatic()->RegisterTypeName(AddPooledString(name), this);
}

void AssetClass::SetPlatformImplementation(AssetClass* implementation) {
  VIX_ASSERT(implementation != nullptr);
  VIX_ASSERT_MSG(mPlatformImplementation == this, "PlatformImplementation already set!");
  VIX_ASSERT_MSG(implementation->mGenericImplementation == implementation,
                 "PlatformImplementation's GenericImplmentation already set!");
  // From here on Final() leads past this class, so loaders and assets already put in its own list
  // and set are no longer looked at.
  mPlatformImplementation = implementation;
  implementation->mGenericImplementation = this;
}

AssetSet& AssetClass::GetAssetSet() { return Final()->mAssetSet; }

// The nearest namer wins: the class's own, then its generic class's, then that of the closest
// ancestor that has one. The walk stops at the first ancestor that is not an asset class, as the
// cast holds only for those.
AssetNamer* AssetClass::EffectiveNamer() const {
  if (mNamer != nullptr)
    return mNamer;
  if (mGenericImplementation != this && mGenericImplementation->mNamer != nullptr)
    return mGenericImplementation->mNamer;
  for (rtti::Class* parent = Parent(); parent != nullptr; parent = parent->Parent()) {
    if (!parent->GetClass()->IsSubclassOf(GetClassStatic()))
      break;
    AssetNamer* namer = static_cast<AssetClass*>(parent)->mNamer;
    if (namer != nullptr)
      return namer;
  }
  return nullptr;
}

bool AssetClass::TranslateName(WritableString& output, const PieceString& name) {
  AssetNamer* namer = Final()->EffectiveNamer();
  if (namer != nullptr && namer->Translate(output, name))
    return true;
  // A namer refuses a name it cannot fit (it says why); no other name stands in.
  if (namer != nullptr && !namer->Fits(name))
    return false;
  // A name that no namer rewrote is kept as it is: 127 characters pass, 128 are refused.
  if (name.length() > size_t(AssetNamer::kMaxNameLength)) {
    vixprintf("ERROR: the asset name <%.32s...> is longer than %d characters\n",
              std::string(name.data(), name.length()).c_str(), AssetNamer::kMaxNameLength);
    return false;
  }
  output = name;
  return true;
}

bool AssetClass::MakesAssets() { return Final()->HasFactory(); }

AssetLoader* AssetClass::FindLoader(const PieceString& name) {
  AssetClass* clazz = Final();
  NameBuffer translated;
  if (!clazz->TranslateName(translated.mWriter, name))
    return nullptr;
  // Loaders are asked in the order they were added, and the first to accept the name gets it.
  for (AssetLoader& loader : clazz->mLoaders)
    if (loader.CheckAsset(translated.mWriter))
      return &loader;
  return nullptr;
}

Asset* AssetClass::CreateAsset(const PieceString& name) {
  AssetClass* clazz = Final();
  NameBuffer translated;
  if (!clazz->TranslateName(translated.mWriter, name))
    return nullptr;
  if (!clazz->HasFactory())
    VirtualAsset::Create(clazz->Name());
  Asset* asset = rtti::downcast<Asset*>(clazz->CreateObject());
  if (asset == nullptr)
    return nullptr;
  asset->SetName(AddPooledString(translated.mWriter));
  return asset;
}

Asset* AssetClass::FindAsset(const PieceString& name) {
  AssetClass* clazz = Final();
  NameBuffer translated;
  if (!clazz->TranslateName(translated.mWriter, name))
    return nullptr;
  // This lookup does not add to the pool: a text that is not pooled cannot name a registered
  // asset.
  PoolString pooled = FindPooledString(translated.mWriter);
  if (!pooled.IsSet())
    return nullptr;
  return clazz->mAssetSet.FindAsset(pooled);
}

Asset* AssetClass::DeclareAsset(const PieceString& name) {
  AssetClass* clazz = Final();
  if (name.length() == 0)
    return nullptr;
  // A name that cannot be rewritten is refused once, here.
  NameBuffer translated;
  if (!clazz->TranslateName(translated.mWriter, name))
    return nullptr;
  if (Asset* existing = clazz->FindAsset(name)) {
    // Registering again lists the existing entry in the current top level as well; the null asset
    // and loader go unused, as the entry is found.
    clazz->mAssetSet.Register(existing->GetName(), nullptr, nullptr);
    return existing;
  }
  Asset* asset = clazz->CreateAsset(name);
  if (asset == nullptr)
    return nullptr;
  AssetLoader* loader = clazz->FindLoader(name);
  // A null loader is registered too: the missing file is reported when the asset is loaded.
  clazz->mAssetSet.Register(asset->GetName(), asset, loader);
  return asset;
}

void AssetClass::PushAssets() {
  // Levels are kept in the set that Final() leads to, so a class with a platform implementation
  // pushes nothing.
  if (mPlatformImplementation == this)
    mAssetSet.PushLevel(this);
}

void AssetClass::PopAssets() {
  if (mPlatformImplementation == this)
    mAssetSet.PopLevel();
}

void AssetClass::Dump() {
  if (mGenericImplementation != this)
    return;
  vixprintf("Asset ------------ %s ------------\n", Name().IsSet() ? Name().c_str() : "");
  Final()->mAssetSet.DumpLevels();
  vixprintf("\n");
}

} // namespace vix::asset
