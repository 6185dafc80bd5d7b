// The cinematic camera: paths built point by point, moves along them, shake
// and the relative entity.
#include "common/components/camera/CineCamera.h"

#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/DataFault.h"
#include "common/components/control/SimpleMovable.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/random.h"
#include "vix/reflect/ObjectFunctor.h"

#include <algorithm>
#include <cmath>

namespace tolv::ent {

using Vec3 = vix::TVector3<float>;

namespace {
constexpr float kPi = 3.14159265358979f;

// A zero up vector gives the camera no orientation, so it is replaced by +Y. Only an exact zero is
// caught, and other vectors pass through without being normalised.
Vec3 CheckedUp(const Vec3& up) {
  if (up.x == 0.0f && up.y == 0.0f && up.z == 0.0f)
    return Vec3(0.0f, 1.0f, 0.0f);
  return up;
}

Vec3 SplineAt(const vix::TSpline<Vec3>& spline, float parameter) {
  Vec3 position, tangent;
  spline.Interpolate(parameter, position, tangent);
  return position;
}

// The character's position and, when it has one, its "body" capsule.
Vec3 CharacterBase(const vix::ent::Entity* character, const Capsule*& capsule) {
  capsule = nullptr;
  if (character == nullptr)
    return Vec3(0.0f, 0.0f, 0.0f);
  // A SimpleMovableInst's own position is preferred over the entity's when the character has that
  // component.
  const auto* movable = character->GetTypedComponent<SimpleMovableInst>();
  const Vec3 position = movable != nullptr ? movable->GetPosition() : character->GetPosition();
  if (const auto* collision = character->GetTypedComponent<DynamicCollisionInst>()) {
    // The capsule stays null when there is no "body" entry or the entry is not a Capsule.
    // BodyPoint and FacePoint then fall back to the bare position.
    if (const CollisionPrimitiveEntry* entry = collision->FindPrimitive(CineCameraMovableData::BodyName()))
      capsule = static_cast<const Capsule*>(Capsule::GetClassStatic()->Cast(entry->primitive));
  }
  return position;
}
} // namespace

vix::PoolString CineCameraMovableData::BodyName() {
  // Not kept in a static: the name a level interns goes with the level.
  return vix::AddPooledLiteral("body");
}

void CineCameraMovableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "camera");
  // The result is dropped; the call is made to put the name in the pool when the class is
  // described.
  BodyName();
}

vix::ent::ComponentInst* CineCameraMovableData::CreateComponent(vix::ent::Entity* entity) const {
  return new CineCameraMovableInst(this, entity);
}

void CineCameraMovableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  using Self = CineCameraMovableInst;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("StartSyncedCameraPath", MakeObjectFunctor(&Self::StartSyncedCameraPath));
  d.AddFunctor("SetFromBody", MakeObjectFunctor(&Self::SetFromBody));
  d.AddFunctor("SetToBody", MakeObjectFunctor(&Self::SetToBody));
  d.AddFunctor("SetFromFace", MakeObjectFunctor(&Self::SetFromFace));
  d.AddFunctor("SetToFace", MakeObjectFunctor(&Self::SetToFace));
  d.AddFunctor("SetFrom", MakeObjectFunctor(&Self::SetFrom));
  d.AddFunctor("SetTo", MakeObjectFunctor(&Self::SetTo));
  d.AddFunctor("SetFromLocator", MakeObjectFunctor(&Self::SetFromLocator));
  d.AddFunctor("SetToLocator", MakeObjectFunctor(&Self::SetToLocator));
  d.AddFunctor("SetFromToTime", MakeObjectFunctor(&Self::SetFromToTime));
  d.AddFunctor("SetEntityRelative", MakeObjectFunctor(&Self::SetEntityRelative));
  d.AddFunctor("Cut", MakeObjectFunctor(&Self::Cut));
  d.AddFunctor("StartTimedCameraShake", MakeObjectFunctor(&Self::StartTimedCameraShake));
  d.AddFunctor("StartCameraShake", MakeObjectFunctor(&Self::StartCameraShake));
  d.AddFunctor("StopCameraShake", MakeObjectFunctor(&Self::StopCameraShake));
}

CineCameraMovableInst::CineCameraMovableInst(const CineCameraMovableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), data(data) {
  mEyePoints.reserve(16);
  mTargetPoints.reserve(16);
  mUpPoints.reserve(16);
}

