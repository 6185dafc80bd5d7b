// The cinematic controllable pair: teleports, walks and runs to a target,
// paths, dashes and turns.
#include "common/components/control/CineControllable.h"

#include "common/components/collide/Navigatable.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/events/motion_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/reflect.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectFunctor.h"

#include <algorithm>
#include <cmath>

namespace tolv::ent {

namespace {

// Degrees per radian and its inverse. Headings are kept in degrees, while the trigonometric
// functions work in radians.
constexpr float kCineDegrees = 57.29578f;
constexpr float kCineRadians = 0.017453f;

vix::TVector3<float> CineXYZ(const vix::TVector4<float>& v) { return vix::TVector3<float>(v.x, v.y, v.z); }

template <typename EventType> const EventType* CineEventAs(const vix::event::Event* event) {
  return static_cast<const EventType*>(EventType::GetClassStatic()->Cast(event));
}

} // namespace

void CineControllableData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "control"); }

vix::ent::ComponentInst* CineControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new CineControllableInst(this, entity);
}

void CineControllableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  using Self = CineControllableInst;
  auto& d = GetClassStatic()->Description();
  // The strings are the names under which callers look the methods up, so their spelling has to
  // stay, whatever the method is called.
  d.AddFunctor("WalkTo", MakeObjectFunctor(&Self::WalkTo));
  d.AddFunctor("WalkToAndTurn", MakeObjectFunctor(&Self::WalkToAndTurn));
  d.AddFunctor("RunTo", MakeObjectFunctor(&Self::RunTo));
  d.AddFunctor("SetTargetPosition", MakeObjectFunctor(&Self::SetTargetPosition));
  d.AddFunctor("IsAtTargetPosition", MakeObjectFunctor(&Self::IsAtTargetPosition));
  d.AddFunctor("SetTargetHeading", MakeObjectFunctor(&Self::SetTargetHeading));
  d.AddFunctor("IsAtTargetHeading", MakeObjectFunctor(&Self::IsAtTargetHeading));
  d.AddFunctor("StartPath", MakeObjectFunctor(&Self::StartPath));
  d.AddFunctor("AddPathPoint", MakeObjectFunctor(&Self::AddPathPoint));
  d.AddFunctor("EndPath", MakeObjectFunctor(&Self::EndPath));
  d.AddFunctor("IsAtPathEnd", MakeObjectFunctor(&Self::IsAtPathEnd));
  d.AddFunctor("SetPathLooping", MakeObjectFunctor(&Self::SetPathLooping));
  d.AddFunctor("SetPathPingPong", MakeObjectFunctor(&Self::SetPathPingPong));
  d.AddFunctor("SetLookAtTarget", MakeObjectFunctor(&Self::SetLookAtTarget));
  d.AddFunctor("CalcSpeedtoTarget", MakeObjectFunctor(&Self::CalcSpeedtoTarget));
  d.AddFunctor("Position", MakeObjectFunctor(&Self::Position));
}

