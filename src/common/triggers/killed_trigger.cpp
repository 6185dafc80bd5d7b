/*
 * Activates the trigger on a KilledEvent and clears it on a HealedEvent; any other event returns
 * false and changes nothing.
 */
#include "common/events/health_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool KilledTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                    const vix::event::Event* event) const {
  return OnOffRule<KilledEvent, HealedEvent>(*this, instance, event);
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::KilledTrigger, "KilledTrigger");
