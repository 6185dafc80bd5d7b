/*
 * Clears the trigger on every event and reports it handled, without ever looking at the event.
 */
#include "common/triggers/game_triggers.h"

namespace tolv::ent::trigger {

bool FalseTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                   const vix::event::Event*) const {
  Deactivate(instance);
  return true;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::FalseTrigger, "FalseTrigger");
