// The rules the game triggers share. Each answers whether it recognised the
// event; events are recognised by their exact class (every game event derives
// from vix::event::Event directly).
#pragma once

#include "pkg/chsm/trigger.h"
#include "vix/object/Event.h"

#include <optional>

namespace tolv::ent::trigger {

// The event as an EventType, or null.
template <typename EventType> const EventType* As(const vix::event::Event* event) {
  return static_cast<const EventType*>(EventType::GetClassStatic()->Cast(event));
}

// An OnEvent sets the trigger, an OffEvent (when given) clears it.
template <typename OnEvent, typename OffEvent = void>
bool OnOffRule(const vix::chsm::Trigger& trigger, vix::chsm::ComponentInstance* instance,
               const vix::event::Event* event) {
  if (As<OnEvent>(event) != nullptr) {
    trigger.Activate(instance);
    return true;
  }
  if constexpr (!std::is_void_v<OffEvent>) {
    if (As<OffEvent>(event) != nullptr) {
      trigger.Deactivate(instance);
      return true;
    }
  }
  return false;
}

// A named trigger: an EventType whose name (name_of) equals the trigger's
// name, by text, sets it; every EventType is recognised.
template <typename EventType, typename NameOf>
bool NamedRule(const vix::chsm::Trigger& trigger, vix::chsm::ComponentInstance* instance,
               const vix::event::Event* event, NameOf name_of) {
  const EventType* typed = As<EventType>(event);
  if (typed == nullptr)
    return false;
  if (name_of(*typed) == trigger.GetName())
    trigger.Activate(instance);
  return true;
}

// A routing trigger: an EventType sets it, then goes to the last child whose
// name is the event's name (name_of; none when it gives nothing) when that
// child is a NamedType. A missing child or one of another class gets nothing.
template <typename EventType, typename NamedType, typename NameOf>
bool RoutingRule(const vix::chsm::Trigger& trigger, vix::chsm::ComponentInstance* instance,
                 const vix::event::Event* event, NameOf name_of) {
  const EventType* typed = As<EventType>(event);
  if (typed == nullptr)
    return false;
  trigger.Activate(instance);
  const std::optional<vix::PoolString> name = name_of(*typed);
  if (!name)
    return true;
  vix::chsm::Component* child = trigger.FindChild(*name);
  if (auto* named = static_cast<const NamedType*>(NamedType::GetClassStatic()->Cast(child)))
    named->HandleEvent(instance, event);
  return true;
}

} // namespace tolv::ent::trigger
