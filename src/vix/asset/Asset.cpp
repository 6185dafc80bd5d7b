/*
 * Answers an asset's type, load and loaded-state queries through its class and its entry in the
 * class's asset set.
 */
#include "vix/asset/Asset.h"

#include "vix/asset/AssetSet.h"

VIX_RTTI_IMPLEMENT(vix::asset::Asset, "Asset2");

namespace vix::asset {

PoolString Asset::GetType() const {
  const AssetClass* clazz = static_cast<const AssetClass*>(GetClass());
  return clazz->GetGenericImplementation()->Name();
}

bool Asset::Load() {
  AssetSetEntry* entry = AssetSetEntry::Find(this);
  if (entry == nullptr)
    return false;
  // Loading at the top level means that popping that level unloads the asset.
  AssetClass* clazz = static_cast<AssetClass*>(GetClass());
  return entry->Load(clazz->GetAssetSet().GetTopLevel());
}

bool Asset::IsLoaded() const {
  const AssetSetEntry* entry = AssetSetEntry::Find(this);
  return entry != nullptr && entry->IsLoaded();
}

} // namespace vix::asset
