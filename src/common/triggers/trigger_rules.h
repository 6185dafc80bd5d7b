// What the game triggers' rules share: the exact-class test of an event and
// the hand-over of a recognised event to the child of the matching named
// class.
#pragma once

#include "pkg/chsm/trigger.h"
#include "vix/object/Event.h"

namespace tolv::ent::trigger {

// The event as an EventType, or null.
template <typename EventType> const EventType* As(const vix::event::Event* event) {
  return static_cast<const EventType*>(EventType::GetClassStatic()->Cast(event));
}

// Hands the event to the last child named name when that child is a
// NamedType; a missing child or one of another class gets nothing.
template <typename NamedType>
void RouteToNamedChild(const vix::chsm::Trigger& trigger, const vix::PoolString& name,
                       vix::chsm::ComponentInstance* instance, const vix::event::Event* event) {
  vix::chsm::Component* child = trigger.FindChild(name);
  if (auto* named = static_cast<const NamedType*>(NamedType::GetClassStatic()->Cast(child)))
    named->HandleEvent(instance, event);
}

} // namespace tolv::ent::trigger
