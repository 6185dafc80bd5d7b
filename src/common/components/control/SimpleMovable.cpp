// The simple movable's data and instance: integration, turning, the motion
// events and the start that places the entity on the navigation mesh.
#include "common/components/control/SimpleMovable.h"

#include "common/components/collide/Navigatable.h"
#include "common/events/motion_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cmath>

namespace tolv::ent {

namespace {

// Moves an entity by keeping position and heading as motion pairs, where the gap between value and
// back carries the velocity, so making them equal brings the entity to rest. DoStart resets the
// state and places the entity; DoUpdate then integrates both pairs each frame and prepares the
// velocity for the next one from momentum, motive and gravity. Notify maps motion events onto the
// same setters and switches, so most of their effects show at the next update. The switches start
// from the defaults in the data.
template <typename EventType> const EventType* As(const vix::event::Event* event) {
  return static_cast<const EventType*>(EventType::GetClassStatic()->Cast(event));
}

} // namespace

void SimpleMovableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "physics");
  auto& description = GetClassStatic()->Description();
  using vix::reflect::DirectObjectPropertyType;
  description.AddProperty("DefaultApplyGravity",
                          new DirectObjectPropertyType<bool>(&SimpleMovableData::mbDefaultApplyGravity));
  description.AddProperty("DefaultPreserveMomentum",
                          new DirectObjectPropertyType<bool>(&SimpleMovableData::mbDefaultPreserveMomentum));
  description.AddProperty("DefaultPushOut",
                          new DirectObjectPropertyType<bool>(&SimpleMovableData::mbDefaultPushOut));
}

vix::ent::ComponentInst* SimpleMovableData::CreateComponent(vix::ent::Entity* entity) const {
  return new SimpleMovableInst(this, entity);
}

void SimpleMovableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("GetPosition", MakeObjectFunctor(&SimpleMovableInst::GetPosition));
  d.AddFunctor("SetPosition", MakeObjectFunctor(&SimpleMovableInst::SetPosition));
  d.AddFunctor("GetVelocity", MakeObjectFunctor(&SimpleMovableInst::GetVelocity));
  d.AddFunctor("SetVelocity", MakeObjectFunctor(&SimpleMovableInst::SetVelocity));
  d.AddFunctor("AddImpulse", MakeObjectFunctor(&SimpleMovableInst::AddImpulse));
  d.AddFunctor("GetHeading", MakeObjectFunctor(&SimpleMovableInst::GetHeading));
  d.AddFunctor("SetHeading", MakeObjectFunctor(&SimpleMovableInst::SetHeading));
  d.AddFunctor("GetAngularVelocity", MakeObjectFunctor(&SimpleMovableInst::GetAngularVelocity));
  d.AddFunctor("SetAngularVelocity", MakeObjectFunctor(&SimpleMovableInst::SetAngularVelocity));
  d.AddFunctor("AddAngularImpulse", MakeObjectFunctor(&SimpleMovableInst::AddAngularImpulse));
  d.AddFunctor("Stop", MakeObjectFunctor(&SimpleMovableInst::Stop));
  d.AddFunctor("GetMotive", MakeObjectFunctor(&SimpleMovableInst::GetMotive));
  d.AddFunctor("SetMotive", MakeObjectFunctor(&SimpleMovableInst::SetMotive));
  d.AddFunctor("IsMotiveEnabled", MakeObjectFunctor(&SimpleMovableInst::IsMotiveEnabled));
  d.AddFunctor("SetMotiveEnabled", MakeObjectFunctor(&SimpleMovableInst::SetMotiveEnabled));
  d.AddFunctor("EnableMotive", MakeObjectFunctor(&SimpleMovableInst::EnableMotive));
  d.AddFunctor("DisableMotive", MakeObjectFunctor(&SimpleMovableInst::DisableMotive));
  d.AddFunctor("IsPreserveMomentum", MakeObjectFunctor(&SimpleMovableInst::IsPreserveMomentum));
  d.AddFunctor("SetPreserveMomentum", MakeObjectFunctor(&SimpleMovableInst::SetPreserveMomentum));
  d.AddFunctor("IsPushOut", MakeObjectFunctor(&SimpleMovableInst::IsPushOut));
  d.AddFunctor("SetPushOut", MakeObjectFunctor(&SimpleMovableInst::SetPushOut));
  d.AddFunctor("EnablePushOut", MakeObjectFunctor(&SimpleMovableInst::EnablePushOut));
  d.AddFunctor("DisablePushOut", MakeObjectFunctor(&SimpleMovableInst::DisablePushOut));
  d.AddFunctor("IsApplyGravity", MakeObjectFunctor(&SimpleMovableInst::IsApplyGravity));
  d.AddFunctor("SetApplyGravity", MakeObjectFunctor(&SimpleMovableInst::SetApplyGravity));
  d.AddFunctor("EnableGravity", MakeObjectFunctor(&SimpleMovableInst::EnableGravity));
  d.AddFunctor("DisableGravity", MakeObjectFunctor(&SimpleMovableInst::DisableGravity));
}

