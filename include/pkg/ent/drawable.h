// Drawables: the visible parts of a running entity, queued on the renderer
// each frame by the kinds that derive from this base.
#pragma once

#include "vix/gfx/renderer/renderable.h"
#include "vix/object/Object.h"

#include <cstdint>

namespace vix {
class TransformNode;
}

namespace vix::lev2 {
class Renderer;
class XgmModelInst;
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

  // The transform the entity draws from: its own DAG node's while its scene
  // runs (mode 2), its description's otherwise (and without a scene).
  TransformNode* GetDrawTransform() const;

private:
  Object* mpOwner = nullptr;
  Entity* mEntity;
};

// Queues one model renderable per cluster of every enabled mesh of its model
// instance, with one light mask for the whole call.
class ModelDrawable : public rtti::RTTI<ModelDrawable, Drawable, rtti::AbstractPolicy> {
public:
  // The sphere around the entity that a light must reach to light it.
  static constexpr float kLightRadius = 100.0f;

  using RTTIType::RTTIType;

  void QueueToRenderer(lev2::Renderer* renderer) override;
  // A mesh-enable event switches the named mesh and counts as handled
  // whenever there is a model instance; anything else is not handled.
  bool Notify(const vix::event::Event* event) override;

  // Not owned: the model component instance keeps it.
  void SetModelInst(lev2::XgmModelInst* inst) { mpModelInst = inst; }
  lev2::XgmModelInst* GetModelInst() const { return mpModelInst; }

  // The bits of the renderer's active lights that reach the sphere of
  // kLightRadius around the position; 0 without a light manager.
  static uint32_t SelectLights(const lev2::Renderer* renderer, const TVector3<float>& position);

private:
  lev2::XgmModelInst* mpModelInst = nullptr;
};

// Queues one callback renderable carrying the callback, user data and sort
// key; the renderer calls the callback when it draws it.
class CallbackDrawable : public rtti::RTTI<CallbackDrawable, Drawable, rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;

  void QueueToRenderer(lev2::Renderer* renderer) override;

  void SetUserData(uintptr_t data) { mUserData = data; }
  uintptr_t GetUserData() const { return mUserData; }
  void SetRenderCallback(lev2::CallbackRenderable::RenderCallbackType callback) {
    mRenderCallback = callback;
  }
  lev2::CallbackRenderable::RenderCallbackType GetRenderCallback() const { return mRenderCallback; }
  void SetSortKey(uint32_t key) { muSortKey = key; }
  uint32_t GetSortKey() const { return muSortKey; }

private:
  uintptr_t mUserData = 0;
  lev2::CallbackRenderable::RenderCallbackType mRenderCallback = nullptr;
  uint32_t muSortKey = 0;
};

// Makes the renderable draw with the node's transform as it stands when the
// queue is drawn: the node pointer is kept in the renderer's queue zone, which
// lives as long as the renderable.
void BindRenderableTransform(lev2::Renderer* renderer, lev2::IRenderableDag* renderable,
                             TransformNode* node);
// The slot alone, for several renderables of one node.
TransformNode* const* MakeRenderableTransformSlot(lev2::Renderer* renderer, TransformNode* node);

} // namespace vix::ent
