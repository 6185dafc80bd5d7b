#include "pkg/ent/drawable.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/debug.h"

namespace vix::ent {

Drawable::Drawable(Entity* entity) : mpOwner(nullptr), mEntity(entity) { VIX_ASSERT(mEntity); }

TransformNode* Drawable::GetDrawTransform() const {
  const SceneInst* scene = mEntity->GetSceneInst();
  if (scene != nullptr && scene->GetMode() == 2)
    return &mEntity->GetDagNode().GetTransformNode();
  // The description is shared, but a renderable only reads the node.
  const EntData* description = mEntity->GetEntData();
  return const_cast<TransformNode*>(&description->GetDagNode().GetTransformNode());
}

void CallbackDrawable::QueueToRenderer(lev2::Renderer* renderer) {
  lev2::CallbackRenderable* renderable = renderer->QueueCallbackRenderable();
  BindRenderableTransform(renderer, renderable, GetDrawTransform());
  renderable->mDrawableData = reinterpret_cast<uintptr_t>(GetOwner());
  renderable->mUserData = mUserData;
  renderable->mRenderCallback = mRenderCallback;
  renderable->mSortKey = muSortKey;
}

void BindRenderableTransform(lev2::Renderer* renderer, lev2::IRenderableDag* renderable,
                             TransformNode* node) {
  void* memory = renderer->GetQueueList().Allocate(sizeof(TransformNode*),
                                                   int32_t(alignof(TransformNode*)));
  TransformNode** slot = new (memory) TransformNode*(node);
  renderable->mpTransformSource = slot;
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::Drawable, "Drawable");
VIX_RTTI_IMPLEMENT(vix::ent::CallbackDrawable, "CallbackDrawable");
