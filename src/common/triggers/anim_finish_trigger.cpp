#include "common/events/animation_events.h"
#include "common/triggers/game_triggers.h"
#include "trigger_rules.h"

namespace tolv::ent::trigger {

bool AnimFinishTrigger::HandleGameEvent(vix::chsm::ComponentInstance* instance,
                                          const vix::event::Event* event) const {
  auto* finished = As<event::AnimFinishEvent>(event);
  if (finished == nullptr)
    return false;
  Activate(instance);
  RouteToNamedChild<NamedAnimFinishTrigger>(*this, finished->GetName(), instance, event);
  return true;
}

} // namespace tolv::ent::trigger

VIX_RTTI_IMPLEMENT(tolv::ent::trigger::AnimFinishTrigger, "AnimFinishTrigger");
