#include "common/triggers/world_classes.h"

#include "common/triggers/game_triggers.h"

namespace tolv {

std::span<const vix::rtti::Class* const> WorldTriggerClasses() {
  using namespace ent::trigger;
  static const vix::rtti::Class* const sClasses[] = {
      NotTrigger::GetClassStatic(),           FalseTrigger::GetClassStatic(),
      FallCollisionTrigger::GetClassStatic(), FloorCollisionTrigger::GetClassStatic(),
      CollisionTrigger::GetClassStatic(),     NamedCollisionTrigger::GetClassStatic(),
      TimerExpiredTrigger::GetClassStatic(),  NamedTimerExpiredTrigger::GetClassStatic(),
      AnimFinishTrigger::GetClassStatic(),    NamedAnimFinishTrigger::GetClassStatic(),
      KnockedbackTrigger::GetClassStatic(),   KilledTrigger::GetClassStatic(),
      HurtTrigger::GetClassStatic(),          HealthTrigger::GetClassStatic(),
  };
  return sClasses;
}

void LinkWorldClasses() {
  // Naming the class objects keeps their definitions in the program; the
  // pass initialises those not yet initialised (none when it ran before).
  WorldEventClasses();
  WorldTriggerClasses();
  vix::rtti::Class::InitializeClasses();
}

} // namespace tolv
