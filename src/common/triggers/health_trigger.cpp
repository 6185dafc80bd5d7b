/*
 * Activates the trigger on a HealthEvent, which the children then do not get, and offers every
 * other event to the child components.
 */
#include "common/events/health_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool HealthTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                    const vix::event::Event* event) const {
  if (As<event::HealthEvent>(event) != nullptr) {
    Activate(instance);
    return true;
  }
  bool handled = false;
  for (vix::Object* child : GetChildren()) {
    auto* component = static_cast<const vix::chsm::Component*>(
        vix::chsm::Component::GetClassStatic()->Cast(child));
    // HandleEvent stands left of the || so that each child gets the event even after another has
    // handled it.
    if (component != nullptr)
      handled = component->HandleEvent(instance, event) || handled;
  }
  return handled;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::HealthTrigger, "HealthTrigger");
