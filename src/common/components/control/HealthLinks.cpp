// Requests to an entity's script, sound and spawner components.
#include "common/components/control/HealthLinks.h"

#include "common/components/audio/AudioEffectComponent.h"
#include "common/components/control/Spawner.h"
#include "common/events/script_events.h"
#include "pkg/ent/entity.h"

namespace tolv::ent {

namespace {

bool Deliver(vix::ent::Entity* entity, const char* className, const vix::event::Event& request) {
  if (entity == nullptr)
    return false;
  vix::ent::ComponentInst* component = entity->GetComponentByClassName(vix::AddPooledString(className));
  if (component == nullptr)
    return false;
  component->Notify(&request);
  return true;
}

} // namespace

bool StartScriptGroup(vix::ent::Entity* entity, const vix::PoolString& group) {
  return Deliver(entity, "ScriptControllableInst", event::StartScriptsEvent(group));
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
