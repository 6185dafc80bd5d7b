/*
 * Checks a buddy allocator, and a manager that switches between allocation from two ends and buddy
 * allocation, by comparing returned addresses with computed ones. The managed ranges are plain
 * numbers that are not dereferenced here; node records live in a separate real buffer, so a test
 * can also see whether they were all given back. The manager starts in static mode, must enter
 * dynamic mode before single blocks can be released, and refuses ClearTemp until it has left that
 * mode.
 */
#include "vix/mem/buddyzone.h"
#include "vix/mem/listzone.h"
#include "vix/mem/vrammanager.h"
#include "vix/mem/zonemanager.h"

#include "testing/death.h"

#include <gtest/gtest.h>

namespace {

using namespace vix;

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class BuddyZoneTest : public ::testing::Test {
protected:
  // Init can be given mProvider because the body runs after all members are built. Those depend on
  // declaration order: the buffer, the list zone over it, then the provider over that zone.
  BuddyZoneTest() { mZone.Init(0x10000, 4096, &mProvider, 256); }

  alignas(16) unsigned char mBook[16384] = {};
  CListZone mBookZone{mBook, sizeof(mBook)};
  TZoneManager<CListZone, CPlainZoneManagerTraits> mProvider{&mBookZone};
  BuddyZone mZone;
};

// Sizes round up to a power of two: 100 takes 128, so the second block starts at 0x10080. The 2048
// request needs an unsplit half, and only the upper one, at 0x10800, is left.
TEST_F(BuddyZoneTest, SplitsDownToTheRequestedOrder) {
  EXPECT_EQ(mZone.GetRootOrder(), 12);
  EXPECT_EQ(mZone.GetAlignedBase(), 0x10000u);
  EXPECT_EQ(Addr(mZone.Allocate(100)), 0x10000u);
  EXPECT_EQ(Addr(mZone.Allocate(100)), 0x10080u);
  EXPECT_EQ(Addr(mZone.Allocate(1)), 0x10100u); // order 1: 2 bytes
  EXPECT_EQ(Addr(mZone.Allocate(2048)), 0x10800u);
}

TEST_F(BuddyZoneTest, ReleasingEveryBlockDestroysTheTree) {
  void* a = mZone.Allocate(100);
  void* b = mZone.Allocate(100);
  ASSERT_NE(mZone.GetRoot(), nullptr);
  EXPECT_TRUE(mZone.Deallocate(a));
  EXPECT_NE(mZone.GetRoot(), nullptr);
  EXPECT_TRUE(mZone.Deallocate(b));
  EXPECT_EQ(mZone.GetRoot(), nullptr);
  EXPECT_EQ(mBookZone.GetAllocationBase(), mBookZone.GetBase()); // every node record went back
  for (int order = 0; order < BuddyZone::kOrders; ++order)
    EXPECT_EQ(mZone.FreeListCount(order), 0) << order;
  EXPECT_EQ(Addr(mZone.Allocate(100)), 0x10000u); // the root comes back
}

// 3000 rounds up to 4096, the root itself, so it can be served only while no other block is live.
TEST_F(BuddyZoneTest, WholeRangeOnlyWhileEmpty) {
  void* whole = mZone.Allocate(3000);
  EXPECT_EQ(Addr(whole), 0x10000u);
  EXPECT_EQ(mZone.Allocate(100), nullptr);
  mZone.Deallocate(whole);
  void* small = mZone.Allocate(100);
  EXPECT_EQ(mZone.Allocate(3000), nullptr);
  mZone.Deallocate(small);
  EXPECT_NE(mZone.Allocate(3000), nullptr);
}

TEST_F(BuddyZoneTest, RequestsBeyondTheZone) {
  EXPECT_EQ(mZone.Allocate(0), nullptr);
  EXPECT_EQ(mZone.Allocate(5000), nullptr);
  EXPECT_FALSE(mZone.Deallocate(reinterpret_cast<void*>(0x10000)));
  void* a = mZone.Allocate(64);
  EXPECT_FALSE(mZone.Deallocate(reinterpret_cast<void*>(0x10800))); // no node there
  mZone.Deallocate(a);
}

TEST_F(BuddyZoneTest, ResetDropsEveryNode) {
  mZone.Allocate(100);
  mZone.Allocate(700);
  mZone.Reset();
  EXPECT_EQ(mZone.GetRoot(), nullptr);
  EXPECT_EQ(mBookZone.GetAllocationBase(), mBookZone.GetBase());
}

// Reaching 1024 splits 4096 and then the lower 2048, which leaves one free half of each size.
TEST_F(BuddyZoneTest, DumpListsFreeHalvesAndUsedBlocks) {
  mZone.Allocate(1024);
  testing::internal::CaptureStdout();
  mZone.Dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "BuddyZone: FreeBlocks:    1 * 2048 bytes\n"
            "BuddyZone: FreeBlocks:    1 * 1024 bytes\n"
            "FREE: 2048\nFREE: 1024\nUSED: 1024\n");
}

