// The air controllable pair: jump impulses, the flight's animation scrub and
// turning in the air.
#include "common/components/control/AirControllable.h"

#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/events/control_events.h"
#include "common/events/motion_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cmath>

namespace tolv::ent {

namespace {

template <typename EventType> bool AirEventIs(const vix::event::Event* event) {
  return EventType::GetClassStatic()->Cast(event) != nullptr;
}

} // namespace

void AirControllableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "motion");
  auto& description = GetClassStatic()->Description();
  description.AddProperty("JumpHeight",
                          new vix::reflect::DirectObjectPropertyType<float>(&AirControllableData::mfJumpHeight));
  description.AnnotateProperty("JumpHeight", "editor.range.min", "0");
  description.AnnotateProperty("JumpHeight", "editor.range.max", "1000");
}

vix::ent::ComponentInst* AirControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new AirControllableInst(this, entity);
}

void AirControllableInst::Describe() {}

AirControllableInst::AirControllableInst(const AirControllableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {
  ComputeSpeeds();
}

// The launch speed follows v² = 2gh, with kTwiceGravity standing for 2g. A height of zero or less
// gives speed 0, so the square root never sees a negative number.
void AirControllableInst::ComputeSpeeds() {
  const float height = mpData != nullptr ? mpData->GetJumpHeight() : 0.0f;
  mfJumpSpeed = height > 0.0f ? std::sqrt(height * kTwiceGravity) : 0.0f;
  // This flag guards the division by twice the jump speed in Update, which would be 0 / 0 for a
  // height of 0.
  mbScrub = height > 0.005f;
  mfHopSpeed = std::sqrt(kHopHeight * kTwiceGravity);
}

void AirControllableInst::DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) {
  // Update does nothing until an AirControlEvent enables it. The speeds are computed again here,
  // so that a start uses the height the data holds now and not the one from construction.
  mbEnabled = false;
  ComputeSpeeds();
}

bool AirControllableInst::Notify(const vix::event::Event* event) {
  if (const auto* control =
          static_cast<const event::AirControlEvent*>(event::AirControlEvent::GetClassStatic()->Cast(event))) {
    mbEnabled = control->GetEnable();
    return false;
  }
  // Impulses are handled whether or not air control is enabled, since Notify does not look at
  // mbEnabled for them.
  const bool jump = AirEventIs<event::JumpImpulseEvent>(event);
  if (!jump && !AirEventIs<event::KnockedbackImpulseEvent>(event))
    return false;
  vix::ent::Entity* entity = GetEntity();
  auto* movable = entity != nullptr ? entity->GetTypedComponent<SimpleMovableInst>() : nullptr;
  // A knockback lifts by the fixed hop speed and does not depend on the jump height in the data. A
  // character with a JumpHeight of 0 still hops.
  if (movable != nullptr)
    movable->AddImpulse(vix::TVector3<float>(0.0f, jump ? mfJumpSpeed : mfHopSpeed, 0.0f));
  return false;
}

void AirControllableInst::DoUpdate(vix::ent::SceneInst* scene) { Update(scene->mfDeltaTime); }

void AirControllableInst::Update(float dt) {
  if (!mbEnabled)
    return;
  vix::ent::Entity* entity = GetEntity();
  auto* movable = mMovable.Get(entity);
  auto* anim = mAnimatable.Get(entity);
  if (movable == nullptr)
    return;
  // The vertical velocity serves as the clock of the flight. At launch it equals j and p is 0, at
  // the top it is 0 and p is 0.5, and falling at -j gives 1.
  const float j = mfJumpSpeed;
  // A jump height of nearly zero has no flight to measure: the animations
  // hold their first frame.
  const float p = mbScrub ? (j - movable->GetVelocity().y) / (2.0f * j) : 0.0f;
  if (anim != nullptr)
    anim->ChangeAnimationFrameToMiddle(p);
  // The turning speed comes from the ground component, so without one the flight still scrubs its
  // animation but does not turn.
  const auto* ground = mGround.Get(entity);
  if (ground == nullptr)
    return;
  // Heading 0 points along +z and 90 along +x, hence atan2(x, z). Below the threshold the motive
  // is too short to give a direction, and the heading stays as it is.
  const vix::TVector3<float> m = movable->GetMotive();
  movable->SetAngularVelocity(0.0f);
  if (m.x * m.x + m.z * m.z > GroundControllableInst::kTurnThreshold)
    movable->TurnTowardHeading(std::atan2(m.x, m.z) * 57.29578f, ground->GetHeadingSpeed(), dt);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::AirControllableData, "AirControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::AirControllableInst, "AirControllableInst");
