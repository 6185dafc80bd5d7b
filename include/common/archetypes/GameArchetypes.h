// The game archetypes without a model: the follow camera, particle emitters,
// lights and sound emitters; and the link of all seven game archetype
// classes.
#pragma once

#include "pkg/ent/archetype.h"

namespace tolv {

#define TOLV_PLAIN_ARCHETYPE(Name)                                                                         \
  class Name : public vix::rtti::RTTI<Name, vix::ent::Archetype> {                                         \
  public:                                                                                                  \
    static void Describe() {}                                                                              \
    static void LinkClass();                                                                               \
    void DoCompose() override;                                                                             \
    void DoLinkEntity(vix::ent::SceneInst* scene, vix::ent::Entity* entity) const override;                \
    void DoStartEntity(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& placement,                  \
                       vix::ent::Entity* entity) const override;                                           \
  }

// Camera and camera movable; no link or start step.
TOLV_PLAIN_ARCHETYPE(FollowCameraArchetype);
// Particles; the start places the entity and resets its particle systems.
TOLV_PLAIN_ARCHETYPE(ParticleArchetype);
// A light; the link registers it with the world's lighting manager.
TOLV_PLAIN_ARCHETYPE(LightArchetype);
// Sound effects; the start places the entity.
TOLV_PLAIN_ARCHETYPE(AudioArchetype);

#undef TOLV_PLAIN_ARCHETYPE

// The seven game archetype classes and the world controller's two, kept in
// the program; start-up calls it with the other class links.
void LinkArchetypeClasses();

} // namespace tolv