// Reset reads the defaults through mpData, so the data must not be null and has to outlive the
// instance.
SimpleMovableInst::SimpleMovableInst(const SimpleMovableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {
  Reset();
}

void SimpleMovableInst::Reset() {
  mAngular = MotionPair<float>(0.0f);
  mLinear = MotionPair<Vec3>(Vec3());
  mbMotiveEnabled = true;
  mbPreserveMomentum = mpData->mbDefaultPreserveMomentum;
  mbPushOutEnabled = mpData->mbDefaultPushOut;
  mbApplyGravity = mpData->mbDefaultApplyGravity;
}

void SimpleMovableInst::Stop() {
  mLinear.back = mLinear.value;
  mAngular.back = mAngular.value;
}

// The previous position moves along, so the jump does not look like a path travelled from the old
// place.
void SimpleMovableInst::Warp(const Vec3& position) {
  mLinear.SetValue(position);
  mPreviousPosition = position;
}

// Pushes add up until the next DoUpdate uses and clears them. While push-out is disabled they are
// dropped, not saved for later.
void SimpleMovableInst::AddPushOut(const Vec3& velocity) {
  if (mbPushOutEnabled)
    mPushOut += velocity;
}

// Turns by at most speed * dt degrees and returns true once there is nothing left to turn. Any
// spin is cleared first, so it does not add to the turn.
bool SimpleMovableInst::TurnTowardHeading(float target, float speed, float dt) {
  mAngular.back = mAngular.value;
  // Too slow to turn counts as finished although the heading is unchanged, while too short a frame
  // below counts as unfinished.
  if (speed <= 0.005f)
    return true;
  if (dt <= 0.005f)
    return false;
  const float step = speed * dt;
  float diff = target - mAngular.value;
  // Picks the shorter way round: from 10 to 350 the difference is 340, which becomes -20, so the
  // heading goes down. One correction is enough only while the difference stays within 540 degrees
  // either way.
  if (diff < -180.0f)
    diff += 360.0f;
  else if (diff > 180.0f)
    diff -= 360.0f;
  if (diff < -step) {
    mAngular.SetValue(mAngular.value - step);
    return false;
  }
  if (diff > step) {
    mAngular.SetValue(mAngular.value + step);
    return false;
  }
  // Within one step the target is set exactly, which also removes a whole extra turn: a heading of
  // -10 with target 350 has difference 0 and becomes 350.
  mAngular.SetValue(target);
  return true;
}

void SimpleMovableInst::DoUpdate(vix::ent::SceneInst* scene) {
  const float dt = scene->mfDeltaTime;
  mPreviousPosition = mLinear.value;
  mLinear.Integrate(dt, mPushOut);
  mPushOut = Vec3();
  mAngular.Integrate(dt, 0.0f);
  // Without preserved momentum the velocity is dropped once it has been integrated, so an impulse
  // lasts one frame. Motive and gravity must come after this, or they would be wiped out; a fall
  // then keeps one frame's worth of gravity instead of gaining speed.
  if (!mbPreserveMomentum) {
    mAngular.back = mAngular.value;
    mLinear.back = mLinear.value;
  }
  if (mbMotiveEnabled && mMotive.MagSquared() > 0.0f) {
    // The motive replaces the horizontal velocity only; y is kept so that falling goes on. A zero
    // motive leaves the velocity alone.
    const Vec3 velocity(mMotive.x, mLinear.GetVelocity().y, mMotive.z);
    mLinear.SetVelocity(velocity);
  }
  // Raising back.y lowers value minus back, which is a pull downward: a dt of 0.02 raises it by
  // 19.6.
  if (mbApplyGravity)
    mLinear.back.y -= float(double(dt) * -980.0);
}

void SimpleMovableInst::DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) {
  Reset();
  Vec3 position = start.GetTranslation();
  vix::TMatrix4<float> rotation = start;
  // With the translation removed, the transform below turns the direction without moving it.
  rotation.SetTranslation(0.0f, 0.0f, 0.0f);
  const vix::TVector4<float> facing = Vec3(0.0f, 0.0f, 1.0f).Transform(rotation);
  // Heading 0 faces +z and a quarter turn faces +x: a facing of (1, 0, 0) gives 1.5708 radians,
  // stored as 90 degrees.
  const float angle = std::atan2(facing.x, facing.z);

  vix::ent::Entity* entity = GetEntity();
  NavigatableInst* navigatable = entity != nullptr ? entity->GetTypedComponent<NavigatableInst>() : nullptr;
  if (navigatable != nullptr) {
    navigatable->Start(scene, start);
    navigatable->PlaceOnMesh(position);
    // A start off the mesh is only reported; the entity is still placed.
    if (navigatable->GetNavTri() == -1)
      vixprintf("\n\n PLAYER %s OUTSIDE WORLD EXPECT LOTS OF BUGS \n", GetEntityName().c_str());
  }
  Warp(position);
  mAngular.SetValue(angle * 57.29578f);
}

