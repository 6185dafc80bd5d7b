// Steering along a level's navigation mesh (see steering.h).
#include "steering.h"

#include "pkg/ent/entity.h"

namespace playthrough {

const tolv::ent::NavMeshData* Mesh() {
  vix::ent::Entity* world = Find("world");
  const auto* inst = world != nullptr ? world->GetTypedComponent<tolv::ent::NavMeshInst>() : nullptr;
  const tolv::ent::NavMeshData* mesh = inst != nullptr ? inst->GetNavMeshData() : nullptr;
  return mesh != nullptr && mesh->IsLoaded() ? mesh : nullptr;
}

} // namespace playthrough
