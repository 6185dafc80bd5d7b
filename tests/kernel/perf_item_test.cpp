/*
 * Tests the timing items and the tracker that holds them against a clock moved by hand. The
 * fixture holds the millisecond tick, so an interval between Enter and Exit lasts exactly as long
 * as Advance says and the expected cycle counts can be compared for equality. Calculate closes a
 * frame: it moves the accumulated cycles into a ten-frame average and does the same for child
 * items. The tracker is shared by the whole process, so its tests compare list sizes with a count
 * taken beforehand.
 */
#include "vix/kernel/perf_item.h"

#include "vix/kernel/system.h"
#include "vix/kernel/system_timer.h"
#include "vix/mem/memmanager.h"

#include "platform/winmm/timer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vix::CPerformanceItem;
using vix::CPerformanceTracker;

// Holds the millisecond tick so that the tests move it by hand.
class PerfItem : public testing::Test {
protected:
  void SetUp() override {
    vix::GetTimerSeconds();
    plat::HoldTimerEvents(true);
  }
  void TearDown() override { plat::HoldTimerEvents(false); }

  // Has to use the same conversion and truncation as the item's own stamp, since the tests compare
  // the two for equality.
  static int64_t Stamp() { return int64_t(double(vix::GetTimerSeconds()) * vix::CSystem::GetClockRate()); }
  // Cycles that pass while the tick moves on by the given count.
  static int64_t Advance(int ticks) {
    // Measured as the difference of two truncated stamps, just as an item does it, so the result
    // matches an interval exactly where ticks times the clock rate might be off by rounding.
    const int64_t before = Stamp();
    plat::StepTimerEvents(ticks);
    return Stamp() - before;
  }
};

TEST_F(PerfItem, StampsAreTimerSecondsInCycles) {
  EXPECT_EQ(CPerformanceItem::CurrentStamp(), Stamp());
  const int64_t cycles = Advance(1);
  EXPECT_NEAR(double(cycles), vix::CSystem::GetClockRate() * 0.001, 1e3);
}

TEST_F(PerfItem, AverageIsTheLastTenFrames) {
  CPerformanceItem item("work");
  EXPECT_EQ(item.GetName(), "work");
  item.Enter();
  const int64_t cycles = Advance(5);
  item.Exit();
  EXPECT_EQ(item.GetAccumulated(), cycles);
  EXPECT_EQ(item.GetExitStamp() - item.GetEnterStamp(), cycles);

  // The frame's cycles are divided by ten even though nine of the frames were empty, so a single
  // interval shows up as a tenth of its length.
  EXPECT_EQ(item.Calculate(), cycles / 10);
  EXPECT_EQ(item.GetAccumulated(), 0);
  for (int frame = 1; frame < 10; ++frame)
    EXPECT_EQ(item.Calculate(), cycles / 10) << frame;
  // The eleventh call pushes the busy frame out of the ten-frame window, leaving only empty
  // frames.
  EXPECT_EQ(item.Calculate(), 0);
}

TEST_F(PerfItem, IntervalsAccumulateWithinAFrame) {
  CPerformanceItem item("work");
  int64_t total = 0;
  for (int ticks : {1, 2, 3}) {
    item.Enter();
    total += Advance(ticks);
    item.Exit();
    Advance(7); // outside the item
  }
  // The intervals of 1, 2 and 3 ticks add up to 6; the three gaps of 7 ticks between Exit and the
  // next Enter are left out.
  EXPECT_EQ(item.GetAccumulated(), total);
  EXPECT_EQ(item.Calculate(), total / 10);
}

TEST_F(PerfItem, ExitWithoutEnterCountsFromThePreviousEnter) {
  Advance(3);
  CPerformanceItem fresh("fresh");
  fresh.Exit();
  // A new item's enter stamp is zero, so an Exit without an Enter adds the entire current stamp.
  EXPECT_EQ(fresh.GetAccumulated(), Stamp());

  CPerformanceItem item("again");
  item.Enter();
  const int64_t first = Advance(2);
  item.Exit();
  const int64_t second = Advance(4);
  item.Exit();
  // Exit leaves the enter stamp in place. The first Exit adds 2 ticks, the second measures from
  // the same Enter and adds 2 + 4 = 6, which makes 8 in total.
  EXPECT_EQ(item.GetAccumulated(), first + (first + second));
}

TEST_F(PerfItem, ChildrenAreCalculatedWithTheirParent) {
  CPerformanceItem parent("frame"), child("draw"), grandchild("sort");
  parent.AddItem(&child);
  child.AddItem(&grandchild);
  ASSERT_EQ(parent.GetItemList().size(), 1u);
  EXPECT_EQ(parent.GetItemList().front(), &child);
  EXPECT_EQ(parent.FindItem("draw"), &child);
  // The lookup covers direct children only; the grandchild is found through its own parent.
  EXPECT_EQ(parent.FindItem("sort"), nullptr);

  parent.Enter();
  child.Enter();
  grandchild.Enter();
  const int64_t inner = Advance(10);
  grandchild.Exit();
  const int64_t middle = inner + Advance(10);
  child.Exit();
  const int64_t outer = middle + Advance(10);
  parent.Exit();

  // Times are inclusive: 10 ticks for the innermost item, 20 for the middle and 30 for the outer
  // one. The single call on the parent also closes the frame of both levels below, so the children
  // are read with GetAverage and not calculated again.
  EXPECT_EQ(parent.Calculate(), outer / 10);
  EXPECT_EQ(child.GetAverage(), middle / 10);
  EXPECT_EQ(grandchild.GetAverage(), inner / 10);
  EXPECT_EQ(child.GetAccumulated(), 0);
  EXPECT_EQ(grandchild.GetAccumulated(), 0);
}

