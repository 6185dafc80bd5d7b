// The multimedia timer of this platform: device capabilities, the timer period
// and periodic timer events. An event is a thread that calls its routine once
// per delay; the routine runs on that thread.
#pragma once

#include <cstdint>

namespace plat {

struct TimerCaps {
  uint32_t miPeriodMin; // shortest period the device supports, in ms
  uint32_t miPeriodMax; // longest period, in ms
};

using TimerEventRoutine = void (*)(uint32_t timerid, uintptr_t userdata);

// Fills the device capabilities: 1 ms to 1000000 ms here, or the values that
// InjectTimerCaps gave. Always succeeds.
void GetTimerDevCaps(TimerCaps& caps);

// Asks for the timer resolution; false when the period lies outside the
// device capabilities. The period never ends before the process does.
bool BeginTimerPeriod(uint32_t period);

// Starts a periodic event that calls routine(timerid, userdata) every delay
// milliseconds, from its own thread, until the process ends. Returns the
// timer id (1, 2, ...), or 0 when there is no routine or the delay is 0 or
// above the device's maximum period.
uint32_t SetPeriodicTimerEvent(uint32_t delay, uint32_t resolution, TimerEventRoutine routine,
                               uintptr_t userdata);

// Test hooks. InjectTimerCaps replaces the device capabilities (null restores
// the device's own). HoldTimerEvents(true) stops every event from calling its
// routine (it returns once no routine is running) until it is called with
// false; StepTimerEvents(n) calls every event's routine n times at once on the
// calling thread.
void InjectTimerCaps(const TimerCaps* caps);
void HoldTimerEvents(bool hold);
void StepTimerEvents(int count);

} // namespace plat
