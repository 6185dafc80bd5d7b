// The cinematic controllable: lets scripts stage a character. It teleports
// it to a point or to another entity's place and facing, walks or runs it to
// a point and turns it on arrival, moves it along a smooth path through given
// points (once, looping or back and forth), keeps it facing a point, turns it
// at a given rate and dashes it straight ahead. It works only through the
// simple movable (motive, heading, impulses), once a frame in the "control"
// family; the ground controllable animates what follows.
#pragma once

#include "pkg/ent/component.h"
#include "vix/math/spline.h"
#include "vix/math/vector.h"

namespace vix::ent {
class Entity;
}

namespace tolv::ent {

class CineControllableData : public vix::rtti::RTTI<CineControllableData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class CineControllableInst
    : public vix::rtti::RTTI<CineControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using Vec3 = vix::TVector3<float>;
  using Vec4 = vix::TVector4<float>;

  // Speeds, turn rates, lengths and times at or below this count as none.
  static constexpr float kEpsilon = 0.005f;
  // The speed that a negative speed asks for.
  static constexpr float kFastSpeed = 10000.0f;
  // Degrees per second of the arrival turn and of facing the look-at point.
  static constexpr float kTurnRate = 720.0f;
  // The speed a path starts with.
  static constexpr float kPathSpeed = 100.0f;
  // The upward speed a jump adds.
  static constexpr float kJumpSpeed = 100.0f;

  static void Describe();

  CineControllableInst(const CineControllableData* data, vix::ent::Entity* entity);

  void DoUpdate(vix::ent::SceneInst* scene) override;
  // The enable switch (handled); jumps and dashes (reported unhandled, so
  // that the entity's other components see them too).
  bool Notify(const vix::event::Event* event) override;

  // Script functions.
  void WalkTo(Vec3 position);
  void WalkToAndTurn(vix::ent::Entity* entity);
  void RunTo(Vec3 position);
  // A speed of nearly zero teleports to the position; a negative one moves
  // at kFastSpeed.
  void SetTargetPosition(Vec3 position, float speed);
  bool IsAtTargetPosition() const { return mfSpeed < kEpsilon; }
  // A rate of nearly zero turns at once.
  void SetTargetHeading(float heading, float rate);
  bool IsAtTargetHeading() const { return mfTurnRate < kEpsilon; }
  void StartPath();
  void AddPathPoint(Vec3 position);
  // Builds the path through the added points and teleports to the first.
  void EndPath();
  bool IsAtPathEnd() const { return mfPathLength == 0.0f; }
  void SetPathLooping() { mbLooping = true; }
  // A path asked to go back and forth loops.
  void SetPathPingPong() { mbLooping = true; }
  // Faces the point every frame until the cinematic control ends.
  void SetLookAtTarget(Vec3 position);
  bool IsLookAtActive() const { return mbLookAtActive; }
  // Sets the path speed so that the whole path takes t seconds; nothing for
  // t at or below kEpsilon. Returns 0.
  float CalcSpeedtoTarget(float t);
  // Teleports to the entity's position and takes its facing.
  void Position(vix::ent::Entity* entity);

  // For the world controller.
  bool IsDashing() const { return mbDash; }
  // A path, a walk or run, a turn or a look-at point is pending.
  bool IsUnderCinematicControl() const;
  // Ends the path, the walk or run, the turn and the look-at point.
  void EndCinematicControl();

  // The per-frame work of DoUpdate for a time step of dt seconds.
  void Update(float dt);

  bool IsEnabled() const { return mbEnabled; }
  float GetSpeed() const { return mfSpeed; }
  float GetPathLength() const { return mfPathLength; }
  float GetTurnRate() const { return mfTurnRate; }
  float GetTargetHeading() const { return mfTargetHeading; }
  float GetHeadingOnArrival() const { return mfHeadingOnArrival; }
  const Vec3& GetTargetPosition() const { return mTargetPosition; }
  int GetSegment() const { return miSegment; }
  int GetDirection() const { return miDirection; }
  float GetProgress() const { return mfProgress; }
  bool IsLooping() const { return mbLooping; }
  bool IsPingPong() const { return mbPingPong; }
  const vix::vector<Vec4>& GetPathPoints() const { return mPoints; }

private:
  // Walks or runs at the ground controllable's speed, switching it on;
  // teleports without one.
  void MoveTo(const Vec3& position, bool run);
  void UpdatePath(float dt);
  void UpdateWalk(float dt);
  // The entity's facing taken from its transform's z axis, in degrees; false
  // when the axis is (nearly) vertical.
  static bool Facing(const vix::ent::Entity& entity, float& heading);

  [[maybe_unused]] const CineControllableData* mpData;
  vix::TSpline<Vec3> mSpline;
  vix::vector<Vec4> mPoints;
  bool mbEnabled = true;
  bool mbDash = false;
  bool mbLooping = false;
  bool mbPingPong = true;
  int miDirection = 1;
  float mfPathLength = 0.0f;
  float mfProgress = 0.0f;
  int miSegment = 0;
  Vec3 mLookAtPoint;
  Vec3 mTargetPosition;
  float mfSpeed = 0.0f;
  float mfTargetHeading = 0.0f;
  float mfTurnRate = 0.0f;
  bool mbLookAtActive = false;
  float mfHeadingOnArrival = -1.0f;
};

} // namespace tolv::ent
