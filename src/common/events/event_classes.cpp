// Every game event class, in the order of the index of game events.
#include "common/events/animation_events.h"
#include "common/events/collision_events.h"
#include "common/events/control_events.h"
#include "common/events/health_events.h"
#include "common/events/motion_events.h"
#include "common/events/script_events.h"
#include "common/events/sound_events.h"
#include "common/events/spawn_events.h"
#include "common/events/surface_events.h"
#include "common/events/timer_events.h"
#include "common/triggers/world_classes.h"

namespace tolv {

// The span views a static table, so a caller may keep it for the life of the program and has
// nothing to free. A class's position is its index, starting at 0 with ActivateTriggerEvent and
// ending at 56 with TimerExpiredEvent. Inserting or removing an entry shifts the index of the ones
// behind it, so an index held elsewhere would then name another class; appending at the end leaves
// the existing ones alone.
std::span<const vix::rtti::Class* const> WorldEventClasses() {
  // Being local to the function, the table is filled on the first call rather than during
  // start-up, where C++ leaves the order between source files open. The language also runs this
  // initialisation once even if several threads arrive together. AnimationPriority and
  // MaskPriority are entries like the rest, although their names lack the Event ending. The first
  // entry and the last five come from tolv::ent, the others from tolv::ent::event.
  static const vix::rtti::Class* const sClasses[] = {
      tolv::ent::ActivateTriggerEvent::GetClassStatic(),
      tolv::ent::event::CollisionEvent::GetClassStatic(),
      tolv::ent::event::CollisionEndEvent::GetClassStatic(),
      tolv::ent::event::RestoreHealthEvent::GetClassStatic(),
      tolv::ent::event::EnableDamageEvent::GetClassStatic(),
      tolv::ent::event::KnockedbackEvent::GetClassStatic(),
      tolv::ent::event::PlaySoundEvent::GetClassStatic(),
      tolv::ent::event::StopSoundEvent::GetClassStatic(),
      tolv::ent::event::EnableCollisionEvent::GetClassStatic(),
      tolv::ent::event::StartScriptEvent::GetClassStatic(),
      tolv::ent::event::StartScriptsEvent::GetClassStatic(),
      tolv::ent::event::StopScriptEvent::GetClassStatic(),
      tolv::ent::event::StopScriptsEvent::GetClassStatic(),
      tolv::ent::event::FloorCollisionEvent::GetClassStatic(),
      tolv::ent::event::WallCollisionEvent::GetClassStatic(),
      tolv::ent::event::PlayAnimationEvent::GetClassStatic(),
      tolv::ent::event::ChangeAnimationSpeedEvent::GetClassStatic(),
      tolv::ent::event::AnimationPriority::GetClassStatic(),
      tolv::ent::event::MaskPriority::GetClassStatic(),
      tolv::ent::event::PriorityEvent::GetClassStatic(),
      tolv::ent::event::AnimFinishEvent::GetClassStatic(),
      tolv::ent::event::SetPositionEvent::GetClassStatic(),
      tolv::ent::event::SetVelocityEvent::GetClassStatic(),
      tolv::ent::event::AddImpulseEvent::GetClassStatic(),
      tolv::ent::event::SetHeadingEvent::GetClassStatic(),
      tolv::ent::event::SetAngularVelocityEvent::GetClassStatic(),
      tolv::ent::event::AddAngularImpulseEvent::GetClassStatic(),
      tolv::ent::event::SetMotiveToHeadingEvent::GetClassStatic(),
      tolv::ent::event::SetMotiveEvent::GetClassStatic(),
      tolv::ent::event::PreserveMomentumEvent::GetClassStatic(),
      tolv::ent::event::StopMotionEvent::GetClassStatic(),
      tolv::ent::event::EnableMotiveEvent::GetClassStatic(),
      tolv::ent::event::ApplyGravityEvent::GetClassStatic(),
      tolv::ent::event::EnableCineControllableEvent::GetClassStatic(),
      tolv::ent::event::JumpImpulseEvent::GetClassStatic(),
      tolv::ent::event::DashEvent::GetClassStatic(),
      tolv::ent::event::StartTimerEvent::GetClassStatic(),
      tolv::ent::event::StopTimerEvent::GetClassStatic(),
      tolv::ent::event::EnableInputControllableEvent::GetClassStatic(),
      tolv::ent::event::EnableQuestionMarkEvent::GetClassStatic(),
      tolv::ent::event::EnableExclamationPointEvent::GetClassStatic(),
      tolv::ent::event::DisablePromptEvent::GetClassStatic(),
      tolv::ent::event::RumbleEvent::GetClassStatic(),
      tolv::ent::event::GroundControlEvent::GetClassStatic(),
      tolv::ent::event::SpawnEvent::GetClassStatic(),
      tolv::ent::event::StartParticlesEvent::GetClassStatic(),
      tolv::ent::event::StopParticlesEvent::GetClassStatic(),
      tolv::ent::event::FallCollisionEvent::GetClassStatic(),
      tolv::ent::event::HealthEvent::GetClassStatic(),
      tolv::ent::event::ClampFaceEvent::GetClassStatic(),
      tolv::ent::event::AirControlEvent::GetClassStatic(),
      tolv::ent::event::KnockedbackImpulseEvent::GetClassStatic(),
      tolv::ent::KilledEvent::GetClassStatic(),
      tolv::ent::HurtEvent::GetClassStatic(),
      tolv::ent::HealedEvent::GetClassStatic(),
      tolv::ent::HealthStatusEvent::GetClassStatic(),
      tolv::ent::TimerExpiredEvent::GetClassStatic(),
  };
  // The span takes its length from the array type, so a new entry needs no count kept by hand: the
  // 57 entries above give a span of 57.
  return sClasses;
}

} // namespace tolv
