/*
 * Checks the millisecond timer, which starts on the first reading and then counts ticks by itself.
 * Checks of that first start run in a fresh process, since a timer started by another test would
 * hide it. Where exact values matter, the test holds the timer's events and steps them by hand;
 * elsewhere it waits for real ticks with a time limit.
 */
#include "vix/kernel/system.h"
#include "vix/kernel/system_timer.h"

#include "platform/winmm/timer.h"
#include "testing/death.h"
#include "mem_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Bodies of the fresh-process checks below.
void StartWithCaps(uint32_t periodmin, uint32_t periodmax) {
  const plat::TimerCaps caps{periodmin, periodmax};
  // The caps must be in place before the first reading, which chooses the period from them.
  plat::InjectTimerCaps(&caps);
  if (vix::GetTimerPeriod() != 0)
    std::_Exit(2);
  vix::GetTimerSeconds();
  std::fprintf(stderr, "period=%u\n", vix::GetTimerPeriod());
  std::fflush(stderr);
  std::_Exit(0);
}

// With the timer held from its start, the tick count is exactly the number of
// steps.
void CheckHeldSeconds() {
  plat::HoldTimerEvents(true);
  bool ok = vix::GetTimerSeconds() == 0.0f;
  ok = ok && vix::GetTimerSecondsSinceStart() == 0.0f;
  // 1000 steps times double(0.001f) is slightly above 1 and rounds to exactly 1.0f, so equality
  // holds.
  plat::StepTimerEvents(1000);
  ok = ok && vix::GetTimerSeconds() == 1.0f;
  plat::StepTimerEvents(234);
  // The product is formed in double from the float constant and then rounded to float. Another
  // order of conversions could differ in the last bit.
  ok = ok && vix::GetTimerSeconds() == float(1234.0 * double(0.001f));
  ok = ok && vix::GetTimerSecondsSinceStart() == vix::GetTimerSeconds();
  std::_Exit(ok ? 0 : 1);
}

TEST(SystemTimer, PeriodComesFromTheDeviceCaps) {
  struct Case {
    uint32_t min, max, period;
  };
  // The period is 1, raised to the minimum and then capped by the maximum, so with 5 and 3 the
  // maximum wins. Two zeros give 0, with which the timer cannot start.
  const Case cases[] = {{0, 1000000, 1}, {1, 1000000, 1}, {5, 3, 3}, {2, 10, 2}, {0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(vix::ChooseTimerPeriod(c.min, c.max), c.period) << c.min << " " << c.max;
}

TEST(SystemTimerDeathTest, FirstReadStartsTheTimer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  VIXTEST_EXPECT_EXIT_WITH_OUTPUT(StartWithCaps(5, 3), testing::ExitedWithCode(0), "^Starting Timer<1>\nperiod=3\n$");
  VIXTEST_EXPECT_EXIT_WITH_OUTPUT(StartWithCaps(0, 1000000), testing::ExitedWithCode(0), "^Starting Timer<1>\nperiod=1\n$");
  EXPECT_DEATH(StartWithCaps(0, 0), vixtest::AssertCondition("timerid != 0"));
}

TEST(SystemTimerDeathTest, SecondsAreTicksTimesOneMillisecond) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckHeldSeconds(), testing::ExitedWithCode(0), "");
}

// The timer's state and its thread outlive the memory manager that was
// current when the first reading started them: a test's own manager (or a
// level's) goes, its memory is written over, and the timer still ticks. Run
// in a program of its own, where no reading came before.
TEST(SystemTimerDeathTest, ATimerStartedUnderAPassingManagerKeepsTicking) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The inner scope closes before the memory is overwritten, so the manager is no longer current
  // by then. The five-second limit turns a stalled timer into the word stopped instead of an
  // endless loop.
  EXPECT_EXIT(
      {
        {
          memtest::OwnManager own;
          {
            memtest::CurrentManagerScope current(own.mManager);
            vix::GetTimerSeconds();
          }
          std::memset(own.mBlock, 0xA5, memtest::OwnManager::kBlock);
        }
        const float start = vix::GetTimerSeconds();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (vix::GetTimerSeconds() < start + 0.05f && std::chrono::steady_clock::now() < limit)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::fprintf(stderr, "%s\n", vix::GetTimerSeconds() >= start + 0.05f ? "ticking" : "stopped");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "ticking");
}

TEST(SystemTimer, TickAdvancesWithTime) {
  const float start = vix::GetTimerSeconds();
  EXPECT_GE(vix::GetTimerPeriod(), 1u);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (vix::GetTimerSeconds() < start + 0.01f && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(vix::GetTimerSeconds(), start + 0.01f);
}

TEST(SystemTimer, SinceStartCountsFromItsFirstCall) {
  vix::GetTimerSeconds();
  plat::HoldTimerEvents(true);
  const float first = vix::GetTimerSecondsSinceStart();
  plat::StepTimerEvents(250);
  EXPECT_NEAR(vix::GetTimerSecondsSinceStart() - first, 0.25f, 1e-5f);
  // The hold applies to the whole process, so it is released for later tests that wait for real
  // ticks.
  plat::HoldTimerEvents(false);
}

TEST(SystemTimer, SleepSuspendsForAtLeastTheTime) {
  const double before = vix::GetHighResSeconds();
  vix::VixSleepMSec(20);
  // The bound leaves one millisecond of slack below the 20 requested. There is no upper bound, as
  // the scheduler may resume the thread late.
  EXPECT_GE(vix::GetHighResSeconds() - before, 0.019);
}

} // namespace
