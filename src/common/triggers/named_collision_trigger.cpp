/*
 * Activates the trigger when a CollisionEvent's destination primitive key equals the trigger's own
 * name. Other collisions return true as well, without changing the state.
 */
#include "common/events/collision_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool NamedCollisionTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                            const vix::event::Event* event) const {
  return NamedRule<event::CollisionEvent>(
      *this, instance, event,
      [](const event::CollisionEvent& hit) { return hit.GetDestCollisionPrimitiveKey(); });
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::NamedCollisionTrigger, "NamedCollisionTrigger");