void CineCameraMovableInst::ClearSplines() {
  mEyePath.Clear();
  mTargetPath.Clear();
  mUpPath.Clear();
}

// Drops the path, its times, the synced mode and the relative entity, but leaves the current pose,
// the shake and mbPlaying as they are. SetFrom calls this, so a relative entity has to be set
// after SetFrom to take effect.
void CineCameraMovableInst::Reset() {
  mfTimeLeft = 0.0f;
  mfPathLength = 0.0f;
  mEyePoints.clear();
  mTargetPoints.clear();
  mUpPoints.clear();
  mSegmentLengths.clear();
  mPointTimes.clear();
  ClearSplines();
  mpRelativeEntity = nullptr;
  miSynced = 0;
}

// Paths ---------------------------------------------------------------------

void CineCameraMovableInst::AppendPoint(const Vec3& eye, const Vec3& target, const Vec3& up) {
  // The three lists grow together, so one index names the same path point in each of them.
  // BuildSplines relies on this when it uses the eye count for all three.
  mEyePoints.push_back(eye);
  mTargetPoints.push_back(target);
  mUpPoints.push_back(up);
}

void CineCameraMovableInst::StartFromCurrent() {
  mFromEye = mCurEye;
  mFromTarget = mCurTarget;
  mFromUp = mCurUp;
}

// Begins a new path. Reset has to come first, because it would otherwise clear the point appended
// here.
void CineCameraMovableInst::SetFrom(Vec3 eye, Vec3 target, Vec3 up) {
  Reset();
  mFromEye = eye;
  mFromTarget = target;
  mFromUp = CheckedUp(up);
  AppendPoint(mFromEye, mFromTarget, mFromUp);
}

void CineCameraMovableInst::SetTo(Vec3 eye, Vec3 target, Vec3 up) {
  // Only reached while a move is running, since SetFrom leaves the time left at 0. With the
  // splines emptied, DoUpdate takes the two-point route.
  if (mfTimeLeft >= kMinTime) {
    StartFromCurrent();
    ClearSplines();
  }
  mToEye = eye;
  mToTarget = target;
  mToUp = CheckedUp(up);
  AppendPoint(mToEye, mToTarget, mToUp);
}

Vec3 CineCameraMovableInst::BodyPoint(const vix::ent::Entity* character) {
  const Capsule* capsule;
  const Vec3 position = CharacterBase(character, capsule);
  if (capsule == nullptr)
    return position;
  // Aims at the middle of the body: half of height plus radius above the capsule's offset. A
  // height of 100 and a radius of 20 give 60. The offset is added in world axes, without the
  // character's rotation.
  return position + capsule->mOffset + Vec3(0.0f, (capsule->mfHeight + capsule->mfRadius) * 0.5f, 0.0f);
}

Vec3 CineCameraMovableInst::FacePoint(const vix::ent::Entity* character) {
  const Capsule* capsule;
  const Vec3 position = CharacterBase(character, capsule);
  if (capsule == nullptr)
    return position;
  // Aims higher than BodyPoint, at the full capsule height: 100 above the offset for a height of
  // 100.
  return position + capsule->mOffset + Vec3(0.0f, capsule->mfHeight, 0.0f);
}

void CineCameraMovableInst::SetFromBody(Vec3 eye, vix::ent::Entity* character, Vec3 up) {
  SetFrom(eye, BodyPoint(character), up);
}
void CineCameraMovableInst::SetToBody(Vec3 eye, vix::ent::Entity* character, Vec3 up) {
  SetTo(eye, BodyPoint(character), up);
}
void CineCameraMovableInst::SetFromFace(Vec3 eye, vix::ent::Entity* character, Vec3 up) {
  SetFrom(eye, FacePoint(character), up);
}
void CineCameraMovableInst::SetToFace(Vec3 eye, vix::ent::Entity* character, Vec3 up) {
  SetTo(eye, FacePoint(character), up);
}

// On false the three outputs are untouched, so callers must not use them. The pose is read from
// the node of the entity's data, not from GetPosition.
bool CineCameraMovableInst::LocatorPose(const vix::ent::Entity* locator, Vec3& eye, Vec3& target, Vec3& up) {
  if (locator == nullptr || locator->GetEntData() == nullptr)
    return false;
  vix::TMatrix4<float> world;
  locator->GetEntData()->GetDagNode().GetTransformNode().GetMatrix(world);
  eye = world.GetTranslation();
  // The locator looks along its Z axis. The reach only sets how far away the look-at point lies on
  // that line.
  target = eye + world.GetZNormal() * kLocatorReach;
  up = world.GetYNormal();
  return true;
}

