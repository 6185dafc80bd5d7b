// Requests to an entity's script, sound and spawner components.
#include "common/components/control/HealthLinks.h"

#include "common/components/audio/AudioEffectComponent.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/Spawner.h"
#include "pkg/ent/entity.h"

namespace tolv::ent {

namespace {

// Calls the request on the entity's component of that class; false without
// one.
template <typename Component, typename Request> bool CallOn(vix::ent::Entity* entity, Request request) {
  Component* component = entity != nullptr ? entity->GetTypedComponent<Component>() : nullptr;
  if (component == nullptr)
    return false;
  request(*component);
  return true;
}

} // namespace

bool StartScriptGroup(vix::ent::Entity* entity, const vix::PoolString& group) {
  return CallOn<ScriptControllableInst>(entity, [&](ScriptControllableInst& c) { c.StartScripts(group); });
}

bool PlayEntitySound(vix::ent::Entity* entity, const vix::PoolString& sound) {
  return CallOn<AudioEffectComponentInst>(entity, [&](AudioEffectComponentInst& c) { c.PlaySound(sound); });
}

bool SpawnGroup(vix::ent::Entity* entity, const vix::PoolString& group) {
  return CallOn<SpawnerComponentInst>(entity, [&](SpawnerComponentInst& c) { c.Spawn(group); });
}

} // namespace tolv::ent