using BuddyZoneDeathTest = BuddyZoneTest;

TEST_F(BuddyZoneDeathTest, DoubleReleaseStops) {
  void* a = mZone.Allocate(100);
  mZone.Allocate(100);
  mZone.Deallocate(a);
  // The released half has no node any more; its parent is free.
  EXPECT_FALSE(mZone.Deallocate(a));
  void* b = mZone.Allocate(100);
  // The address lies inside b's block, so a node is found, but its stored pointer differs from the
  // one passed.
  EXPECT_DEATH(mZone.Deallocate(static_cast<char*>(b) + 4), vixtest::AssertCondition("node->mPointer == ptr"));
}

class VRAMManagerTest : public ::testing::Test {
protected:
  alignas(16) unsigned char mBook[16384] = {};
  VRAMManager mVram{0x100000, 0x10000, mBook, sizeof(mBook)};
};

TEST_F(VRAMManagerTest, StaticModeUsesBothEnds) {
  EXPECT_EQ(Addr(mVram.Allocate(1000, 256, false)), 0x100000u);
  EXPECT_EQ(Addr(mVram.Allocate(1000, 256, false)), 0x100400u);
  EXPECT_EQ(Addr(mVram.Allocate(256, 256, true)), 0x10FF00u);
  mVram.PushState();
  mVram.Allocate(4096, 16, false);
  mVram.PopState();
  // Two 1000-byte blocks aligned to 256 end at 0x400 + 0x3E8 = 0x7E8, and the top block takes
  // 0x100. PopState has already returned the 4096 bytes.
  EXPECT_EQ(mVram.GetFreeBytes(), 0x10000u - 0x7E8u - 0x100u);
  mVram.ClearTemp();
  EXPECT_EQ(mVram.GetFreeBytes(), 0x10000u - 0x7E8u);
  testing::internal::CaptureStdout();
  mVram.Dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "2024 bytes in FrameZone : 63512 free\n");
}

TEST_F(VRAMManagerTest, DynamicModeFreesBlocksOneByOne) {
  mVram.Allocate(0x1000, 256, false);
  mVram.EnterDynamicMode();
  void* a = mVram.Allocate(100, 4, false);
  void* b = mVram.Allocate(100, 4, true);
  EXPECT_EQ(Addr(a), 0x101000u);
  // The temporary flag does not select the top here: b simply takes the next 128 bytes after a.
  EXPECT_EQ(Addr(b), 0x101080u);
  EXPECT_TRUE(mVram.Deallocate(a));
  EXPECT_TRUE(mVram.Deallocate(b));
  EXPECT_EQ(mVram.GetBuddyZone().GetRoot(), nullptr);
  EXPECT_FALSE(mVram.Deallocate(nullptr));
  mVram.LeaveDynamicMode();
  EXPECT_FALSE(mVram.IsDynamic());
  mVram.Clear();
  EXPECT_EQ(mVram.GetFreeBytes(), 0x10000u);
}

using VRAMManagerDeathTest = VRAMManagerTest;

TEST_F(VRAMManagerDeathTest, ReleaseInStaticModeStops) {
  void* a = mVram.Allocate(64, 16, false);
  EXPECT_DEATH(mVram.Deallocate(a), vixtest::AssertMessage("VRAM Manager: cannot deallocate when not in dynamic mode"));
}

TEST_F(VRAMManagerDeathTest, ModeChangesMustAlternate) {
  EXPECT_DEATH(mVram.LeaveDynamicMode(), vixtest::AssertCondition("mDynamicMode"));
  // The death statement above ran in a child process, so this object is still in static mode.
  mVram.EnterDynamicMode();
  EXPECT_DEATH(mVram.EnterDynamicMode(), vixtest::AssertCondition("!mDynamicMode"));
  EXPECT_DEATH(mVram.ClearTemp(), vixtest::AssertCondition("!mDynamicMode"));
}

} // namespace
