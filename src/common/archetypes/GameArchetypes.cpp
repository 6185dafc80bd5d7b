// The archetypes without a model, and the link of the game archetypes.
#include "common/archetypes/GameArchetypes.h"

#include "archetype_steps.h"
#include "common/archetypes/ActorArchetype.h"
#include "common/archetypes/PlayerArchetype.h"
#include "common/archetypes/PropArchetype.h"
#include "common/archetypes/WorldController.h"
#include "common/components/audio/AudioEffectData.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/lighting/Lighting.h"
#include "common/components/particle/ParticleControllable.h"

#include "pkg/ent/entity.h"

namespace tolv {

void FollowCameraArchetype::LinkClass() { (void)GetClassStatic(); }
void FollowCameraArchetype::DoCompose() {
  // The null stands where the archetypes with a model pass mpModel.
  archetype::ComposeDefaults<ent::CameraComponentData>(GetComponentDataTable(), nullptr);
}
// Linking and starting do nothing for a camera entity; its placement is ignored here as well.
void FollowCameraArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity*) const {}
void FollowCameraArchetype::DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&,
                                          vix::ent::Entity*) const {}

void ParticleArchetype::LinkClass() { (void)GetClassStatic(); }
void ParticleArchetype::DoCompose() {
  archetype::ComposeDefaults<ent::ParticleControllableData>(GetComponentDataTable(), nullptr);
}
void ParticleArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity*) const {}
void ParticleArchetype::DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>& placement,
                                      vix::ent::Entity* entity) const {
  // The entity is placed before its particle systems are reset, so that they restart from the new
  // position and not from where the entity stood before. An entity without the particle component
  // is still placed.
  archetype::PlaceEntity(entity, placement);
  if (auto* particles = entity->GetTypedComponent<ent::ParticleControllableInst>())
    particles->ResetSystems();
}

void LightArchetype::LinkClass() { (void)GetClassStatic(); }
void LightArchetype::DoCompose() {
  archetype::ComposeDefaults<ent::LightingComponentData>(GetComponentDataTable(), nullptr);
}
void LightArchetype::DoLinkEntity(vix::ent::SceneInst* scene, vix::ent::Entity* entity) const {
  // A light does its work at link time and needs the scene as well as the entity, which the other
  // archetypes here leave unused. Starting it therefore has nothing left to do.
  archetype::LinkLight(scene, entity);
}
void LightArchetype::DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const {}

void AudioArchetype::LinkClass() { (void)GetClassStatic(); }
void AudioArchetype::DoCompose() {
  archetype::ComposeDefaults<ent::AudioEffectComponentData>(GetComponentDataTable(), nullptr);
}
void AudioArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity*) const {}
void AudioArchetype::DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>& placement,
                                   vix::ent::Entity* entity) const {
  // Placement is the whole start of a sound entity; no sound is started here.
  archetype::PlaceEntity(entity, placement);
}

// Touches the class of each archetype listed, so that the classes exist before anything looks for
// them. The world controller's data and instance classes are asked for directly. A new archetype
// of this group needs its own line here, or its class may not be set up until some other code uses
// it.
void LinkArchetypeClasses() {
  PlayerArchetype::LinkClass();
  PropArchetype::LinkClass();
  ActorArchetype::LinkClass();
  FollowCameraArchetype::LinkClass();
  ParticleArchetype::LinkClass();
  LightArchetype::LinkClass();
  AudioArchetype::LinkClass();
  (void)WorldControllerData::GetClassStatic();
  (void)WorldControllerInst::GetClassStatic();
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::FollowCameraArchetype, "FollowCameraArchetype");
VIX_RTTI_IMPLEMENT(tolv::ParticleArchetype, "ParticleArchetype");
VIX_RTTI_IMPLEMENT(tolv::LightArchetype, "LightArchetype");
VIX_RTTI_IMPLEMENT(tolv::AudioArchetype, "AudioArchetype");
