/*
 * Activates the trigger on any CollisionEvent, then passes the event to the NamedCollisionTrigger
 * child that bears the source entity's name. That child makes its own test, on the destination
 * primitive's key.
 */
#include "common/events/collision_events.h"
#include "common/triggers/game_triggers.h"
#include "pkg/ent/entity.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool CollisionTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                       const vix::event::Event* event) const {
  // A collision without a source entity only sets the trigger.
  return RoutingRule<event::CollisionEvent, NamedCollisionTrigger>(
      *this, instance, event,
      [](const event::CollisionEvent& hit) -> std::optional<vix::PoolString> {
        if (vix::ent::Entity* source = hit.GetSourceEntity())
          return source->GetName();
        return std::nullopt;
      });
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::CollisionTrigger, "CollisionTrigger");
