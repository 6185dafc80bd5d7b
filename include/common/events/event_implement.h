// The class object of a game event declared with TOLV_GAME_EVENT: included
// only by the event's own source file.
//
//   TOLV_IMPLEMENT_GAME_EVENT(tolv::ent::event, PlayAnimationEvent);
//
// registers the class under its unqualified name with the parent
// vix::event::Event and a factory that builds it with its defaults, and
// describes its PROPERTY fields in declaration order, each followed by its
// annotation.
#pragma once

#include "common/events/event_form.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace tolv::ent {

template <typename EventType> class EventDescriber {
public:
  explicit EventDescriber(vix::reflect::Description& description) : mDescription(description) {}

  template <typename T>
  void operator()(PropertyFieldTag, const char* name, T EventType::*member,
                  const char* key = nullptr, const char* value = nullptr) {
    mDescription.AddProperty(vix::ConstString(name),
                             new vix::reflect::DirectObjectPropertyType<T>(member));
    if (key != nullptr)
      mDescription.AnnotateProperty(vix::ConstString(name), vix::ConstString(key),
                                    vix::ConstString(value));
  }
  template <typename T> void operator()(HiddenFieldTag, const char*, T EventType::*) {}

private:
  vix::reflect::Description& mDescription;
};

template <typename EventType> void DescribeGameEvent() {
  EventType::VisitFields(EventDescriber<EventType>(EventType::GetClassStatic()->Description()));
}

} // namespace tolv::ent

#define TOLV_IMPLEMENT_GAME_EVENT(space, name)                                                     \
  void space::name::Describe() { ::tolv::ent::DescribeGameEvent<space::name>(); }                  \
  VIX_RTTI_IMPLEMENT(space::name, #name)
