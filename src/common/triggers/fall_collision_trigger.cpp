/*
 * Activates the trigger on a FallCollisionEvent and clears it on a FloorCollisionEvent, the
 * reverse of FloorCollisionTrigger. Any other event returns false and leaves the state as it was.
 */
#include "common/events/surface_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool FallCollisionTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                    const vix::event::Event* event) const {
  if (As<event::FallCollisionEvent>(event) != nullptr) {
    Activate(instance);
    return true;
  }
  if (As<event::FloorCollisionEvent>(event) != nullptr) {
    Deactivate(instance);
    return true;
  }
  return false;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::FallCollisionTrigger, "FallCollisionTrigger");
