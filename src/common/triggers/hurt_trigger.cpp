/*
 * Activates the trigger on a HurtEvent. OnOffRule gets no second event type, so nothing here
 * clears it again.
 */
#include "common/events/health_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool HurtTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                  const vix::event::Event* event) const {
  return OnOffRule<HurtEvent>(*this, instance, event);
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::HurtTrigger, "HurtTrigger");
