// The game's state-machine triggers: each turns game events into its own
// state for the machine instance of the entity that received them.
//
// Every class is declared with TOLV_GAME_TRIGGER(Name, duration): a
// vix::chsm::Trigger registered under its unqualified name, whose factory
// builds it with an empty name and its default "Duration". Its HandleEvent
// hands the machine's tick to the inherited HandleTick, as every trigger
// does, and any other event to the class's rule (HandleGameEvent, defined in
// the class's own source file), answering whether the rule recognised it.
#pragma once

#include "pkg/chsm/trigger.h"

#define TOLV_GAME_TRIGGER(name, duration)                                                          \
  class name : public ::vix::rtti::RTTI<name, ::vix::chsm::Trigger> {                              \
  public:                                                                                          \
    static constexpr bool kDurationDefault = duration;                                             \
    name() : RTTIType(::vix::PieceString(""), duration) {}                                         \
    bool HandleEvent(::vix::chsm::ComponentInstance* instance,                                     \
                     const ::vix::event::Event* event) const override {                            \
      if (auto* tick = static_cast<const ::vix::chsm::TickEvent*>(                                 \
              ::vix::chsm::TickEvent::GetClassStatic()->Cast(event)))                              \
        return HandleTick(instance, tick);                                                         \
      return HandleGameEvent(instance, event);                                                     \
    }                                                                                              \
                                                                                                   \
  private:                                                                                         \
    bool HandleGameEvent(::vix::chsm::ComponentInstance* instance,                                 \
                         const ::vix::event::Event* event) const;                                  \
  }

namespace tolv::ent::trigger {

// True while none of its trigger children is: every event goes to each of
// them first.
TOLV_GAME_TRIGGER(NotTrigger, true);
// Cleared by every event; set only by actions, scripts and trigger events.
TOLV_GAME_TRIGGER(FalseTrigger, true);
// From a fall to the next landing.
TOLV_GAME_TRIGGER(FallCollisionTrigger, true);
// From a landing to the next fall.
TOLV_GAME_TRIGGER(FloorCollisionTrigger, true);
// Any collision; routes it to the NamedCollisionTrigger child named after
// the source entity.
TOLV_GAME_TRIGGER(CollisionTrigger, false);
// A collision on the receiver's primitive of the trigger's name.
TOLV_GAME_TRIGGER(NamedCollisionTrigger, false);
// Any timer's expiry; routes it to the NamedTimerExpiredTrigger child named
// after the timer.
TOLV_GAME_TRIGGER(TimerExpiredTrigger, false);
TOLV_GAME_TRIGGER(NamedTimerExpiredTrigger, false);
// Any finished animation; routes it to the NamedAnimFinishTrigger child named
// after the animation.
TOLV_GAME_TRIGGER(AnimFinishTrigger, false);
TOLV_GAME_TRIGGER(NamedAnimFinishTrigger, false);
TOLV_GAME_TRIGGER(KnockedbackTrigger, false);
// Set by a death, cleared by a heal.
TOLV_GAME_TRIGGER(KilledTrigger, false);
TOLV_GAME_TRIGGER(HurtTrigger, false);
// Set by a HealthEvent, which goes no further; every other event goes to all
// of its children.
TOLV_GAME_TRIGGER(HealthTrigger, false);

} // namespace tolv::ent::trigger
