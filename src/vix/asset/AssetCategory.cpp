// References to assets: written as the asset's type and name, read back by
// declaring the name on the asset class of the type.
#include "vix/asset/AssetCategory.h"

#include "vix/asset/Asset.h"
#include "vix/asset/AssetClass.h"
#include "vix/asset/VirtualAsset.h"
#include "vix/kernel/fixed_string.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"

namespace vix::asset {

AssetCategory::AssetCategory(rtti::Class* parent, ClassInitializer initializer)
    : object::ObjectCategory(parent, initializer), mTypeNames() {}

void AssetCategory::RegisterTypeName(const PoolString& name, AssetClass* clazz) {
  auto it = mTypeNames.find(name);
  if (it != mTypeNames.end())
    it->second = clazz;
  else
    mTypeNames.insert(name, clazz);
}

AssetClass* AssetCategory::FindTypeName(const PieceString& name) const {
  PoolString pooled = FindPooledString(name);
  if (!pooled.IsSet())
    return nullptr;
  auto it = mTypeNames.find(pooled);
  return it != mTypeNames.end() ? it->second : nullptr;
}

bool AssetCategory::SerializeReference(reflect::ISerializer& serializer,
                                       const rtti::ICastable* instance) const {
  const Asset* asset = rtti::downcast<const Asset*>(instance);
  if (asset == nullptr)
    return false;
  PoolString type = asset->GetType();
  PoolString name = asset->GetName();
  bool written = serializer.Serialize(PieceString(type.IsSet() ? type.c_str() : ""));
  written = serializer.Serialize(PieceString(name.empty() ? "none" : name.c_str())) && written;
  return written;
}

bool AssetCategory::DeserializeReference(reflect::IDeserializer& deserializer,
                                         rtti::ICastable*& instance) const {
  FixedString<1024> type;
  FixedString<1024> name;
  WritableString typeWriter = type;
  WritableString nameWriter = name;
  bool typeRead = deserializer.Deserialize(typeWriter);
  bool nameRead = deserializer.Deserialize(nameWriter);
  if (!nameRead || !typeRead)
    return false;
  if (name == "none") {
    instance = nullptr;
    return true;
  }
  // The asset class: the class registered under the type name, else the one
  // entered under it in the type-name table.
  const rtti::Class* named = rtti::Class::FindClass(PieceString(type.c_str()));
  const bool namesAsset = named != nullptr && named->IsSubclassOf(Asset::GetClassStatic());
  AssetClass* clazz = nullptr;
  if (namesAsset && named->GetClass()->IsSubclassOf(AssetClass::GetClassStatic()))
    clazz = const_cast<AssetClass*>(static_cast<const AssetClass*>(named));
  if (clazz == nullptr)
    clazz = FindTypeName(PieceString(type.c_str()));
  // An asset type that cannot make assets (no asset class, or one without a
  // factory) would need a virtual asset: data can not ask for one, so the
  // reference is refused and reads as null.
  if ((clazz != nullptr && !clazz->MakesAssets()) || (clazz == nullptr && namesAsset)) {
    VirtualAsset::Refuse(PieceString(type.c_str()));
    instance = nullptr;
    return false;
  }
  if (clazz != nullptr) {
    // Null for a name that cannot be an asset name (said why): refused too.
    instance = clazz->DeclareAsset(PieceString(name.c_str()));
    return instance != nullptr;
  }
  // A type that names no asset class leaves the reference as it was.
  return true;
}

} // namespace vix::asset
