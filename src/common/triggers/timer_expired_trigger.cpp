/*
 * Activates the trigger on any TimerExpiredEvent, then routes the event by the timer's name to a
 * NamedTimerExpiredTrigger child. The result is true whatever the routing does.
 */
#include "common/events/timer_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool TimerExpiredTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                          const vix::event::Event* event) const {
  auto* finished = As<TimerExpiredEvent>(event);
  if (finished == nullptr)
    return false;
  Activate(instance);
  RouteToNamedChild<NamedTimerExpiredTrigger>(*this, finished->GetName(), instance, event);
  return true;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::TimerExpiredTrigger, "TimerExpiredTrigger");
