// The archetype of the characters that are not players, enemies among them.
// Composition adds their default components; the start runs the "startup"
// scripts and restores full health.
#pragma once

#include "pkg/ent/archetype.h"

namespace vix::lev2 {
class XgmModel;
}

namespace tolv {

class ActorArchetype : public vix::rtti::RTTI<ActorArchetype, vix::ent::Archetype> {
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

} // namespace tolv
