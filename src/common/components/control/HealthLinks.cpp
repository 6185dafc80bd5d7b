// Requests to an entity's script, sound and spawner components.
#include "common/components/control/HealthLinks.h"

#include "common/components/audio/AudioEffectComponent.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/Spawner.h"
#include "pkg/ent/entity.h"

namespace tolv::ent {

bool StartScriptGroup(vix::ent::Entity* entity, const vix::PoolString& group) {
  ScriptControllableInst* scripts = entity != nullptr ? entity->GetTypedComponent<ScriptControllableInst>() : nullptr;
  if (scripts == nullptr)
    return false;
  scripts->StartScripts(group);
  return true;
}

bool PlayEntitySound(vix::ent::Entity* entity, const vix::PoolString& sound) {
  AudioEffectComponentInst* audio = entity != nullptr ? entity->GetTypedComponent<AudioEffectComponentInst>() : nullptr;
  if (audio == nullptr)
    return false;
  audio->PlaySound(sound);
  return true;
}

bool SpawnGroup(vix::ent::Entity* entity, const vix::PoolString& group) {
  SpawnerComponentInst* spawner = entity != nullptr ? entity->GetTypedComponent<SpawnerComponentInst>() : nullptr;
  if (spawner == nullptr)
    return false;
  spawner->Spawn(group);
  return true;
}

} // namespace tolv::ent
