/*
 * Activates the trigger when a TimerExpiredEvent carries the trigger's own name. Other expired
 * timers also return true, but leave the state as it was.
 */
#include "common/events/timer_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool NamedTimerExpiredTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                               const vix::event::Event* event) const {
  return NamedRule<TimerExpiredEvent>(
      *this, instance, event, [](const TimerExpiredEvent& timer) { return timer.GetName(); });
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::NamedTimerExpiredTrigger, "NamedTimerExpiredTrigger");
