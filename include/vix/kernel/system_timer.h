// The millisecond tick: a periodic 1 ms timer whose callback only counts, read
// as seconds by the frame timing and the performance items; and sleeping.
#pragma once

#include <cstdint>

namespace vix {

// Tick count times 0.001, as a float. The first call starts the timer.
float GetTimerSeconds();
// Replaces the tick count GetTimerSeconds reads (null: the timer's own
// again), for tests that need a clock they set.
using TimerTickSource = uint32_t (*)();
void SetTimerTickSource(TimerTickSource source);
// Timer seconds since the first call of this function.
float GetTimerSecondsSinceStart();
// Suspends the calling thread for the given number of milliseconds.
void VixSleepMSec(int milliseconds);

// The timer period in ms, taken from the device capabilities when the timer
// starts: at least 1, at most the device's maximum. 0 while not started.
uint32_t GetTimerPeriod();
uint32_t ChooseTimerPeriod(uint32_t periodmin, uint32_t periodmax);

} // namespace vix
