#include "common/events/collision_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool NamedCollisionTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                            const vix::event::Event* event) const {
  auto* collision = As<event::CollisionEvent>(event);
  if (collision == nullptr)
    return false;
  if (collision->GetDestCollisionPrimitiveKey() == GetName())
    Activate(instance);
  return true;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::NamedCollisionTrigger, "NamedCollisionTrigger");
