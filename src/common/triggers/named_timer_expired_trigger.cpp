#include "common/events/timer_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool NamedTimerExpiredTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                               const vix::event::Event* event) const {
  auto* finished = As<TimerExpiredEvent>(event);
  if (finished == nullptr)
    return false;
  if (finished->GetName() == GetName())
    Activate(instance);
  return true;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::NamedTimerExpiredTrigger, "NamedTimerExpiredTrigger");
