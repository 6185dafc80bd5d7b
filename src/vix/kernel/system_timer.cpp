#include "vix/kernel/system_timer.h"

#include "platform/winmm/timer.h"
#include "vix/kernel/debug.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace vix {
namespace {

// Incremented by the timer's own thread, read on the main thread.
std::atomic<uint32_t> gTimerTicks{0};
uint32_t giTimerPeriod = 0;
TimerTickSource gpTickSource = nullptr;

void TimerTick(uint32_t /*timerid*/, uintptr_t /*userdata*/) {
  gTimerTicks.fetch_add(1, std::memory_order_relaxed);
}

// The period is never ended and the timer never stopped: both last as long as
// the process.
bool StartTimer() {
  plat::TimerCaps caps{};
  plat::GetTimerDevCaps(caps);
  const uint32_t period = ChooseTimerPeriod(caps.miPeriodMin, caps.miPeriodMax);
  plat::BeginTimerPeriod(period);
  giTimerPeriod = period;
  const uint32_t timerid = plat::SetPeriodicTimerEvent(1, period, TimerTick, 0);
  VIX_ASSERT(timerid != 0);
  vixprintf("Starting Timer<%d>\n", int(timerid));
  return true;
}

} // namespace

uint32_t ChooseTimerPeriod(uint32_t periodmin, uint32_t periodmax) {
  return std::min(std::max(periodmin, 1u), periodmax);
}

uint32_t GetTimerPeriod() { return giTimerPeriod; }

void SetTimerTickSource(TimerTickSource source) { gpTickSource = source; }

float GetTimerSeconds() {
  constexpr float kfSecondsPerTick = 0.001f;
  if (gpTickSource != nullptr)
    return float(double(gpTickSource()) * double(kfSecondsPerTick));
  static const bool sbStarted = StartTimer();
  (void)sbStarted;
  return float(double(gTimerTicks.load(std::memory_order_relaxed)) * double(kfSecondsPerTick));
}

float GetTimerSecondsSinceStart() {
  static const float sfFirst = GetTimerSeconds();
  return GetTimerSeconds() - sfFirst;
}

void VixSleepMSec(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace vix
