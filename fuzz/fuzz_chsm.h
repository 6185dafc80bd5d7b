// What the state-machine targets do with a state-machine file, whatever its
// form: the object read the way the state-machine asset loader takes it
// (checked tree, or an "ERROR: " line and nothing), and a tree that passes
// run: one instance is started, every trigger is raised and dropped, the
// queue is drained and the triggers are ticked; then each game event that a
// game trigger knows goes to the machine, followed by the events its queued
// event actions carry and the tick.
#pragma once

#include "common/events/animation_events.h"
#include "common/events/collision_events.h"
#include "common/events/health_events.h"
#include "common/events/surface_events.h"
#include "common/events/timer_events.h"
#include "pkg/chsm/asset.h"
#include "pkg/chsm/machine.h"
#include "pkg/chsm/readscope.h"
#include "vix/object/ObjectCategory.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/rtti/Class.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vixfuzz::detail {

inline void CollectTriggers(vix::chsm::Component* node, std::vector<const vix::chsm::Trigger*>& out) {
  if (auto* trigger = static_cast<const vix::chsm::Trigger*>(
          vix::chsm::Trigger::GetClassStatic()->Cast(node)))
    out.push_back(trigger);
  for (size_t i = 0; i < node->GetChildCount(); ++i)
    CollectTriggers(node->GetChild(i), out);
}

// As the state-machine component hands its entity's events to the machine:
// the event, then per update the events of the queued event actions (posted
// back to the entity, so to the machine) and the tick.
inline void SendGameEvents(const vix::chsm::Machine& machine, vix::chsm::ComponentInstance* instance) {
  using namespace tolv::ent;
  KilledEvent killed;
  HealedEvent healed;
  HurtEvent hurt;
  event::HealthEvent health;
  event::KnockedbackEvent knocked;
  event::FloorCollisionEvent floor;
  event::FallCollisionEvent fall;
  event::CollisionEvent hit(nullptr, "attack", "body");
  TimerExpiredEvent timer("A");
  event::AnimFinishEvent finished("run");
  const vix::event::Event* const events[] = {&killed, &healed, &hurt, &health, &knocked,
                                             &floor,  &fall,   &hit,  &timer,  &finished};
  vix::vector<const vix::chsm::Action*> out;
  vix::chsm::TickEvent tick;
  for (const vix::event::Event* event : events) {
    machine.HandleEvent(instance, event);
    machine.ProcessActions(instance, out);
    for (const vix::chsm::Action* action : out)
      if (auto* carrier = static_cast<const vix::chsm::EventAction*>(
              vix::chsm::EventAction::GetClassStatic()->Cast(action)))
        if (carrier->GetEvent() != nullptr)
          machine.HandleEvent(instance, carrier->GetEvent());
    machine.HandleEvent(instance, &tick);
  }
}

inline void Run(vix::chsm::ComponentAsset& asset) {
  auto* machine = static_cast<vix::chsm::Machine*>(
      vix::chsm::Machine::GetClassStatic()->Cast(asset.GetRoot()));
  if (machine == nullptr)
    return;
  std::unique_ptr<vix::chsm::ComponentInstance> instance(asset.CreateInstance(nullptr));
  machine->Restart(instance.get());
  std::vector<const vix::chsm::Trigger*> triggers;
  CollectTriggers(machine, triggers);
  vix::vector<const vix::chsm::Action*> out;
  vix::chsm::TickEvent tick;
  for (int round = 0; round < 2; ++round) {
    for (const vix::chsm::Trigger* trigger : triggers) {
      trigger->Activate(instance.get());
      machine->ProcessActions(instance.get(), out);
      trigger->Deactivate(instance.get());
    }
    machine->ProcessActions(instance.get(), out);
    machine->HandleEvent(instance.get(), &tick);
  }
  SendGameEvents(*machine, instance.get());
  if (const vix::chsm::State* root = machine->GetFirstState())
    root->Exit(instance.get(), nullptr);
}

} // namespace vixfuzz::detail

namespace vixfuzz {

// Reads one state-machine file from the reader and runs it (see above). A
// damaged input that reaches an orderly stop ends that input only.
inline void ReadAndRunMachine(vix::reflect::IDeserializer& reader) {
  static bool sInitialized = [] {
    vix::rtti::Class::InitializeClasses();
    vix::chsm::ComponentAsset::ForceLink();
    return true;
  }();
  (void)sInitialized;
  // Whatever a failed read or a refused tree leaves behind is freed when the
  // scope ends, as the asset loader's read does.
  vix::chsm::ReadScope scope;
  vix::rtti::ICastable* instance = nullptr;
  if (!vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance)) {
    delete instance;
    return;
  }
  // The loader stops the program for a file that holds no component.
  if (vix::chsm::Component::GetClassStatic()->Cast(instance) == nullptr) {
    delete instance;
    return;
  }
  vix::chsm::Component* root =
      vix::chsm::AdoptTree(static_cast<vix::chsm::Component*>(instance), "fuzz input");
  if (root == nullptr)
    return;
  scope.Keep(root);
  vix::chsm::ComponentAsset asset(root);
  detail::Run(asset);
}

} // namespace vixfuzz
