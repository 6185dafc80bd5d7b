#include "common/events/collision_events.h"
#include "common/triggers/game_triggers.h"
#include "pkg/ent/entity.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool CollisionTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                       const vix::event::Event* event) const {
  auto* collision = As<event::CollisionEvent>(event);
  if (collision == nullptr)
    return false;
  Activate(instance);
  if (vix::ent::Entity* source = collision->GetSourceEntity())
    RouteToNamedChild<NamedCollisionTrigger>(*this, source->GetName(), instance, event);
  return true;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::CollisionTrigger, "CollisionTrigger");
