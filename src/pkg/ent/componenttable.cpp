/*
 * Files component data and instances under their family and finds an instance by its class.
 */
#include "pkg/ent/componenttable.h"

#include "pkg/ent/entity.h"

namespace vix::ent {

void ComponentDataTable::AddComponent(ComponentData* data) {
  VIX_ASSERT(data != nullptr);
  mLut.insert(data->GetFamily(), data);
}

void ComponentTable::AddComponent(ComponentInst* component) {
  VIX_ASSERT(component != nullptr);
  mLut.insert(component->GetFamily(), component);
}

// A derived class matches too, and among several matches the first in table order wins.
ComponentInst* ComponentTable::GetComponentByClass(const rtti::Class* clazz) const {
  for (const auto& item : mLut)
    if (item.second->GetClass()->IsSubclassOf(clazz))
      return item.second;
  return nullptr;
}

// An unset name and a name that no class bears both give null.
ComponentInst* Entity::GetComponentByClassName(PoolString name) const {
  if (!name.IsSet())
    return nullptr;
  rtti::Class* clazz = rtti::Class::FindClass(name);
  if (clazz == nullptr)
    return nullptr;
  return GetComponentByClass(clazz);
}

} // namespace vix::ent