void CineCameraMovableInst::SetFromLocator(vix::ent::Entity* locator, float time) {
  Vec3 eye, target, up;
  if (!LocatorPose(locator, eye, target, up))
    return;
  SetFrom(eye, target, up);
  // The time goes in after SetFrom, whose Reset empties the time list. A locator without a pose
  // adds neither a point nor a time, which keeps the two lists in step.
  mPointTimes.push_back(time);
}

void CineCameraMovableInst::SetToLocator(vix::ent::Entity* locator, float time) {
  Vec3 eye, target, up;
  if (!LocatorPose(locator, eye, target, up))
    return;
  SetTo(eye, target, up);
  mPointTimes.push_back(time);
}

// A move of no duration, using the same locator for both ends to meet the two-point minimum.
// SetFromToTime writes the pose at once instead of waiting for the next update, and DoUpdate then
// holds it.
void CineCameraMovableInst::Cut(vix::ent::Entity* locator) {
  SetFromLocator(locator, 0.0f);
  SetToLocator(locator, 0.0f);
  SetFromToTime(0.0f);
}

// Moves ---------------------------------------------------------------------

void CineCameraMovableInst::TakeOverCamera() {
  // Both movables write to the same camera component, so the game camera is switched off to keep
  // it from overwriting the cinematic pose.
  if (auto* game = GetEntity()->GetTypedComponent<CameraMovableInst>())
    game->mbEnabled = false;
  mbPlaying = true;
}

void CineCameraMovableInst::BailOut() {
  // The camera is taken over even though nothing can be played, so DoUpdate goes on writing the
  // current pose.
  TakeOverCamera();
  vixprintf("ERRROR ONLY ONE PATH POINT TO LIVE: CHECK ENTITY NAMES AND CINE SCRIPT ERRORS.... bailing out of "
            "cinematic\n");
}

void CineCameraMovableInst::StartSyncedCameraPath(int32_t synced) {
  // Set before the call to SetFromToTime, which reads it to measure segments in seconds instead of
  // distance.
  miSynced = synced;
  if (mPointTimes.size() < 2) {
    BailOut();
    return;
  }
  // The duration spans the first to the last point time: times 2, 5 and 6 give 4 seconds.
  SetFromToTime(mPointTimes[mPointTimes.size() - 1] - mPointTimes[0]);
}

// Needs at least two points. Path point i ends up as control point i + 1, which is why
// AdvanceSpline adds 1 to the segment number.
void CineCameraMovableInst::BuildSplines() {
  const size_t n = mEyePoints.size();
  struct Path {
    vix::TSpline<Vec3>& spline;
    const vix::vector<Vec3>& points;
  };
  for (const Path& path : {Path{mEyePath, mEyePoints}, Path{mTargetPath, mTargetPoints}, Path{mUpPath, mUpPoints}}) {
    const vix::vector<Vec3>& p = path.points;
    // An extra control point mirrors the second point about the first, so the curve has a
    // neighbour beyond its start. On one axis, points 0 and 10 give -10. The end is extended in
    // the same way.
    path.spline.AddPoint(p[0] * 2.0f - p[1]);
    for (size_t i = 0; i < n; i++)
      path.spline.AddPoint(p[i]);
    path.spline.AddPoint(p[n - 1] * 2.0f - p[n - 2]);
  }
}

