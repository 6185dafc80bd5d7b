// The props' archetype.
#include "common/archetypes/PropArchetype.h"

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

bool IsPropArchetype(const vix::ent::Archetype* archetype) {
  // The class cast gives null when the archetype is not a reference, and the archetype is then
  // tested as it is. Otherwise the referenced one takes its place, which may be null.
  if (const auto* reference = static_cast<const vix::ent::ReferenceArchetype*>(
          vix::ent::ReferenceArchetype::GetClassStatic()->Cast(archetype)))
    archetype = reference->GetReferenced();
  // The class must be PropArchetype exactly; a derived class does not count, whereas
  // IsPlayerEntity accepts derived classes.
  return archetype != nullptr && archetype->GetClass() == PropArchetype::GetClassStatic();
}

void PropArchetype::GetModelAccessor(vix::rtti::ICastable*& out) const { out = mpModel; }

// Takes a generic object from the property and stores the model that the shared conversion makes
// of it.
void PropArchetype::SetModelAccessor(vix::rtti::ICastable* const& object) { mpModel = archetype::ModelFromObject(object, *this); }

void PropArchetype::Describe() { archetype::DescribeModelProperty<PropArchetype>(); }

void PropArchetype::LinkClass() { (void)GetClassStatic(); }

void PropArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const { archetype::LinkCharacter(entity); }

void PropArchetype::DoCompose() {
  using namespace ent;
  // A smaller set than the actor's: health, timer, air, ground and cinematic control are left out.
  // Code that visits all entities, such as the return to game play, must therefore check for a
  // missing component before using it. The state machine, scripts and variables are still present,
  // so a prop can be driven by script.
  archetype::ComposeDefaults<SimpleAnimatableData, ScriptControllableData, SimpleMovableData, DynamicCollisionData,
                             NavigatableData, ChsmControllableData, SpawnerComponentData, VariablesComponentData,
                             vix::ent::ModelComponentData, AudioEffectComponentData>(GetComponentDataTable(),
                                                                                     mpModel);
}

void PropArchetype::DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity* entity) const {
  // Starting the scripts is all a prop needs here: it has no health data by default to refill, and
  // the placement passed in is not used.
  archetype::StartStartupScripts(entity);
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::PropArchetype, "PropArchetype");
