#include "platform/winmm/timer.h"

#include "platform/heap_allocator.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace plat {
namespace {

constexpr TimerCaps kDeviceCaps = {1, 1000000};

struct TimerEvent {
  uint32_t miId;
  uint32_t miDelay;
  TimerEventRoutine mpRoutine;
  uintptr_t mUserData;
};

// Shared by the event threads and the callers. Built on first use and never
// destroyed: the event threads run until the process ends, past static
// destruction.
struct TimerState {
  std::mutex mLock; // held while a routine runs and while the state changes
  std::vector<TimerEvent*> mEvents;
  TimerCaps mInjectedCaps = {};
  bool mbCapsInjected = false;
  bool mbHeld = false;
  uint32_t miNextId = 1;
};

// The state, the events and their threads' start-up blocks come from the C
// heap: the first timer may be started while a level's memory manager is
// current, and the threads outlive every level.
TimerState& State() {
  static TimerState* sState = [] {
    HeapScope heap;
    return new TimerState;
  }();
  return *sState;
}

void RunEvent(const TimerEvent* event) {
  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(event->miDelay);
  auto next = clock::now() + period;
  for (;;) {
    std::this_thread::sleep_until(next);
    {
      TimerState& state = State();
      std::lock_guard<std::mutex> guard(state.mLock);
      if (!state.mbHeld)
        event->mpRoutine(event->miId, event->mUserData);
    }
    next += period;
    // Late calls are made up at once, so that the count of calls follows the
    // elapsed time; after a long stall (a suspended process) the schedule
    // starts again from now.
    const auto now = clock::now();
    if (now - next > period * 100)
      next = now + period;
  }
}

} // namespace

void GetTimerDevCaps(TimerCaps& caps) {
  TimerState& state = State();
  std::lock_guard<std::mutex> guard(state.mLock);
  caps = state.mbCapsInjected ? state.mInjectedCaps : kDeviceCaps;
}

bool BeginTimerPeriod(uint32_t period) {
  TimerCaps caps;
  GetTimerDevCaps(caps);
  return period >= caps.miPeriodMin && period <= caps.miPeriodMax && period > 0;
}

uint32_t SetPeriodicTimerEvent(uint32_t delay, uint32_t /*resolution*/, TimerEventRoutine routine,
                               uintptr_t userdata) {
  TimerCaps caps;
  GetTimerDevCaps(caps);
  if (routine == nullptr || delay == 0 || delay > caps.miPeriodMax)
    return 0;
  TimerState& state = State();
  std::lock_guard<std::mutex> guard(state.mLock);
  HeapScope heap;
  auto* event = new TimerEvent{state.miNextId, delay, routine, userdata};
  try {
    std::thread(RunEvent, event).detach();
  } catch (const std::system_error&) {
    delete event;
    return 0;
  }
  state.mEvents.push_back(event);
  return state.miNextId++;
}

void InjectTimerCaps(const TimerCaps* caps) {
  TimerState& state = State();
  std::lock_guard<std::mutex> guard(state.mLock);
  state.mbCapsInjected = caps != nullptr;
  state.mInjectedCaps = caps ? *caps : TimerCaps{};
}

void HoldTimerEvents(bool hold) {
  TimerState& state = State();
  std::lock_guard<std::mutex> guard(state.mLock);
  state.mbHeld = hold;
}

void StepTimerEvents(int count) {
  TimerState& state = State();
  std::lock_guard<std::mutex> guard(state.mLock);
  for (int i = 0; i < count; ++i)
    for (const TimerEvent* event : state.mEvents)
      event->mpRoutine(event->miId, event->mUserData);
}

} // namespace plat
