// The ground controllable: animates a character moving on the ground. Once a
// frame (in the "motion" family) it measures the character's horizontal
// speed, plays "idle", "walk" or "run" on the "lower" and "upper" masks at a
// rate that follows the speed, starts the entity's "idle" scripts when the
// character comes to rest (and stops them when it moves again), and turns the
// heading toward the motive. It also takes knock-backs: the character faces
// the attacker and is pushed away from it.
#pragma once

#include "pkg/ent/component.h"
#include "pkg/ent/componentref.h"
#include "vix/math/vector.h"

namespace tolv {
class WorldControllerInst;
}

namespace tolv::ent {

class SimpleAnimatableInst;
class SimpleMovableInst;

class GroundControllableData : public vix::rtti::RTTI<GroundControllableData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  float GetWalkSpeed() const { return mfWalkSpeed; }
  float GetRunSpeed() const { return mfRunSpeed; }
  float GetHeadingSpeed() const { return mfHeadingSpeed; }
  void SetWalkSpeed(float speed) { mfWalkSpeed = speed; }
  void SetRunSpeed(float speed) { mfRunSpeed = speed; }
  void SetHeadingSpeed(float speed) { mfHeadingSpeed = speed; }

private:
  float mfWalkSpeed = 250.0f;
  float mfRunSpeed = 500.0f;
  float mfHeadingSpeed = 360.0f;
};

class GroundControllableInst
    : public vix::rtti::RTTI<GroundControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  // Horizontal speeds at or below this count as standing still.
  static constexpr float kRestSpeed = 0.1f;
  // A motive whose squared horizontal length is at or below this does not
  // turn the character.
  static constexpr float kTurnThreshold = 0.005f;

  static void Describe();

  GroundControllableInst(const GroundControllableData* data, vix::ent::Entity* entity);

  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  void DoUpdate(vix::ent::SceneInst* scene) override;
  // Ground-control switches and knock-backs; false for every other event.
  bool Notify(const vix::event::Event* event) override;

  // Script functions.
  float GetWalkSpeed() const { return mpData->GetWalkSpeed(); }
  float GetRunSpeed() const { return mpData->GetRunSpeed(); }
  float GetHeadingSpeed() const { return mpData->GetHeadingSpeed(); }
  void Enable() { mbEnabled = true; }
  // Stops the idle scripts when resting, switches the component off and
  // lowers the locomotion animations' priorities to 0 so that others win.
  void Disable();
  bool IsEnabled() const { return mbEnabled; }

  // The per-frame work of DoUpdate for a time step of dt seconds.
  void Update(vix::ent::SceneInst* scene, float dt);
  // Faces the attacker at position, stops and pushes the character away by
  // baseDist + 10 * excessDamage.
  void Knockback(const vix::TVector3<float>& position, float baseDist, float excessDamage);

  bool IsIdle() const { return mbIdle; }
  const GroundControllableData* GetGroundData() const { return mpData; }

private:
  void RunIdleScripts(bool start);

  const GroundControllableData* mpData;
  bool mbEnabled = false;
  bool mbIdle = false;
  // Kept from frame to frame: the world's controller, the entity's movable
  // and animatable.
  vix::ent::SceneComponentRef<const WorldControllerInst> mController;
  vix::ent::EntityComponentRef<SimpleMovableInst> mMovable;
  vix::ent::EntityComponentRef<SimpleAnimatableInst> mAnimatable;
};

} // namespace tolv::ent
