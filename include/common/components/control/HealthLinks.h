// What the spawner and the health component ask of an entity's script,
// sound and spawner components: direct calls, skipped when the entity lacks
// the component.
#pragma once

#include "vix/kernel/string_pool.h"

namespace vix::ent {
class Entity;
}

namespace tolv::ent {

// Starts the script group on the entity's script component; false when the
// entity has none.
bool StartScriptGroup(vix::ent::Entity* entity, const vix::PoolString& group);
// Plays the named sound on the entity's audio effect component; false when
// the entity has none.
bool PlayEntitySound(vix::ent::Entity* entity, const vix::PoolString& sound);
// Runs the spawn group on the entity's spawner; false when it has none.
bool SpawnGroup(vix::ent::Entity* entity, const vix::PoolString& group);
// Whether the entity's archetype (or the archetype its reference archetype
// refers to) is exactly the player archetype.
bool IsPlayerByArchetype(const vix::ent::Entity* entity);

} // namespace tolv::ent
