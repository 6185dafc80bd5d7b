// The player-follow vishack pair: the display point of a warping character.
#include "common/components/control/PlayerFollowVishack.h"

#include "common/components/control/SimpleMovable.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"

#include <cmath>

namespace tolv::ent {

void PlayerFollowVishackComponentData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "vishack");
}

vix::ent::ComponentInst* PlayerFollowVishackComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new PlayerFollowVishackComponentInst(this, entity);
}

PlayerFollowVishackComponentInst::PlayerFollowVishackComponentInst(const PlayerFollowVishackComponentData* d,
                                                                   vix::ent::Entity* entity)
    : RTTIType(d, entity), data(d) {}

// A glide still under way before the start is dropped.
void PlayerFollowVishackComponentInst::DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) {
  mbWarping = false;
}

void PlayerFollowVishackComponentInst::DoUpdate(vix::ent::SceneInst* scene) { Update(scene->mfDeltaTime); }

// While a warp is on, shows the entity at mDisplayPoint and moves that point towards the movable's
// position at kGlideSpeed. The movable's own position is only read.
void PlayerFollowVishackComponentInst::Update(float dt) {
  if (!mbWarping)
    return;
  vix::ent::Entity* entity = GetEntity();
  const SimpleMovableInst* movable = entity != nullptr ? entity->GetTypedComponent<SimpleMovableInst>() : nullptr;
  if (movable == nullptr) {
    // Without a movable there is no target, so the warp ends rather than being retried every
    // update.
    mbWarping = false;
    return;
  }
  // Written before the point moves, so the entity shows the place reached by the previous update.
  entity->GetDagNode().GetTransformNode().GetTransform()->SetPosition(mDisplayPoint);
  const vix::TVector3<float> d = movable->GetPosition() - mDisplayPoint;
  const float step = kGlideSpeed * dt;
  const float remaining = d.MagSquared();
  // Squares are compared, so the root is taken only when a full step still fits, and never of
  // zero. With a step of 2, a distance of 10 shrinks to 8; at 2 or less the warp ends.
  if (remaining > step * step)
    mDisplayPoint += d * (1.0f / std::sqrt(remaining)) * step;
  else
    mbWarping = false;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::PlayerFollowVishackComponentData, "PlayerFollowVishackComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::PlayerFollowVishackComponentInst, "PlayerFollowVishackComponentInst");
