// Drawables: the visible parts of a running entity, queued on the renderer
// each frame by the kinds that derive from this base.
#pragma once

#include "vix/object/Object.h"

namespace vix::lev2 {
class Renderer;
}

namespace vix::ent {

class Entity;

class Drawable : public rtti::RTTI<Drawable, Object, rtti::AbstractPolicy> {
public:
  // A null entity stops the program ("mEntity").
  explicit Drawable(Entity* entity);

  virtual void QueueToRenderer(lev2::Renderer* renderer) = 0;

  Entity* GetEntity() const { return mEntity; }
  Object* GetOwner() const { return mpOwner; }
  void SetOwner(Object* owner) { mpOwner = owner; }

private:
  Object* mpOwner = nullptr;
  Entity* mEntity;
};

} // namespace vix::ent
