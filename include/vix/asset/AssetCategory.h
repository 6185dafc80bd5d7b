// The category of asset classes: the class object named "AssetClass" (alias
// "OldAssetClass") is an instance of it. It writes a reference to an asset as
// the asset's type and name, and reads one back by declaring that name on the
// asset class of that type, so that every reference to one asset shares it.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/object/ObjectCategory.h"

namespace vix::asset {

class AssetClass;

class AssetCategory : public object::ObjectCategory {
public:
  AssetCategory(rtti::Class* parent, ClassInitializer initializer);

  // Writes the asset's type name, then its name ("none" when unnamed).
  bool SerializeReference(reflect::ISerializer& serializer,
                          const rtti::ICastable* instance) const override;
  // Reads a type name and an asset name; "none" gives a null reference, a type
  // that names no asset class leaves the reference as it was.
  bool DeserializeReference(reflect::IDeserializer& deserializer,
                            rtti::ICastable*& instance) const override;

  // Enters the class under a type name, replacing an earlier entry.
  void RegisterTypeName(const PoolString& name, AssetClass* clazz);
  // The class entered under the type name; null when none.
  AssetClass* FindTypeName(const PieceString& name) const;

private:
  vixlut<PoolString, AssetClass*> mTypeNames;
};

} // namespace vix::asset