CineControllableInst::CineControllableInst(const CineControllableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {}

// Flattens the entity's z axis onto the ground and gives its heading in degrees, from -180 to 180.
// When the axis points almost straight up or down there is no heading: the result is false and the
// argument is left untouched.
bool CineControllableInst::Facing(const vix::ent::Entity& entity, float& heading) {
  const vix::ITransform3D* transform = const_cast<vix::ent::Entity&>(entity).GetDagNode().GetTransformNode().GetTransform();
  const Vec3 f = transform->GetMatrix().GetZNormal();
  if (!(f.x * f.x + f.z * f.z > kEpsilon))
    return false;
  heading = std::atan2(f.x, f.z) * kCineDegrees;
  return true;
}

// Without a ground component there is no walk or run speed, so the speed of 0 makes
// SetTargetPosition place the character on the target at once.
void CineControllableInst::MoveTo(const Vec3& position, bool run) {
  auto* ground = GetEntity() != nullptr ? GetEntity()->GetTypedComponent<GroundControllableInst>() : nullptr;
  if (ground == nullptr) {
    SetTargetPosition(position, 0.0f);
    return;
  }
  ground->Enable();
  SetTargetPosition(position, run ? ground->GetRunSpeed() : ground->GetWalkSpeed());
}

void CineControllableInst::WalkTo(Vec3 position) { MoveTo(position, false); }

void CineControllableInst::RunTo(Vec3 position) { MoveTo(position, true); }

void CineControllableInst::WalkToAndTurn(vix::ent::Entity* entity) {
  if (entity == nullptr)
    return;
  // WalkTo has to come first, because SetTargetPosition clears the heading on arrival that is
  // stored below.
  WalkTo(entity->GetPosition());
  float heading = 0.0f;
  if (!Facing(*entity, heading)) {
    mfHeadingOnArrival = -1.0f;
    return;
  }
  // A negative value means that no heading is waiting, so the heading is brought to 0 or above:
  // -90 is stored as 270.
  while (heading < 0.0f)
    heading += 360.0f;
  mfHeadingOnArrival = heading;
}

// The speed selects the kind of move. Nearly 0 teleports, a negative value walks at kFastSpeed and
// a positive one is used as it is. Each call also drops a turn that was waiting for the arrival.
void CineControllableInst::SetTargetPosition(Vec3 position, float speed) {
  mTargetPosition = position;
  mfHeadingOnArrival = -1.0f;
  if (std::fabs(speed) < kEpsilon) {
    mfSpeed = 0.0f;
    vix::ent::Entity* entity = GetEntity();
    if (entity == nullptr)
      return;
    // The navigation component is moved along with the character. Otherwise it would go on from
    // the place the character has left.
    if (auto* nav = entity->GetTypedComponent<NavigatableInst>())
      nav->PlaceOnMesh(position);
    if (auto* movable = entity->GetTypedComponent<SimpleMovableInst>())
      movable->Warp(position);
    return;
  }
  mfSpeed = speed < 0.0f ? kFastSpeed : speed;
}

// A rate below kEpsilon, negative ones included, sets the heading at once. Any other rate leaves
// the turning to Update, frame by frame, until the heading is reached.
void CineControllableInst::SetTargetHeading(float heading, float rate) {
  mfTargetHeading = heading;
  if (rate < kEpsilon) {
    mfTurnRate = 0.0f;
    auto* movable = GetEntity() != nullptr ? GetEntity()->GetTypedComponent<SimpleMovableInst>() : nullptr;
    if (movable != nullptr)
      movable->SetHeading(heading);
    return;
  }
  mfTurnRate = rate;
}

// A path is built by StartPath, then AddPathPoint for each point, then EndPath. The length of 0 is
// what keeps Update from following a path while its points are still being gathered.
void CineControllableInst::StartPath() {
  mfPathLength = 0.0f;
  mPoints.clear();
  mSpline = vix::TSpline<Vec3>();
  mbLooping = false;
  mbPingPong = false;
}

// The fourth component is to hold the distance to the next point. The 1 only fills the place until
// EndPath computes it.
void CineControllableInst::AddPathPoint(Vec3 position) { mPoints.push_back(Vec4(position.x, position.y, position.z, 1.0f)); }

void CineControllableInst::EndPath() {
  // Cleared before the check, so that a path with too few points leaves none running.
  mfPathLength = 0.0f;
  if (mPoints.size() < 2) {
    vixprintf("WARNING: cannot make a path with less than 2 points\n");
    return;
  }
  // Built afresh, so that a path ended twice does not run through its
  // points twice.
  mSpline = vix::TSpline<Vec3>();
  const size_t count = mPoints.size();
  // Each point's w receives the distance to its successor. Points at (0,0,0), (3,0,0) and (3,0,4)
  // store 3 and 4 and give a path length of 7.
  for (size_t i = 0; i < count; ++i) {
    const Vec4& point = mPoints[i];
    mSpline.AddPoint(Vec3(point.x, point.y, point.z));
    if (i > 0) {
      Vec4& previous = mPoints[i - 1];
      const float length = (CineXYZ(point) - CineXYZ(previous)).Mag();
      previous.w = length;
      mfPathLength += length;
    }
  }
  const Vec4& first = mPoints[0];
  // The first point is added once more to close the spline. The last point's w holds the way back,
  // 5 in the example above, which the path length does not include.
  mSpline.AddPoint(CineXYZ(first));
  Vec4& last = mPoints[count - 1];
  last.w = (CineXYZ(first) - CineXYZ(last)).Mag();
  // This teleports to the start and sets mfSpeed to 0, so the path speed must be assigned after
  // it.
  SetTargetPosition(CineXYZ(first), 0.0f);
  mfProgress = 0.0f;
  miSegment = 0;
  mfSpeed = kPathSpeed;
}

void CineControllableInst::SetLookAtTarget(Vec3 position) {
  mLookAtPoint = position;
  mbLookAtActive = true;
}

// Picks the speed that covers the path in t seconds: a length of 7 in 2 seconds gives 3.5. The
// result goes into mfSpeed, not into the return value. Call it after EndPath, which sets its own
// speed.
float CineControllableInst::CalcSpeedtoTarget(float t) {
  if (t > kEpsilon)
    mfSpeed = mfPathLength / t;
  return 0.0f;
}

// Puts this character where the given entity stands and turns it the same way, at once. If that
// entity has no horizontal facing, heading 0 is used. The turn rate of 0 ends a turn still in
// progress.
void CineControllableInst::Position(vix::ent::Entity* entity) {
  if (entity == nullptr)
    return;
  SetTargetPosition(entity->GetPosition(), 0.0f);
  float heading = 0.0f;
  mfTargetHeading = Facing(*entity, heading) ? heading : 0.0f;
  mfTurnRate = 0.0f;
  auto* movable = GetEntity() != nullptr ? GetEntity()->GetTypedComponent<SimpleMovableInst>() : nullptr;
  if (movable != nullptr)
    movable->SetHeading(mfTargetHeading);
}

// A look-at point counts as control: it would turn the character to the point
// every frame, whatever way its player walks it.
bool CineControllableInst::IsUnderCinematicControl() const {
  return mfPathLength > 0.0f || mfSpeed > kEpsilon || mfTurnRate != 0.0f || mbLookAtActive;
}

void CineControllableInst::EndCinematicControl() {
  // StartPath clears the path's length, points and modes, which is all that is needed to end it.
  StartPath();
  mfSpeed = 0.0f;
  mfTurnRate = 0.0f;
  mbLookAtActive = false;
}

bool CineControllableInst::Notify(const vix::event::Event* event) {
  if (const auto* enable = CineEventAs<event::EnableCineControllableEvent>(event)) {
    mbEnabled = enable->GetEnable();
    return true;
  }
  if (CineEventAs<event::JumpImpulseEvent>(event) != nullptr) {
    auto* movable = GetEntity() != nullptr ? GetEntity()->GetTypedComponent<SimpleMovableInst>() : nullptr;
    if (movable != nullptr)
      movable->AddImpulse(Vec3(0.0f, kJumpSpeed, 0.0f));
    return false;
  }
  if (const auto* dash = CineEventAs<event::DashEvent>(event)) {
    mbDash = dash->GetEnable();
    return false;
  }
  return false;
}

void CineControllableInst::DoUpdate(vix::ent::SceneInst* scene) { Update(scene->mfDeltaTime); }

// Movement and turning are decided separately. A path goes before a dash and a dash before a walk,
// and whichever is chosen, a look-at point goes before a target heading.
void CineControllableInst::Update(float dt) {
  if (!mbEnabled)
    return;
  vix::ent::Entity* entity = GetEntity();
  auto* movable = entity != nullptr ? entity->GetTypedComponent<SimpleMovableInst>() : nullptr;
  if (movable == nullptr)
    return;
  if (mfPathLength > 0.0f) {
    UpdatePath(dt);
  } else if (mbDash) {
    if (const auto* ground = entity->GetTypedComponent<GroundControllableInst>()) {
      // The dash follows the current heading at one and a half times the run speed. With heading
      // 90 the sine is 1, so the character moves along +x.
      const float speed = 1.5f * ground->GetRunSpeed();
      const float heading = movable->GetHeading() * kCineRadians;
      movable->SetMotive(Vec3(std::sin(heading) * speed, 0.0f, std::cos(heading) * speed));
    }
  } else if (mfSpeed > kEpsilon) {
    UpdateWalk(dt);
  }

  if (mbLookAtActive) {
    const Vec3 d = mLookAtPoint - movable->GetPosition();
    movable->TurnTowardHeading(std::atan2(d.x, d.z) * kCineDegrees, kTurnRate, dt);
  } else if (mfTurnRate != 0.0f) {
    // A true result means that the heading has been reached. Clearing the rate then ends the turn.
    if (movable->TurnTowardHeading(mfTargetHeading, mfTurnRate, dt))
      mfTurnRate = 0.0f;
  }
}

void CineControllableInst::UpdatePath(float dt) {
  vix::ent::Entity* entity = GetEntity();
  auto* movable = entity->GetTypedComponent<SimpleMovableInst>();
  const auto* nav = entity->GetTypedComponent<NavigatableInst>();
  const bool clamp = nav != nullptr && nav->IsClampFace();
  const Vec3 p = movable->GetPosition();
  const int segments = static_cast<int>(mPoints.size()) - 1;
  const int cvs = mSpline.NumCVs();

  // mfProgress is the distance covered within the current segment. With segments of 3 and 4, a
  // progress of 2.5 and a step of 1 make 3.5, which leaves 0.5 in the second segment.
  mfProgress += mfSpeed * dt;
  // The range check further down leaves miSegment between 0 and the last segment after each frame,
  // and this index relies on it.
  const float length = mPoints[static_cast<size_t>(miSegment)].w;
  // A segment between two equal points is passed at once, without dividing
  // by its length.
  float g = length > kEpsilon ? mfProgress / length : 1.0f;
  // One frame passes at most every segment once, so that no speed or time
  // step holds the frame here.
  for (int skipped = 0; g >= 1.0f && skipped < segments; ++skipped) {
    g -= 1.0f;
    mfProgress -= length;
    miSegment += miDirection;
  }
  // The loop can stop at its limit with g still at 1 or more, so the rest is cut to the end of the
  // segment.
  g = std::min(g, 1.0f);
  // The spline carries the repeated first point. With three path points and thus four CVs,
  // segments 0 and 1 are walked and 2 is already past the end.
  if (miSegment >= cvs - 2 || miSegment < 0) {
    if (mbLooping) {
      miSegment = 0;
    } else if (mbPingPong && miSegment < 0) {
      // Back past the first segment: forward again from the first segment,
      // as the far end turns back from the last one.
      mfProgress = 0.0f;
      miDirection = -miDirection;
      miSegment = 0;
    } else {
      // At the far end a ping-pong path turns round on its last segment. A one-way path sets its
      // length to 0, so that this is its last frame, and g = 1 aims it at the final point.
      mfProgress = 0.0f;
      if (mbPingPong) {
        miDirection = -miDirection;
      } else {
        mfPathLength = 0.0f;
        g = 1.0f;
      }
      miSegment = cvs - 3;
    }
  }
  // The whole part selects the segment, the fraction the place within it. On the way back the
  // fraction is mirrored: segment 1 with g = 0.25 gives 1.75, a quarter of the way back from its
  // end.
  const float t = static_cast<float>(miSegment) + (miDirection > 0 ? g : 1.0f - g);
  Vec3 q;
  Vec3 tangent;
  mSpline.Interpolate(std::max(t, 0.0f), q, tangent);
  const Vec3 d = q - p;
  if (!clamp)
    movable->AddImpulse(Vec3(0.0f, d.y, 0.0f));
  movable->SetMotive(d);
}

void CineControllableInst::UpdateWalk(float dt) {
  auto* movable = GetEntity()->GetTypedComponent<SimpleMovableInst>();
  const Vec3 p = movable->GetPosition();
  // The target takes on the character's height, so that only the horizontal distance counts and a
  // slope cannot keep the walk from arriving.
  mTargetPosition.y = p.y;
  const Vec3 d = mTargetPosition - p;
  const float dist = d.Mag();
  // While more than one frame's step is left, the motive has the length of mfSpeed. At speed 100
  // and dt 0.02 a step is 2: from 5 away the character walks on, from 1.5 away it is set on the
  // target.
  if (dist > mfSpeed * dt) {
    movable->SetMotive(d * (mfSpeed / dist));
    return;
  }
  if (!(dist < kEpsilon))
    movable->SetPosition(mTargetPosition);
  mfSpeed = 0.0f;
  movable->SetMotive(Vec3());
  // Stopped on the target: the walk's last velocity would otherwise carry
  // the character one more step past it.
  movable->SetVelocity(Vec3(0.0f, movable->GetVelocity().y, 0.0f));
  // The waiting heading is 0 or more and the unset value is -1, so -0.5 separates the two. The
  // value is cleared after use, so that it turns the character only once.
  if (mfHeadingOnArrival > -0.5f) {
    SetTargetHeading(mfHeadingOnArrival, kTurnRate);
    mfHeadingOnArrival = -1.0f;
  }
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CineControllableData, "CineControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::CineControllableInst, "CineControllableInst");
