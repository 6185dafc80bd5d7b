// The archetype of the player characters. Components tell a player entity
// by its archetype's class; the player's own components are added by the
// archetype's composition.
#pragma once

#include "pkg/ent/archetype.h"

namespace vix::ent {
class Entity;
}

namespace tolv {

class PlayerArchetype : public vix::rtti::RTTI<PlayerArchetype, vix::ent::Archetype> {
public:
  static void Describe() {}

  void DoCompose() override {}
  // The components start with the entity; the archetype adds nothing.
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

// True when the entity's archetype, or the archetype a reference archetype
// stands for, is a player archetype.
bool IsPlayerEntity(const vix::ent::Entity* entity);

} // namespace tolv
