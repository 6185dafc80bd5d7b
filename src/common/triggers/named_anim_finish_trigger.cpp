/*
 * Activates the trigger when an AnimFinishEvent carries the trigger's own name. One with another
 * name still returns true but leaves the state unchanged.
 */
#include "common/events/animation_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool NamedAnimFinishTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                             const vix::event::Event* event) const {
  return NamedRule<event::AnimFinishEvent>(
      *this, instance, event,
      [](const event::AnimFinishEvent& finished) { return finished.GetName(); });
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::NamedAnimFinishTrigger, "NamedAnimFinishTrigger");