bool SimpleMovableInst::Notify(const vix::event::Event* event) {
  using namespace event;
  if (auto* e = As<SetPositionEvent>(event)) {
    SetPosition(e->GetPosition());
  } else if (auto* e = As<SetVelocityEvent>(event)) {
    SetVelocity(e->GetVelocity());
  } else if (auto* e = As<AddImpulseEvent>(event)) {
    AddImpulse(e->GetImpulse());
  } else if (auto* e = As<SetHeadingEvent>(event)) {
    SetHeading(e->GetHeading());
  } else if (auto* e = As<SetAngularVelocityEvent>(event)) {
    SetAngularVelocity(e->GetAngularVelocity());
  } else if (auto* e = As<AddAngularImpulseEvent>(event)) {
    AddAngularImpulse(e->GetAngularImpulse());
  } else if (auto* e = As<SetMotiveEvent>(event)) {
    mMotive = e->GetMotive();
  } else if (auto* e = As<PreserveMomentumEvent>(event)) {
    mbPreserveMomentum = e->GetEnable();
  } else if (As<StopMotionEvent>(event) != nullptr) {
    Stop();
  } else if (auto* e = As<EnableMotiveEvent>(event)) {
    mbMotiveEnabled = e->GetEnable();
  } else if (auto* e = As<ApplyGravityEvent>(event)) {
    mbApplyGravity = e->GetEnable();
  } else {
    return false;
  }
  return true;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::SimpleMovableData, "SimpleMovableData");
VIX_RTTI_IMPLEMENT(tolv::ent::SimpleMovableInst, "SimpleMovableInst");
