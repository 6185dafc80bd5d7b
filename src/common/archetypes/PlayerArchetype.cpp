// The player characters' archetype.
#include "common/archetypes/PlayerArchetype.h"

#include "archetype_steps.h"

#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/audio/AudioEffectData.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/AirControllable.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/CineControllable.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/components/control/Spawner.h"
#include "common/components/control/TimerControllable.h"
#include "common/components/control/Variables.h"

#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/modelcomponent.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/PlayerFollowVishack.h"

namespace tolv {

// Tells whether an entity was made from a player archetype, either directly or through a
// reference. A null entity, an entity without an archetype and a reference to nothing all give
// false.
bool IsPlayerEntity(const vix::ent::Entity* entity) {
  if (entity == nullptr)
    return false;
  vix::ent::Archetype* archetype = entity->GetArchetype();
  // The class is checked before the static cast, which does no check of its own. One level of
  // reference is followed: a reference to a PlayerArchetype counts as a player, but a reference to
  // another reference does not, as the result is then still a ReferenceArchetype. Classes derived
  // from PlayerArchetype count too.
  if (archetype != nullptr && archetype->GetClass()->IsSubclassOf(vix::ent::ReferenceArchetype::GetClassStatic()))
    archetype = static_cast<vix::ent::ReferenceArchetype*>(archetype)->GetReferenced();
  return archetype != nullptr && archetype->GetClass()->IsSubclassOf(PlayerArchetype::GetClassStatic());
}

void PlayerArchetype::GetModelAccessor(vix::rtti::ICastable*& out) const { out = mpModel; }

// The archetype itself goes along with the object to the shared conversion, and the result
// replaces the earlier model.
void PlayerArchetype::SetModelAccessor(vix::rtti::ICastable* const& object) { mpModel = archetype::ModelFromObject(object, *this); }

void PlayerArchetype::Describe() { archetype::DescribeModelProperty<PlayerArchetype>(); }

void PlayerArchetype::LinkClass() { (void)GetClassStatic(); }

void PlayerArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const { archetype::LinkCharacter(entity); }

void PlayerArchetype::DoCompose() {
  using namespace ent;
  // This is the actor's set plus InputControllableData, FollowControllableData and
  // PlayerFollowVishackComponentData. The cinematic code looks up several of the matching
  // components on player entities, such as animation, movement, ground control and the state
  // machine, and skips those it does not find. Dropping one here would thus quietly drop its part
  // of entering or leaving a cinematic.
  archetype::ComposeDefaults<SimpleAnimatableData, ChsmControllableData, ScriptControllableData,
                             HealthControllableData, TimerControllableData, InputControllableData, SimpleMovableData,
                             DynamicCollisionData, FollowControllableData, GroundControllableData,
                             AirControllableData, NavigatableData, CineControllableData, SpawnerComponentData,
                             VariablesComponentData, vix::ent::ModelComponentData, AudioEffectComponentData,
                             PlayerFollowVishackComponentData>(GetComponentDataTable(), mpModel);
}

void PlayerArchetype::DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&,
                                    vix::ent::Entity* entity) const {
  archetype::StartStartupScripts(entity);
  // Following is reset after the startup scripts have been started, so follow state they set
  // during that call does not survive. Unlike an actor, a player does not get health refilled
  // here.
  if (auto* follower = entity->GetTypedComponent<ent::FollowControllableInst>())
    follower->Reset();
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::PlayerArchetype, "PlayerArchetype");
