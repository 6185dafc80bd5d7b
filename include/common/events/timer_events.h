// Named countdown timers: start and stop requests to the timer component,
// and its report that a timer ran out.
#pragma once

#include "common/events/event_form.h"

namespace tolv::ent::event {

// Time in seconds; 0 or less takes the time the timer data gives the name.
TOLV_GAME_EVENT(StartTimerEvent, OWN_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""),
                (PROPERTY, float, Time, mfTime, 0.0f), (PROPERTY, bool, Restart, mbRestart, true));
TOLV_GAME_EVENT(StopTimerEvent, GENERIC_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));

} // namespace tolv::ent::event

namespace tolv::ent {

TOLV_GAME_EVENT(TimerExpiredEvent, OWN_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));

} // namespace tolv::ent
