// Helpers of the game world's tests: the set-up done once, a readable dump
// of every field of a game event, and distinctive values for every field.
#pragma once

#include "common/events/event_form.h"
#include "common/triggers/world_classes.h"

#include <cstdio>
#include <string>

namespace vix::ent {
class Entity;
}

namespace worldtest {

// Classes initialised, the world's classes linked, "data://" served.
void InitializeOnce();

// "Name=value;" for every field in declaration order, hidden ones included:
// texts as they are ("(null)" for the null string), bools as true/false,
// numbers with %g, vectors as (x,y,z), entity pointers as null/set.
template <typename EventType> std::string DumpFields(const EventType& event) {
  std::string out;
  auto text = [](const auto& value) -> std::string {
    using T = std::decay_t<decltype(value)>;
    char buffer[96];
    if constexpr (std::is_same_v<T, vix::PoolString>)
      return value.IsSet() ? value.c_str() : "(null)";
    else if constexpr (std::is_same_v<T, bool>)
      return value ? "true" : "false";
    else if constexpr (std::is_same_v<T, vix::TVector3<float>>)
      std::snprintf(buffer, sizeof(buffer), "(%g,%g,%g)", value.x, value.y, value.z);
    else if constexpr (std::is_pointer_v<T>)
      return value != nullptr ? "set" : "null";
    else
      std::snprintf(buffer, sizeof(buffer), "%g", double(value));
    return buffer;
  };
  EventType::VisitFields([&](auto, const char* name, auto member, auto...) {
    out += std::string(name) + "=" + text(event.*member) + ";";
  });
  return out;
}

// Gives every field a value that no default has, different per field.
template <typename EventType> void ScrambleFields(EventType& event, vix::ent::Entity* entity) {
  int index = 0;
  EventType::VisitFields([&](auto, const char* name, auto member, auto...) {
    auto& value = event.*member;
    using T = std::decay_t<decltype(value)>;
    ++index;
    if constexpr (std::is_same_v<T, vix::PoolString>)
      value = vix::AddPooledString((std::string("x-") + name).c_str());
    else if constexpr (std::is_same_v<T, bool>)
      value = !value;
    else if constexpr (std::is_same_v<T, vix::TVector3<float>>)
      value = vix::TVector3<float>(float(index), -2.5f, 7.25f);
    else if constexpr (std::is_pointer_v<T>)
      value = entity;
    else
      value = T(40 + index);
  });
}

} // namespace worldtest
