// The ground controllable pair: locomotion animations, idle scripts, turning
// toward the motive and knock-backs.
#include "common/components/control/GroundControllable.h"

#include "common/archetypes/WorldController.h"
#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/events/control_events.h"
#include "common/events/health_events.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cmath>

namespace tolv::ent {

namespace {

// Drives a character's locomotion from its physical state. Events arrive through Notify, which
// switches the control on or off or hands a hit to Knockback. While enabled, Update measures the
// horizontal speed of the movable, picks run, walk or idle, scales the playback rate to that speed
// and turns the character toward its motive. The flag mbIdle remembers whether the last update was
// at rest, so that the idle scripts start and stop on transitions; Update and Disable both rely on
// it. The names used are pooled once in a shared table.
struct GroundNameTable {
  vix::PoolString idle = vix::AddPooledString("idle");
  vix::PoolString walk = vix::AddPooledString("walk");
  vix::PoolString run = vix::AddPooledString("run");
  vix::PoolString lower = vix::AddPooledString("lower");
  vix::PoolString upper = vix::AddPooledString("upper");
};

// The function-local static pools the strings on the first call rather than during static
// initialisation. Both Describe methods call this so the table exists before an instance needs it.
const GroundNameTable& GroundNames() {
  static const GroundNameTable names;
  return names;
}

// Degrees per radian: atan2 yields radians, while the headings handed to the movable are in
// degrees.
constexpr float kGroundDegrees = 57.29578f;
constexpr float kGroundBlend = 0.25f;

// Yields null when the event is not of the requested type, which lets Notify test types one after
// another in its if conditions.
template <typename EventType> const EventType* GroundEventAs(const vix::event::Event* event) {
  return static_cast<const EventType*>(EventType::GetClassStatic()->Cast(event));
}

} // namespace

void GroundControllableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "motion");
  auto& description = GetClassStatic()->Description();
  using vix::reflect::DirectObjectPropertyType;
  struct Entry {
    const char* name;
    float GroundControllableData::*member;
    const char* max;
  };
  // The ranges are annotations for the editor and tie no property to another. A run speed at or
  // below the walk speed can therefore reach Update, which checks for it.
  for (const Entry& e : {Entry{"WalkSpeed", &GroundControllableData::mfWalkSpeed, "10000.0"},
                         Entry{"RunSpeed", &GroundControllableData::mfRunSpeed, "10000.0"},
                         Entry{"HeadingSpeed", &GroundControllableData::mfHeadingSpeed, "1440.0"}}) {
    description.AddProperty(e.name, new DirectObjectPropertyType<float>(e.member));
    description.AnnotateProperty(e.name, "editor.range.min", "0.0");
    description.AnnotateProperty(e.name, "editor.range.max", e.max);
  }
  GroundNames();
}

vix::ent::ComponentInst* GroundControllableData::CreateComponent(vix::ent::Entity* entity) const {
  return new GroundControllableInst(this, entity);
}

void GroundControllableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("GetWalkSpeed", MakeObjectFunctor(&GroundControllableInst::GetWalkSpeed));
  d.AddFunctor("GetRunSpeed", MakeObjectFunctor(&GroundControllableInst::GetRunSpeed));
  d.AddFunctor("GetHeadingSpeed", MakeObjectFunctor(&GroundControllableInst::GetHeadingSpeed));
  d.AddFunctor("Enable", MakeObjectFunctor(&GroundControllableInst::Enable));
  d.AddFunctor("Disable", MakeObjectFunctor(&GroundControllableInst::Disable));
  d.AddFunctor("IsEnabled", MakeObjectFunctor(&GroundControllableInst::IsEnabled));
  GroundNames();
}

// Keeps a plain pointer to the data, so the data object must outlive this instance.
GroundControllableInst::GroundControllableInst(const GroundControllableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data), mController("world") {}

void GroundControllableInst::DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) {
  // Update returns at once while this is false, so a started character plays no locomotion until
  // it is enabled.
  mbEnabled = false;
  mbIdle = false;
}

// Does nothing without an entity or a script component, so callers need not check for either.
void GroundControllableInst::RunIdleScripts(bool start) {
  vix::ent::Entity* entity = GetEntity();
  auto* scripts = entity != nullptr ? entity->GetTypedComponent<ScriptControllableInst>() : nullptr;
  if (scripts == nullptr)
    return;
  if (start)
    scripts->StartScripts(GroundNames().idle);
  else
    scripts->StopScripts(GroundNames().idle);
}

void GroundControllableInst::Disable() {
  // The idle scripts must be stopped before mbIdle is cleared, since the flag is the record that
  // they were started. With the flag cleared, a character enabled again at rest starts them anew.
  if (mbIdle)
    RunIdleScripts(false);
  mbEnabled = false;
  mbIdle = false;
  vix::ent::Entity* entity = GetEntity();
  auto* anim = entity != nullptr ? entity->GetTypedComponent<SimpleAnimatableInst>() : nullptr;
  if (anim == nullptr)
    return;
  anim->ChangeAnimationPriority(GroundNames().run, 0);
  anim->ChangeAnimationPriority(GroundNames().walk, 0);
  anim->ChangeAnimationPriority(GroundNames().idle, 0);
}

bool GroundControllableInst::Notify(const vix::event::Event* event) {
  if (const auto* control = GroundEventAs<event::GroundControlEvent>(event)) {
    if (control->GetEnable())
      Enable();
    else
      Disable();
    return true;
  }
  if (const auto* knocked = GroundEventAs<event::KnockedbackEvent>(event)) {
    Knockback(knocked->GetPosition(), knocked->GetBaseDist(), knocked->GetExcessDamage());
    return true;
  }
  return false;
}

