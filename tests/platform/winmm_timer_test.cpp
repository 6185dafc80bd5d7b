/*
 * Checks the periodic timer events by counting their calls: an event gets a slot number as its
 * user data, and CountCall books each call under that slot for the test to wait on. The injected
 * caps and the hold on events apply to the whole process, so a test that sets them also puts them
 * back before it ends.
 */
#include "platform/winmm/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// One counter per event; the user data selects it. Events run until the
// program ends, so the counters live as long, and each event a test sets
// takes a slot no earlier event uses (a test run again in the same process,
// --gtest_repeat, counts only its own events).
constexpr int kSlots = 256;
std::atomic<uint32_t> gCalls[kSlots];
std::atomic<uint32_t> gLastId[kSlots];
// Slot 0 is never handed out: the refused events name it, and its count has to stay zero.
int gNextSlot = 1;

int NewSlot() {
  if (gNextSlot < kSlots)
    return gNextSlot++;
  // Slots 1 to 255 serve 85 runs of the three events set here; after that the test fails, but the
  // index stays within the arrays.
  ADD_FAILURE() << "no counter left for another event";
  return kSlots - 1;
}

void CountCall(uint32_t timerid, uintptr_t userdata) {
  // The id is stored before the count goes up, so a test that has seen the count reach its target
  // also finds an id.
  gLastId[userdata].store(timerid);
  gCalls[userdata].fetch_add(1);
}

// Waits (at most two seconds) until the counter reaches the target.
bool WaitForCalls(int slot, uint32_t target) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (gCalls[slot].load() < target) {
    if (std::chrono::steady_clock::now() > limit)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(WinmmTimer, DeviceCapsAreInjectable) {
  plat::TimerCaps caps{};
  plat::GetTimerDevCaps(caps);
  EXPECT_EQ(caps.miPeriodMin, 1u);
  EXPECT_EQ(caps.miPeriodMax, 1000000u);

  // A minimum above the maximum is reported as given: the caps are not checked or put in order.
  const plat::TimerCaps injected{5, 3};
  plat::InjectTimerCaps(&injected);
  plat::GetTimerDevCaps(caps);
  EXPECT_EQ(caps.miPeriodMin, 5u);
  EXPECT_EQ(caps.miPeriodMax, 3u);

  plat::InjectTimerCaps(nullptr);
  plat::GetTimerDevCaps(caps);
  EXPECT_EQ(caps.miPeriodMin, 1u);
}

TEST(WinmmTimer, PeriodMustLieWithinTheCaps) {
  const plat::TimerCaps injected{2, 10};
  plat::InjectTimerCaps(&injected);
  EXPECT_FALSE(plat::BeginTimerPeriod(0));
  EXPECT_FALSE(plat::BeginTimerPeriod(1));
  // Both ends of the range, 2 and 10, are themselves allowed.
  EXPECT_TRUE(plat::BeginTimerPeriod(2));
  EXPECT_TRUE(plat::BeginTimerPeriod(10));
  EXPECT_FALSE(plat::BeginTimerPeriod(11));
  plat::InjectTimerCaps(nullptr);
}

TEST(WinmmTimer, RefusedEventsGiveIdZero) {
  EXPECT_EQ(plat::SetPeriodicTimerEvent(1, 1, nullptr, 0), 0u);
  EXPECT_EQ(plat::SetPeriodicTimerEvent(0, 1, CountCall, 0), 0u);
  const plat::TimerCaps injected{0, 0};
  plat::InjectTimerCaps(&injected);
  EXPECT_EQ(plat::SetPeriodicTimerEvent(1, 1, CountCall, 0), 0u);
  plat::InjectTimerCaps(nullptr);
  EXPECT_EQ(gCalls[0].load(), 0u);
}

TEST(WinmmTimer, EventCallsItsRoutineEveryMillisecond) {
  const int first = NewSlot();
  const uint32_t id = plat::SetPeriodicTimerEvent(1, 1, CountCall, uintptr_t(first));
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitForCalls(first, 20));
  EXPECT_EQ(gLastId[first].load(), id);

  const int next = NewSlot();
  const uint32_t second = plat::SetPeriodicTimerEvent(1, 1, CountCall, uintptr_t(next));
  EXPECT_GT(second, id);
  ASSERT_TRUE(WaitForCalls(next, 5));
  EXPECT_EQ(gLastId[next].load(), second);
}

TEST(WinmmTimer, HeldEventsOnlyRunWhenStepped) {
  const int slot = NewSlot();
  ASSERT_NE(plat::SetPeriodicTimerEvent(1, 1, CountCall, uintptr_t(slot)), 0u);
  ASSERT_TRUE(WaitForCalls(slot, 1));

  plat::HoldTimerEvents(true);
  // Read after the hold has returned: a call still under way then would change the count and fail
  // the comparison below.
  const uint32_t held = gCalls[slot].load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(gCalls[slot].load(), held);
  plat::StepTimerEvents(3);
  // One call a step for a period of 1, all of them finished when the stepping returns.
  EXPECT_EQ(gCalls[slot].load(), held + 3);

  plat::HoldTimerEvents(false);
  EXPECT_TRUE(WaitForCalls(slot, held + 10));
}

} // namespace
