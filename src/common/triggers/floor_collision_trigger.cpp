/*
 * Activates the trigger on a FloorCollisionEvent and clears it on a FallCollisionEvent; other
 * events are not recognised and leave the state alone.
 */
#include "common/events/surface_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool FloorCollisionTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                            const vix::event::Event* event) const {
  return OnOffRule<event::FloorCollisionEvent, event::FallCollisionEvent>(*this, instance, event);
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::FloorCollisionTrigger, "FloorCollisionTrigger");
