// The cinematic camera (family "camera"): moves the camera along scripted
// paths during cut scenes. A script describes a path point by point (eye,
// look-at point and up vector, given directly, taken from locator entities
// or aimed at a character's body or face), then starts the move with a
// duration or with the locators' times; the camera glides from point to
// point with eased starts, optionally offset by a moving entity and shaken.
// While it plays it switches the game camera of its entity off and writes its
// entity's camera component every frame. The world controller resets it when
// a cinematic starts and clears its playing flag when game play resumes.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/spline.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace tolv::ent {

class CineCameraMovableData : public vix::rtti::RTTI<CineCameraMovableData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  // The collision primitive the body and face functions aim at.
  static vix::PoolString BodyName();
};

class CineCameraMovableInst
    : public vix::rtti::RTTI<CineCameraMovableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using Vec3 = vix::TVector3<float>;

  // Shorter durations cut at once; moves with less time left are over.
  static constexpr float kMinTime = 0.005f;
  // A new shake goal is drawn after this long.
  static constexpr float kShakeInterval = 0.025f;
  // How far along the locator's z axis its look-at point lies.
  static constexpr float kLocatorReach = 50000.0f;

  static void Describe();

  CineCameraMovableInst(const CineCameraMovableData* data, vix::ent::Entity* entity);

  void DoUpdate(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event*) override { return false; }

  // The script functions.
  void StartSyncedCameraPath(int32_t synced);
  void SetFromBody(Vec3 eye, vix::ent::Entity* character, Vec3 up);
  void SetToBody(Vec3 eye, vix::ent::Entity* character, Vec3 up);
  void SetFromFace(Vec3 eye, vix::ent::Entity* character, Vec3 up);
  void SetToFace(Vec3 eye, vix::ent::Entity* character, Vec3 up);
  void SetFrom(Vec3 eye, Vec3 target, Vec3 up);
  void SetTo(Vec3 eye, Vec3 target, Vec3 up);
  void SetFromLocator(vix::ent::Entity* locator, float time);
  void SetToLocator(vix::ent::Entity* locator, float time);
  void SetFromToTime(float duration);
  void SetEntityRelative(vix::ent::Entity* entity) { mpRelativeEntity = entity; }
  void Cut(vix::ent::Entity* locator);
  void StartTimedCameraShake(float amplitude, float duration);
  void StartCameraShake(float amplitude);
  void StopCameraShake();

  // Forgets the path being built or run: no time left, no length, no
  // points, times or spline points, no relative entity, not synced.
  void Reset();

  // The character's body and face points: its position raised along its
  // "body" capsule (the position itself without one; the origin for null).
  static Vec3 BodyPoint(const vix::ent::Entity* character);
  static Vec3 FacePoint(const vix::ent::Entity* character);
  // The pose of the locator's scene placement; false for a null locator or
  // one without a placement.
  static bool LocatorPose(const vix::ent::Entity* locator, Vec3& eye, Vec3& target, Vec3& up);

  const CineCameraMovableData* data;
  Vec3 mCurEye;
  Vec3 mCurTarget{0.0f, 0.0f, 1.0f};
  Vec3 mFromEye;
  Vec3 mFromTarget;
  Vec3 mToEye;
  Vec3 mToTarget;
  float mfTotalTime = 0.0f;
  float mfTimeLeft = 0.0f;
  float mfPathLength = 0.0f;
  float mfRate = 0.0f;
  float mfTravelled = 0.0f;
  int32_t miSegment = 0;
  Vec3 mFromUp{0.0f, 1.0f, 0.0f};
  Vec3 mToUp{0.0f, 1.0f, 0.0f};
  Vec3 mCurUp{0.0f, 1.0f, 0.0f};
  vix::ent::Entity* mpRelativeEntity = nullptr;
  vix::TSpline<Vec3> mEyePath;
  vix::TSpline<Vec3> mTargetPath;
  vix::TSpline<Vec3> mUpPath;
  vix::vector<Vec3> mEyePoints;
  vix::vector<Vec3> mTargetPoints;
  vix::vector<Vec3> mUpPoints;
  vix::vector<float> mSegmentLengths;
  vix::vector<float> mPointTimes;
  bool mbPlaying = false;
  int32_t miSynced = 0;
  float mfShakeAmplitude = 1.0f;
  float mfShakeTime = 0.0f;
  Vec3 mShakeGoal;
  Vec3 mShakeOffset;
  Vec3 mShakeVelocity;
  float mfShakeTimer = 0.0f;

private:
  void ClearSplines();
  void BuildSplines();
  // Game camera off, playing, the one-point message: the move does not start.
  void BailOut();
  // One frame along the path; false when the path ended this frame.
  bool AdvanceSpline(float dt);
  void AdvanceTwoPoint();
  // The frame's shake offset, stepping the shake when it runs.
  Vec3 StepShake(float dt);
  void WriteCamera(const Vec3& eye, const Vec3& target, const Vec3& up);
};

} // namespace tolv::ent