// Turns the character to face the given position and pushes it the opposite way. The impulse has a
// strength of baseDist plus ten times the excess damage, scaled by the horizontal share of the
// direction.
void GroundControllableInst::Knockback(const vix::TVector3<float>& position, float baseDist, float excessDamage) {
  vix::ent::Entity* entity = GetEntity();
  auto* movable = entity != nullptr ? entity->GetTypedComponent<SimpleMovableInst>() : nullptr;
  if (movable == nullptr)
    return;
  // From the character to the attacker; only the horizontal part of the
  // normalised direction pushes.
  vix::TVector3<float> d = position - movable->GetPosition();
  // Positions that nearly coincide have no usable direction. The difference then stays unscaled,
  // which avoids a division by zero and leaves almost no push.
  const float length = d.Mag();
  if (length > 0.005f)
    d = d * (1.0f / length);
  d.y = 0.0f;
  // The minus sign turns the direction to the attacker into a push away from it. With baseDist 200
  // and excess 5, k is -250, so a direction of (0.6, 0, 0.8) gives the impulse (-150, 0, -200).
  const float k = -(baseDist + 10.0f * excessDamage);
  movable->SetHeading(std::atan2(d.x, d.z) * kGroundDegrees);
  // The old movement is stopped and the motive switched off before the impulse is added, so that
  // neither mixes with the push.
  movable->Stop();
  movable->SetMotiveEnabled(false);
  movable->AddImpulse(vix::TVector3<float>(d.x * k, 0.0f, d.z * k));
}

void GroundControllableInst::DoUpdate(vix::ent::SceneInst* scene) { Update(scene, scene->mfDeltaTime); }

void GroundControllableInst::Update(vix::ent::SceneInst* scene, float dt) {
  if (!mbEnabled || scene == nullptr)
    return;
  if (mController.FindEntity(scene) == nullptr)
    return;
  const auto* controller = mController.Find(scene);
  vix::ent::Entity* entity = GetEntity();
  auto* movable = mMovable.Get(entity);
  auto* anim = mAnimatable.Get(entity);
  if (movable == nullptr || anim == nullptr)
    return;

  // The vertical velocity is left out, so falling or rising does not count as walking.
  const vix::TVector3<float> v = movable->GetVelocity();
  vix::TVector2<float> h(v.x, v.z);
  // Speed is measured relative to the conveyor: a character holding its place against a belt
  // moving at 300 has a speed of 300 and runs or walks on the spot. A world entity without the
  // controller component skips this correction.
  if (controller != nullptr && controller->IsConveyorEnabled())
    h = h - controller->GetWorldControllerData()->GetConveyorVelocity();
  const float speed = h.Mag();
  const float walk = mpData->GetWalkSpeed();
  const float run = mpData->GetRunSpeed();

  const GroundNameTable& n = GroundNames();
  vix::PoolString name;
  float rate = 1.0f;
  bool resting = false;
  // Requiring run > walk keeps the divisor below positive. Otherwise speeds above the walk speed
  // fall through to the walk branch, with a rate above 1.
  if (speed > walk && run > walk) {
    anim->PlayAnimationEx(n.lower, n.run, 1, 1.0f, kGroundBlend, true);
    anim->PlayAnimationEx(n.upper, n.run, 0, 1.0f, kGroundBlend, true);
    // Maps walk..run to a rate of 0.5..1. With walk 100 and run 300, a speed of 200 gives 0.75.
    // There is no upper clamp, so 400 gives 1.25.
    rate = ((speed - walk) / (run - walk)) * 0.5f + 0.5f;
    name = n.run;
  } else if (speed > kRestSpeed) {
    anim->PlayAnimationEx(n.lower, n.walk, 1, 1.0f, kGroundBlend, true);
    anim->PlayAnimationEx(n.upper, n.walk, 0, 1.0f, kGroundBlend, true);
    // A walk speed of (nearly) zero would divide by zero: the walk then
    // plays at its own rate.
    rate = walk > 0.005f ? (speed / walk) * 0.5f + 0.5f : 1.0f;
    name = n.walk;
  } else {
    // Run and walk are dropped to priority 0 before the idle animation is played on both body
    // parts.
    anim->ChangeAnimationPriority(n.run, 0);
    anim->ChangeAnimationPriority(n.walk, 0);
    anim->PlayAnimationEx(n.lower, n.idle, 0, 1.0f, kGroundBlend, true);
    anim->PlayAnimationEx(n.upper, n.idle, 0, 1.0f, kGroundBlend, true);
    name = n.idle;
    resting = true;
  }
  anim->ChangeAnimationSpeedEx(name, rate);

  // Acts on a change of state alone, so the scripts are not restarted each frame while the
  // character rests.
  if (resting != mbIdle)
    RunIdleScripts(resting);
  mbIdle = resting;

  const vix::TVector3<float> m = movable->GetMotive();
  // Turning from the previous frame is cancelled first, so a character whose motive falls to the
  // threshold or below stops rotating.
  movable->SetAngularVelocity(0.0f);
  // The squared length is compared, so kTurnThreshold is a squared quantity too. A heading of 0
  // points along +z and 90 along +x.
  if (m.x * m.x + m.z * m.z > kTurnThreshold)
    movable->TurnTowardHeading(std::atan2(m.x, m.z) * kGroundDegrees, mpData->GetHeadingSpeed(), dt);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::GroundControllableData, "GroundControllableData");
VIX_RTTI_IMPLEMENT(tolv::ent::GroundControllableInst, "GroundControllableInst");
