/*
 * Passes each event to its child triggers and then takes the opposite of their combined state:
 * true only if none is true, and so also without any child triggers.
 */
#include "common/triggers/game_triggers.h"

namespace tolv::ent::trigger {

bool NotTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                 const vix::event::Event* event) const {
  bool any_true = false;
  for (vix::Object* child : GetChildren()) {
    auto* trigger =
        static_cast<const vix::chsm::Trigger*>(vix::chsm::Trigger::GetClassStatic()->Cast(child));
    if (trigger == nullptr)
      continue;
    // Must come before GetState, so that the state read already reflects this event.
    trigger->HandleEvent(instance, event);
    any_true = trigger->GetState(instance) || any_true;
  }
  SetState(instance, !any_true);
  return true;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::NotTrigger, "NotTrigger");