void CineCameraMovableInst::SetFromToTime(float duration) {
  const size_t n = mEyePoints.size();
  // Fewer than two points (a path already consumed, or locators that were
  // not found), or a synced path short of times, cannot be played.
  if (n < 2 || (miSynced != 0 && mPointTimes.size() < n)) {
    BailOut();
    return;
  }
  TakeOverCamera();
  // This must be tested before mfTimeLeft is overwritten below: a move still running hands over
  // its current pose as the new start.
  if (mfTimeLeft >= kMinTime)
    StartFromCurrent();
  // The current pose becomes the start at once, because a duration too short to play is written
  // from it below.
  mCurEye = mFromEye;
  mCurTarget = mFromTarget;
  mCurUp = mFromUp;
  mfTimeLeft = mfTotalTime = duration;

  if (n >= 3) {
    mfPathLength = 0.0f;
    ClearSplines();
    BuildSplines();
    for (size_t i = 1; i < n; i++) {
      // Segment lengths are seconds for a synced path and distances otherwise. Times 0, 3 and 4
      // give lengths 3 and 1, so over 4 seconds the rate is 1 and each segment lasts exactly its
      // own time.
      const float length = miSynced != 0 ? mPointTimes[i] - mPointTimes[i - 1] : (mEyePoints[i] - mEyePoints[i - 1]).Mag();
      mSegmentLengths.push_back(length);
      mfPathLength += length;
    }
    // The splines now hold the path. Emptying the lists means a second call without new points
    // fails the count check above and bails out.
    mEyePoints.clear();
    mTargetPoints.clear();
    mUpPoints.clear();
  } else {
    mfPathLength = miSynced != 0 ? mPointTimes[1] - mPointTimes[0] : (mEyePoints[1] - mEyePoints[0]).Mag();
  }

  // The rate is path length per second: segments of 30 and 10 over 8 seconds give 5, so the first
  // takes 6 seconds. Below kMinTime the division is avoided and the start pose is shown
  // immediately.
  if (duration >= kMinTime)
    mfRate = mfPathLength / duration;
  else
    WriteCamera(mCurEye, mCurTarget, mCurUp);
  miSegment = 0;
  mfTravelled = 0.0f;
}

// Works out the pose for the length travelled so far. False means the path has run out: the time
// left is zeroed, the current pose stays as last computed, and DoUpdate writes nothing on that
// frame.
bool CineCameraMovableInst::AdvanceSpline(float) {
  const int32_t segments = static_cast<int32_t>(mSegmentLengths.size());
  if (miSegment >= segments) {
    mfTimeLeft = 0.0f;
    return false;
  }
  const float length = mSegmentLengths[static_cast<size_t>(miSegment)];
  // A segment too short to divide by is already behind the camera.
  float fraction = length >= kMinTime ? mfTravelled / length : 1.0f;
  while (fraction >= 1.0f) {
    miSegment++;
    fraction -= 1.0f;
    // mfTravelled counts from the start of the current segment, so the finished length is taken
    // off: 32 travelled in a segment of 30 leaves 2 for the next.
    mfTravelled -= length;
    if (miSegment >= segments) {
      mfTimeLeft = 0.0f;
      return false;
    }
  }
  // Eases in from a standstill on the first segment: a fraction of 0 stays 0, 0.5 becomes about
  // 0.29 and 1 stays 1.
  if (miSegment == 0)
    fraction = 1.0f - std::cos(fraction * kPi * 0.5f);
  // The first and last segments run in a straight line between their end points, while those
  // between follow the spline. Whole-number parameters are used to fetch the end points.
  if (miSegment == 0 || miSegment == segments - 1) {
    const float from = float(miSegment + 1);
    const float to = float(miSegment + 2);
    mFromEye = SplineAt(mEyePath, from);
    mFromTarget = SplineAt(mTargetPath, from);
    mFromUp = SplineAt(mUpPath, from);
    mToEye = SplineAt(mEyePath, to);
    mToTarget = SplineAt(mTargetPath, to);
    mToUp = SplineAt(mUpPath, to);
    const float t = std::clamp(fraction, 0.0f, 1.0f);
    mCurEye = mFromEye + (mToEye - mFromEye) * t;
    mCurTarget = mFromTarget + (mToTarget - mFromTarget) * t;
    mCurUp = mFromUp + (mToUp - mFromUp) * t;
  } else {
    const float parameter = float(miSegment + 1) + fraction;
    mCurEye = SplineAt(mEyePath, parameter);
    mCurTarget = SplineAt(mTargetPath, parameter);
    mCurUp = SplineAt(mUpPath, parameter);
  }
  return true;
}

// Cosine ease from start to end, driven by time alone. With a total of 4, 4 left gives 0, 3 left
// about 0.15, 2 left 0.5 and 0 left exactly 1. DoUpdate calls this only for a move that had time
// left, so the total is not zero.
void CineCameraMovableInst::AdvanceTwoPoint() {
  const float w = (std::cos(kPi * mfTimeLeft / mfTotalTime) + 1.0f) * 0.5f;
  mCurEye = mFromEye + (mToEye - mFromEye) * w;
  mCurTarget = mFromTarget + (mToTarget - mFromTarget) * w;
  mCurUp = mFromUp + (mToUp - mFromUp) * w;
}

