/*
 * Activates the trigger on any AnimFinishEvent, then hands the event to the child named after the
 * animation, which must be a NamedAnimFinishTrigger. Nothing here clears the trigger again.
 */
#include "common/events/animation_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool AnimFinishTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                        const vix::event::Event* event) const {
  return RoutingRule<event::AnimFinishEvent, NamedAnimFinishTrigger>(
      *this, instance, event,
      [](const event::AnimFinishEvent& finished) { return std::optional(finished.GetName()); });
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::AnimFinishTrigger, "AnimFinishTrigger");
