// The archetype of props. Its class tells props from other entities: the
// world camera files the collision primitives of props apart from the
// others (an entity placed through a reference archetype counts by the
// archetype it refers to). Composition adds the props' default components;
// the start runs the "startup" scripts.
#pragma once

#include "pkg/ent/archetype.h"

namespace vix::lev2 {
class XgmModel;
}

namespace tolv {

class PropArchetype : public vix::rtti::RTTI<PropArchetype, vix::ent::Archetype> {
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

// True when the archetype is exactly a prop archetype, looking through a
// reference archetype to the one it refers to; false for null.
bool IsPropArchetype(const vix::ent::Archetype* archetype);

} // namespace tolv
