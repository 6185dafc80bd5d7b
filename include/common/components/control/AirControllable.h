// The air controllable: jumps and the jump animation. A jump is a vertical
// impulse to the simple movable whose take-off speed reaches the configured
// height under gravity; while enabled, once a frame (in the "motion" family)
// it scrubs the playing animations to the fraction of the flight that has
// passed and turns the character toward its motive.
#pragma once

#include "pkg/ent/component.h"
#include "pkg/ent/componentref.h"

namespace tolv::ent {

class GroundControllableInst;
class SimpleAnimatableInst;
class SimpleMovableInst;

class AirControllableData : public vix::rtti::RTTI<AirControllableData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  float GetJumpHeight() const { return mfJumpHeight; }
  void SetJumpHeight(float height) { mfJumpHeight = height; }

private:
  float mfJumpHeight = 400.0f;
};

class AirControllableInst
    : public vix::rtti::RTTI<AirControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  // Twice the simple movable's gravity.
  static constexpr float kTwiceGravity = 1960.0f;
  // The height of a knock-back hop.
  static constexpr float kHopHeight = 100.0f;

  static void Describe();

  AirControllableInst(const AirControllableData* data, vix::ent::Entity* entity);

  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  void DoUpdate(vix::ent::SceneInst* scene) override;
  // Air-control switches, jumps and knock-back hops; always false, so that
  // the entity's other components see them too.
  bool Notify(const vix::event::Event* event) override;

  // The per-frame work of DoUpdate for a time step of dt seconds.
  void Update(float dt);

  bool IsEnabled() const { return mbEnabled; }
  float GetJumpSpeed() const { return mfJumpSpeed; }
  float GetHopSpeed() const { return mfHopSpeed; }

private:
  void ComputeSpeeds();

  const AirControllableData* mpData;
  bool mbEnabled = false;
  float mfJumpSpeed = 0.0f;
  float mfHopSpeed = 0.0f;
  // The jump height was above 0.005 when the speeds were computed.
  bool mbScrub = false;
  // Kept from frame to frame: the entity's movable, animatable and ground
  // controllable.
  vix::ent::EntityComponentRef<SimpleMovableInst> mMovable;
  vix::ent::EntityComponentRef<SimpleAnimatableInst> mAnimatable;
  vix::ent::EntityComponentRef<const GroundControllableInst> mGround;
};

} // namespace tolv::ent
