// Something that can be told about events.
#pragma once

namespace vix::event {

class Event;

class EventListener {
public:
  // Returns whether the event was handled; the base handles nothing.
  virtual bool Notify(const Event* event);
  virtual ~EventListener() = default;
};

} // namespace vix::event
