// Performance-item test support.
#pragma once

#include "vix/kernel/perf_item.h"
#include "vix/kernel/system_timer.h"

namespace perftest {

// Enters the item and exits it once the tick timer has moved on by at least
// `ticks` milliseconds, so that its accumulated time is not zero.
inline void TimeOverTicks(vix::CPerformanceItem& item, int ticks) {
  item.Enter();
  const float start = vix::GetTimerSeconds();
  while (vix::GetTimerSeconds() - start < (float(ticks) - 0.5f) * 0.001f)
    vix::VixSleepMSec(1);
  item.Exit();
}

} // namespace perftest
