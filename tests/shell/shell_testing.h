// Shared pieces of the game shell's tests: the classes they send around.
#pragma once

#include "vix/object/Event.h"

namespace shelltest {

// Runs the class initialisation once.
void InitializeOnce();

// An event cloned by the generic clone (one int property).
class ProbeEvent : public vix::rtti::RTTI<ProbeEvent, vix::event::Event> {
public:
  static void Describe();
  ProbeEvent() = default;
  explicit ProbeEvent(int value) : miValue(value) {}
  int miValue = 0;
};

// An event with its own clone, which counts live instances.
class CountedEvent : public vix::rtti::RTTI<CountedEvent, vix::event::Event> {
public:
  CountedEvent() { ++sLive; }
  explicit CountedEvent(int value) : miValue(value) { ++sLive; }
  ~CountedEvent() override { --sLive; }
  CountedEvent(const CountedEvent&) = delete;
  CountedEvent& operator=(const CountedEvent&) = delete;
  Object* Clone() const override { return new CountedEvent(miValue); }

  int miValue = 0;
  static int sLive;
};

} // namespace shelltest
