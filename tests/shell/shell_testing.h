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

#include <cstdlib>
#include <optional>
#include <string>

namespace shelltest {

// Sets (or, with nullopt, unsets) an environment variable for its lifetime.
class ScopedEnv {
public:
  ScopedEnv(const char* name, std::optional<std::string> value) : mName(name) {
    if (const char* old = std::getenv(name))
      mOld = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (mOld)
      ::setenv(mName, mOld->c_str(), 1);
    else
      ::unsetenv(mName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* mName;
  std::optional<std::string> mOld;
};

} // namespace shelltest