TEST_F(PerfItem, ChildrenKeepTheirOrderOfAddition) {
  CPerformanceItem parent("p"), b("b"), a("a"), c("c");
  parent.AddItem(&b);
  parent.AddItem(&a);
  parent.AddItem(&c);
  std::string order;
  for (const CPerformanceItem* item : parent.GetItemList())
    order += item->GetName();
  EXPECT_EQ(order, "bac");
}

#if !defined(VIX_SYSTEM_ALLOCATOR)
// Items are registered while a level's memory is current and stay past the
// level: the tree's own lists are not made in that memory.
TEST_F(PerfItem, TheTreesListsAreProgramMemory) {
  CPerformanceItem parent("p"), child("a child with a name longer than a short string");
  parent.AddItem(&child);
  // The address of the front element lies inside the list's node, so this tests where the node was
  // allocated, not the child.
  EXPECT_FALSE(vix::IsManagedMemory(&parent.GetItemList().front()));
}
#endif

TEST_F(PerfItem, RemovedChildrenLeaveListAndLookup) {
  CPerformanceItem parent("p"), first("same"), second("same"), other("other");
  parent.AddItem(&first);
  parent.AddItem(&other);
  parent.AddItem(&second);
  // Of two children with the same name, the one added last answers the lookup.
  EXPECT_EQ(parent.FindItem("same"), &second);
  parent.RemoveItem(&second);
  EXPECT_EQ(parent.FindItem("same"), &first); // the remaining namesake answers again
  parent.RemoveItem(&first);
  EXPECT_EQ(parent.FindItem("same"), nullptr);
  parent.RemoveItem(&first); // not a child any more: nothing happens
  ASSERT_EQ(parent.GetItemList().size(), 1u);
  EXPECT_EQ(parent.GetItemList().front(), &other);
  EXPECT_EQ(parent.FindItem("other"), &other);
}

TEST_F(PerfItem, TrackerForgetsRemovedItems) {
  const size_t before = CPerformanceTracker::GetItemList().size();
  {
    CPerformanceItem shortlived("tracked.shortlived");
    CPerformanceTracker::AddItem(&shortlived);
    EXPECT_EQ(CPerformanceTracker::GetItemList().size(), before + 1);
    // The tracker keeps pointers to items it does not own, so a local item must be taken out
    // before its scope ends.
    CPerformanceTracker::RemoveItem(&shortlived);
  }
  EXPECT_EQ(CPerformanceTracker::GetItemList().size(), before);
  CPerformanceTracker::Calculate(); // walks only living items
}

// Tracker items live as long as the tracker holds them.
CPerformanceItem gTrackedRoot("root");
CPerformanceItem gTrackedA("tracked.a");
CPerformanceItem gTrackedB("tracked.b");

TEST_F(PerfItem, TrackerSkipsItemsNamedRootAndDumpsItsChildren) {
  CPerformanceTracker& tracker = CPerformanceTracker::GetRef();
  EXPECT_EQ(tracker.GetRoot().GetName(), "root");
  const size_t before = CPerformanceTracker::GetItemList().size();
  CPerformanceTracker::AddItem(&gTrackedRoot);
  // An item named like the tracker's own root is refused without an error, and the list keeps its
  // size.
  EXPECT_EQ(CPerformanceTracker::GetItemList().size(), before);
  CPerformanceTracker::AddItem(&gTrackedA);
  CPerformanceTracker::AddItem(&gTrackedB);
  EXPECT_EQ(CPerformanceTracker::GetItemList().size(), before + 2);

  CPerformanceTracker::Calculate(); // opens a fresh interval
  gTrackedA.Enter();
  const int64_t cycles = Advance(100);
  gTrackedA.Exit();
  const int64_t rest = Advance(20);

  testing::internal::CaptureStdout();
  CPerformanceTracker::TextDump();
  const std::string dump = testing::internal::GetCapturedStdout();
  // 100 ticks of a millisecond averaged over ten frames are about 10 ms, so the dump shows a
  // number near 10000.
  const int64_t micro = vix::CSystem::ClockCyclesToMicroSeconds(cycles / 10);
  // No Calculate comes between the interval and the dump, so TextDump has to close the frame
  // itself. The search text also fixes that the two items follow each other in order of addition.
  EXPECT_NE(dump.find("tracked.a [" + std::to_string(micro) + " microsec]\ntracked.b [0 microsec]\n"),
            std::string::npos)
      << dump;
  // The root's time runs on from the last Calculate and so covers the 100 ticks and the 20 after
  // them. The comparison is not for equality because earlier frames may still be in the window.
  EXPECT_GE(tracker.GetRoot().GetAverage(), (cycles + rest) / 10);
}

} // namespace
