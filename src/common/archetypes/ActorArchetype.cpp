// The actors' archetype.
#include "common/archetypes/ActorArchetype.h"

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

namespace tolv {

// The getter and setter pass the model as a generic ICastable, while mpModel keeps its own type;
// ModelFromObject does the conversion on the way in.
void ActorArchetype::GetModelAccessor(vix::rtti::ICastable*& out) const { out = mpModel; }

void ActorArchetype::SetModelAccessor(vix::rtti::ICastable* const& object) { mpModel = archetype::ModelFromObject(object, *this); }

void ActorArchetype::Describe() { archetype::DescribeModelProperty<ActorArchetype>(); }

// Asking for the static class is the whole effect: it makes the class object available even if no
// other code has touched it yet. LinkArchetypeClasses calls this.
void ActorArchetype::LinkClass() { (void)GetClassStatic(); }

void ActorArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const { archetype::LinkCharacter(entity); }

void ActorArchetype::DoCompose() {
  using namespace ent;
  // The actor's set has health, timer, ground, air and cinematic control, which the props' set
  // lacks, but no input or follow data as the players have. The health data listed here is what
  // gives DoStartEntity something to refill. The model goes along as the last argument, so it
  // should be set before composing.
  archetype::ComposeDefaults<SimpleAnimatableData, ChsmControllableData, ScriptControllableData,
                             HealthControllableData, TimerControllableData, SimpleMovableData, DynamicCollisionData,
                             AirControllableData, GroundControllableData, NavigatableData, CineControllableData,
                             SpawnerComponentData, VariablesComponentData, vix::ent::ModelComponentData,
                             AudioEffectComponentData>(GetComponentDataTable(), mpModel);
}

void ActorArchetype::DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&,
                                   vix::ent::Entity* entity) const {
  // Scripts are started before the refill, so a change they make to health during this call is
  // overwritten by it.
  archetype::StartStartupScripts(entity);
  if (auto* health = entity->GetTypedComponent<ent::HealthControllableInst>()) {
    // ChangeHealth takes a difference, so the missing amount is passed: with a maximum of 100 and
    // a health of 40 it adds 60, and at full health it adds 0. The damage mesh is updated
    // afterwards so that it follows the refilled health and not the old one.
    health->ChangeHealth(health->GetMaximum() - health->GetHealth());
    health->UpdateDamageMesh(true);
  }
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::ActorArchetype, "ActorArchetype");
