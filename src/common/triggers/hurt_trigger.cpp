#include "common/events/health_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool HurtTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                  const vix::event::Event* event) const {
  if (As<HurtEvent>(event) == nullptr)
    return false;
  Activate(instance);
  return true;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::HurtTrigger, "HurtTrigger");
