// The game's class list: every class a data file may name, touched so that its
// registration is linked in and has run before any file is read.
#include "game/gamemain.h"

#include "common/archetypes/GameArchetypes.h"
#include "common/archetypes/WorldArchetype.h"
#include "common/archetypes/WorldController.h"
#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/audio/AudioEffectComponent.h"
#include "common/components/audio/AudioEffectData.h"
#include "common/components/audio/AudioManager.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/components/control/Spawner.h"
#include "common/components/control/Variables.h"
#include "common/components/particle/ParticleControllable.h"
#include "common/components/particle/ParticleItem.h"
#include "common/components/particle/ParticleModule.h"
#include "common/triggers/world_classes.h"

#include "pkg/chsm/asset.h"
#include "pkg/chsm/policy.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/modelarchetype.h"

namespace tolv {

namespace {

// Each class object's address is stored where the compiler must keep the
// store: a discarded address is dropped by an optimised build, and with it the
// only reference that pulls the class's object file out of a static library
// (a class whose source nothing else names would then be missing by name).
vix::rtti::Class* volatile gTouched;
void Keep(vix::rtti::Class* classObject) { gTouched = classObject; }
template <typename... Classes> void Touch() { (Keep(Classes::GetClassStatic()), ...); }

} // namespace

void ForceLinkGameClasses() {
  vix::chsm::ComponentAsset::ForceLink();
  vix::chsm::Transitions::ForceLink();
  // The game's event and trigger classes, and its archetypes, through the same
  // lists the programs without this start-up use, so that a class added to a
  // list reaches the game too.
  LinkWorldClasses();
  LinkArchetypeClasses();
  Touch<WorldArchetype, vix::ent::ModelArchetype, vix::ent::ReferenceArchetype, vix::ent::ArchetypeAsset>();
  Touch<WorldControllerData, WorldControllerInst, ent::SimpleAnimatableData, ent::SimpleAnimatableInst,
        ent::ChsmControllableData, ent::ChsmControllableInst, ent::ScriptControllableData,
        ent::ScriptControllableInst, ent::InputControllableData, ent::InputControllableInst,
        ent::HealthControllableData, ent::HealthControllableInst, ent::SimpleMovableData, ent::SimpleMovableInst,
        ent::DynamicCollisionData, ent::DynamicCollisionInst, ent::ParticleControllableData,
        ent::ParticleControllableInst, ent::ParticleItem, ent::ModParticleItem, ent::AudioEffectComponentData,
        ent::AudioEffectComponentInst, ent::AudioStreamComponentData, ent::AudioStreamComponentInst,
        ent::AudioManagerComponentData, ent::AudioManagerComponentInst, ent::FollowControllableData,
        ent::FollowControllableInst, ent::SpawnInfo, ent::SpawnerComponentData, ent::SpawnerComponentInst,
        ent::VariablesComponentData, ent::VariablesComponentInst>();
}

} // namespace tolv
