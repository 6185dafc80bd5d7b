// The archetype of the four player characters. Composition adds the
// characters' default components; the link wires scripts, model, animation
// and state machine; the start runs the "startup" scripts and resets the
// follower. Components tell a player entity by its archetype's class.
#pragma once

#include "pkg/ent/archetype.h"

namespace vix::ent {
class Entity;
}
namespace vix::lev2 {
class XgmModel;
}

namespace tolv {

// The name every rocket entity carries: the pool of the game archetype
// "/player/rocket" names its entities after it.
inline constexpr const char kRocketSpawnName[] = "/player/rocket/<spawn>";

class PlayerArchetype : public vix::rtti::RTTI<PlayerArchetype, vix::ent::Archetype> {
public:
  static void Describe();
  // Keeps the class in the program.
  static void LinkClass();

  void DoCompose() override;
  void DoLinkEntity(vix::ent::SceneInst* scene, vix::ent::Entity* entity) const override;
  void DoStartEntity(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& placement,
                     vix::ent::Entity* entity) const override;

  // The model the archetype's entities draw; not owned.
  vix::lev2::XgmModel* GetModel() const { return mpModel; }
  void SetModel(vix::lev2::XgmModel* model) { mpModel = model; }
  // The "Model" accessors: an object that is no model reads as null, with
  // an "ERROR: " line.
  void GetModelAccessor(vix::rtti::ICastable*& out) const;
  void SetModelAccessor(vix::rtti::ICastable* const& object);

private:
  vix::lev2::XgmModel* mpModel = nullptr;
};

// True when the entity's archetype, or the archetype a reference archetype
// stands for, is a player archetype.
bool IsPlayerEntity(const vix::ent::Entity* entity);

} // namespace tolv
