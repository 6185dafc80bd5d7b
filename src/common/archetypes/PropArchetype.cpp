// The prop archetype.
#include "common/archetypes/PropArchetype.h"

#include "pkg/ent/archetypeasset.h"

namespace tolv {

bool IsPropArchetype(const vix::ent::Archetype* archetype) {
  if (const auto* reference = static_cast<const vix::ent::ReferenceArchetype*>(
          vix::ent::ReferenceArchetype::GetClassStatic()->Cast(archetype)))
    archetype = reference->GetReferenced();
  return archetype != nullptr && archetype->GetClass() == PropArchetype::GetClassStatic();
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::PropArchetype, "PropArchetype");
