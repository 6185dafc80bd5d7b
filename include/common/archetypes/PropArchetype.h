// The archetype of props. Its class tells props from other entities: the
// world camera files the collision primitives of props apart from the
// others (an entity placed through a reference archetype counts by the
// archetype it refers to). Composition and start add nothing yet.
#pragma once

#include "pkg/ent/archetype.h"

namespace tolv {

class PropArchetype : public vix::rtti::RTTI<PropArchetype, vix::ent::Archetype> {
public:
  void DoCompose() override {}
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

// True when the archetype is exactly a prop archetype, looking through a
// reference archetype to the one it refers to; false for null.
bool IsPropArchetype(const vix::ent::Archetype* archetype);

} // namespace tolv