// Shake ---------------------------------------------------------------------

void CineCameraMovableInst::StartTimedCameraShake(float amplitude, float duration) {
  mfShakeAmplitude = amplitude;
  mfShakeTime = duration;
}

void CineCameraMovableInst::StartCameraShake(float amplitude) {
  mfShakeAmplitude = amplitude;
  // A negative time marks a shake without end. StepShake tests for it with a margin, below -0.5,
  // and does not count it down.
  mfShakeTime = -1.0f;
}

void CineCameraMovableInst::StopCameraShake() {
  // The offset and goal are kept, so a later shake carries on from where this one stopped.
  mfShakeAmplitude = 0.0f;
  mfShakeTime = 0.0f;
}

Vec3 CineCameraMovableInst::StepShake(float dt) {
  if (!(mfShakeTime > 0.0f || mfShakeTime < -0.5f))
    return Vec3(0.0f, 0.0f, 0.0f);
  // The step divides by dt: a frame without time keeps the offset.
  if (dt > 0.0f) {
    if (mfShakeTime > 0.0f)
      mfShakeTime = std::max(0.0f, mfShakeTime - dt);
    if (mfShakeTimer >= kShakeInterval) {
      mfShakeTimer = 0.0f;
      const float mx = RandomRange(5.0f, 10.0f);
      const float my = RandomRange(5.0f, 10.0f);
      const float mz = RandomRange(5.0f, 10.0f);
      const float bx = float(vix::Rand() % 2);
      const float by = float(vix::Rand() % 2);
      const float bz = float(vix::Rand() % 2);
      mShakeGoal = Vec3(2.0f * bx * mx - 1.0f, 2.0f * by * my - 1.0f, 2.0f * bz * mz - 1.0f);
    }
    // The 0.5 / dt here and the dt below cancel out, so the offset covers half of the remaining
    // way on each frame, whatever its length. From 0 towards 8 it goes to 4, 6 and 7.
    mShakeVelocity = (mShakeGoal - mShakeOffset) * (0.5f / dt);
    mfShakeTimer += dt;
    mShakeOffset = mShakeOffset + mShakeVelocity * dt;
  }
  // The amplitude scales only the returned value, so changing it does not disturb the stored
  // offset.
  return mShakeOffset * mfShakeAmplitude;
}

// The frame -----------------------------------------------------------------

void CineCameraMovableInst::WriteCamera(const Vec3& eye, const Vec3& target, const Vec3& up) {
  auto* camera = GetEntity()->GetTypedComponent<CameraComponentInst>();
  if (camera == nullptr) {
    ReportDataFault("a cinematic camera needs a camera component", GetEntity());
    return;
  }
  camera->SetEye(eye);
  camera->SetLookat(target);
  camera->SetUpVector(up);
}

void CineCameraMovableInst::DoUpdate(vix::ent::SceneInst* scene) {
  if (!mbPlaying)
    return;
  const float dt = scene->mfDeltaTime;
  if (mfTimeLeft > 0.0f) {
    // Time is taken off before the pose is computed, so the last frame of a two-point move sees 0
    // left and lands exactly on the end pose.
    mfTimeLeft = std::max(0.0f, mfTimeLeft - dt);
    mfTravelled += dt * mfRate;
    // Only paths of three or more points fill the splines, so the control point count tells the
    // two kinds of move apart.
    if (mEyePath.NumCVs() > 0) {
      if (!AdvanceSpline(dt))
        return;
    } else {
      AdvanceTwoPoint();
    }
  }
  const Vec3 shake = StepShake(dt);
  // Eye and target move by the same amount, so the shake shifts the view without turning it. The
  // sums go into locals because adding them to the stored pose would pile up from frame to frame.
  Vec3 eye = mCurEye + shake;
  Vec3 target = mCurTarget + shake;
  if (mpRelativeEntity != nullptr) {
    // Only the entity's position is added, so the path follows it without turning with it.
    const Vec3 offset = mpRelativeEntity->GetPosition();
    eye = eye + offset;
    target = target + offset;
  }
  WriteCamera(eye, target, mCurUp);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CineCameraMovableData, "CineCameraMovableData");
VIX_RTTI_IMPLEMENT(tolv::ent::CineCameraMovableInst, "CineCameraMovableInst");
