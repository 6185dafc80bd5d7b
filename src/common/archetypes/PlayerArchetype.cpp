#include "common/archetypes/PlayerArchetype.h"

#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/entity.h"

namespace tolv {

bool IsPlayerEntity(const vix::ent::Entity* entity) {
  if (entity == nullptr)
    return false;
  vix::ent::Archetype* archetype = entity->GetArchetype();
  if (archetype != nullptr && archetype->GetClass()->IsSubclassOf(vix::ent::ReferenceArchetype::GetClassStatic()))
    archetype = static_cast<vix::ent::ReferenceArchetype*>(archetype)->GetReferenced();
  return archetype != nullptr && archetype->GetClass()->IsSubclassOf(PlayerArchetype::GetClassStatic());
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::PlayerArchetype, "PlayerArchetype");
