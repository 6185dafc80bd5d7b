// The player-follow vishack: hides the jump of a warped follower. While the
// character is warping it is drawn at a display point that glides from where
// the character was toward where it is now, and only afterwards at its true
// position again. A warping character does not count as an active player.
// Its family, "vishack", runs after the navigatable has written the entity's
// transform and before the cameras read it.
#pragma once

#include "pkg/ent/component.h"
#include "vix/math/vector.h"

namespace tolv::ent {

class PlayerFollowVishackComponentData
    : public vix::rtti::RTTI<PlayerFollowVishackComponentData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class PlayerFollowVishackComponentInst
    : public vix::rtti::RTTI<PlayerFollowVishackComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  // Units per second of the display point's glide.
  static constexpr float kGlideSpeed = 1500.0f;

  static void Describe() {}

  PlayerFollowVishackComponentInst(const PlayerFollowVishackComponentData* data, vix::ent::Entity* entity);

  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  void DoUpdate(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event*) override { return false; }

  // The per-frame work of DoUpdate for a time step of dt seconds.
  void Update(float dt);

  // Starts a warp from the given point (the character's place before it).
  void StartWarp(const vix::TVector3<float>& from) {
    mbWarping = true;
    mDisplayPoint = from;
  }
  bool IsWarping() const { return mbWarping; }
  const vix::TVector3<float>& GetDisplayPoint() const { return mDisplayPoint; }

  const PlayerFollowVishackComponentData* data;
  // The display point overrides the drawn position.
  bool mbWarping = false;
  // Where the character is drawn while warping.
  vix::TVector3<float> mDisplayPoint;
};

} // namespace tolv::ent
