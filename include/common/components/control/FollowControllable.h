// The follow controllable: the companion steering of a player character that
// no player controls. Once a frame (in the "control" family) it keeps the
// character inside a distance band around the character it follows, walking
// or running toward it or backing off, sidesteps the other players, warps it
// next to its leader when it has fallen too far behind, and inside the band
// picks an enemy near the leader, charges it, turns to face it and fires the
// state machine's attack trigger at random intervals. It steers only through
// the simple movable's motive and heading.
//
// Distances are measured between body centres: the centre of an entity's
// enabled "body" capsule, whose radius widens the distances it keeps.
#pragma once

#include "pkg/ent/component.h"
#include "vix/math/vector.h"

namespace vix {
class Application;
}

namespace vix::ent {
class Entity;
}

namespace tolv::ent {

class FollowControllableData : public vix::rtti::RTTI<FollowControllableData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  // Farther than this (plus the leader's body radius) the follower is warped.
  float mfWarpRadius = 1000.0f;
  // How far from the leader's body centre a warp puts the follower.
  float mfWarpToRadius = 800.0f;
  // The band's outer edge while engaged; beyond it the follower runs.
  float mfRunTowardRadius = 600.0f;
  // The band's outer edge while not engaged.
  float mfWalkTowardRadius = 400.0f;
  // The band's inner edge while not engaged; also the reach of avoidance.
  float mfWalkAwayRadius = 300.0f;
  // The band's inner edge while engaged; closer than it the follower runs off.
  float mfRunAwayRadius = 150.0f;
  // Reach within which an engaged follower stops and attacks.
  float mfAttackRadius = 400.0f;
  // Widens the ring around the leader where targets are sought.
  float mfAggressiveRadius = 150.0f;
  // Speed added away from each nearby other player.
  float mfAvoidPlayerMotive = 100.0f;
  float mfAttackDelayMinSeconds = 0.2f;
  float mfAttackDelayMaxSeconds = 1.5f;
  // Change of the steering speed per second.
  float mfAcceleration = 1000.0f;
  // Running, the follower runs at least this many times its leader's speed.
  float mfCatchupSpeedMultiplier = 1.25f;
};

class FollowControllableInst
    : public vix::rtti::RTTI<FollowControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using Vec3 = vix::TVector3<float>;

  // Lengths and speeds at or below this count as none.
  static constexpr float kEpsilon = 0.005f;
  // How high above the probe's end a warp puts the follower.
  static constexpr float kWarpLift = 10.0f;
  // Enemies farther above or below the follower than this are never chosen.
  static constexpr float kTargetHeightBand = 100.0f;
  // Turning stops once the follower faces its target within this many degrees.
  static constexpr float kFacingTolerance = 1.0f;

  static void Describe();

  FollowControllableInst(const FollowControllableData* data, vix::ent::Entity* entity);

  void DoUpdate(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event*) override { return false; }

  // The character to follow; null stops following.
  void SetFollowedEntity(vix::ent::Entity* leader) { mpFollowed = leader; }
  vix::ent::Entity* GetFollowedEntity() const { return mpFollowed; }

  // Checks the companions the follower needs (reporting a missing one and
  // going no further), then forgets the leader, the engagement, the attack
  // timer and the steering speed.
  void Reset();
  // Puts the follower about distance units from the target's body centre,
  // on the target's navigation mesh, drawing it gliding there. A null target
  // means the followed entity; without either nothing happens.
  void Warp(float distance, vix::ent::Entity* target);

  // The names the world controller and scripts also use for the two above.
  void WarpTo(float distance, vix::ent::Entity* target) { Warp(distance, target); }
  void ResetFollow() { Reset(); }

  // The per-frame work of DoUpdate for a time step of dt seconds.
  void Update(vix::ent::SceneInst* scene, float dt);

  // The nearest live enemy in the ring around the leader within reach of
  // the follower, or null.
  vix::ent::Entity* FindAttackTarget(vix::ent::SceneInst* scene) const;

  // The centre of the entity's enabled "body" capsule and its radius; the
  // entity's position and 0 without one.
  static Vec3 GetBodyCenter(const vix::ent::Entity* entity, float& radius);

  const FollowControllableData* GetFollowData() const { return mpData; }
  bool IsEngaged() const { return mbEngaged; }
  float GetAttackTimer() const { return mfAttackTimer; }
  float GetSpeed() const { return mfSpeed; }

  // Whether the current application's never-follow option is on; set by the
  // application. Without a query or an application it is off.
  using NeverFollowQuery = bool (*)(const vix::Application& application);
  static void SetNeverFollowQuery(NeverFollowQuery query);

private:
  // Steers toward (sign +1) or away from (sign -1) the aim, walking or
  // running, with the other players avoided; stands where the step is
  // blocked.
  void Move(float aimX, float aimZ, bool run, float sign, float dt);
  // Whether the navigation mesh lets the next frame's step along the motive
  // get nowhere (kEpsilon or less): a border or a wall too high to climb
  // straight ahead, or a corner. Not without a placed navigatable.
  bool IsStepBlocked(const Vec3& motive, float dt) const;
  // Inside the band: choose a target, charge, face and attack it.
  void Engage(vix::ent::SceneInst* scene, float dt);
  // Slows the steering speed toward 0 along the current motive.
  void Decelerate(float dt);

  const FollowControllableData* mpData;
  vix::ent::Entity* mpFollowed = nullptr;
  bool mbEngaged = false;
  float mfAttackTimer = 0.0f;
  float mfSpeed = 0.0f;
};

} // namespace tolv::ent
