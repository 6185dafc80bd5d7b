/*
 * Exercises the two lock types and their scoped holders. A holder is built over a lock without
 * taking it; Lock and UnLock do that, and IsLocked reports the state of the holder. Plain counters
 * shared by two threads show the exclusion, and the death tests fix the rule that a holder has to
 * be unlocked before it is destroyed.
 */
#include "vix/kernel/mutex.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Mutex, HolderLocksAndUnlocks) {
  vix::mutex m("test");
  EXPECT_STREQ(m.GetName(), "test");
  vix::MutexLock lock(m);
  EXPECT_FALSE(lock.IsLocked());
  lock.Lock();
  EXPECT_TRUE(lock.IsLocked());
  lock.UnLock();
  EXPECT_FALSE(lock.IsLocked());
}

TEST(Mutex, TwoHoldersOnOneThreadDoNotBlock) {
  vix::mutex m("memorymanager");
  vix::MutexLock a(m);
  vix::MutexLock b(m);
  a.Lock();
  b.Lock();
  EXPECT_TRUE(a.IsLocked());
  EXPECT_TRUE(b.IsLocked());
  b.UnLock();
  EXPECT_TRUE(a.IsLocked());
  a.UnLock();
}

TEST(Mutex, ExcludesOtherThreads) {
  vix::mutex m("shared");
  vix::critsect cs("fmod_critsect");
  // Plain integers on purpose: without exclusion, increments would be lost and the totals would
  // fall short of 2 * 10000.
  int counter = 0;
  int counter2 = 0;
  auto work = [&] {
    for (int i = 0; i < 10000; ++i) {
      vix::MutexLock lock(m);
      lock.Lock();
      ++counter;
      lock.UnLock();
      vix::CritSectLock cl(cs);
      cl.Lock();
      ++counter2;
      cl.UnLock();
    }
  };
  std::thread t1(work), t2(work);
  t1.join();
  t2.join();
  EXPECT_EQ(counter, 20000);
  EXPECT_EQ(counter2, 20000);
}

TEST(Mutex, HeldMutexBlocksAnotherThread) {
  vix::mutex m("held");
  vix::MutexLock lock(m);
  lock.Lock();
  std::atomic<bool> acquired{false};
  // The attempt needs a second thread, because the owning thread would be let in again. Joining
  // before the check makes the result final.
  std::thread t([&] { acquired = m.Handle().TryWait(); if (acquired) m.Handle().Release(); });
  t.join();
  EXPECT_FALSE(acquired);
  lock.UnLock();
}

TEST(CritSect, ReentrantAndReportsLocked) {
  vix::critsect cs("fmod_critsect");
  vix::CritSectLock a(cs);
  vix::CritSectLock b(cs);
  a.Lock();
  b.Lock();
  EXPECT_TRUE(a.IsLocked());
  b.UnLock();
  a.UnLock();
  EXPECT_FALSE(a.IsLocked());
}

TEST(MutexDeathTest, DestroyingALockedHolderStops) {
  EXPECT_DEATH(
      {
        vix::mutex m("m");
        vix::MutexLock lock(m);
        lock.Lock();
      },
      vixtest::AssertCondition("mblocked == false"));
  EXPECT_DEATH(
      {
        vix::critsect c("c");
        vix::CritSectLock lock(c);
        lock.Lock();
      },
      vixtest::AssertCondition("mblocked == false"));
}

} // namespace
