/*
 * Checks the markers passed to placement new, and the matching release calls, against a memory
 * manager owned by the fixture. A marker decides the zone, which end of it is used and whether the
 * bytes are cleared. CurrentManagerScope makes the fixture's manager the one that the Mem markers
 * draw from, while the Zone markers name their manager directly. The scopes close before the
 * checks run, so the checks' own allocations stay out of the zones being measured.
 */
#include "vix/mem/vixmem.h"

#include "mem_test_support.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace vix;
using memtest::CurrentManagerScope;
using memtest::OwnManager;

// It has no constructor, so a plain new leaves the bytes as the allocator delivered them, which
// the zero-fill test depends on.
struct Pod {
  unsigned char mBytes[48];
};

class MemEntryTest : public ::testing::Test {
protected:
  // Must stay above mMgr, which is bound to a member of it during construction.
  OwnManager mOwn;
  CMemoryManager& mMgr = mOwn.mManager;
};

TEST_F(MemEntryTest, MarkersSelectTheKinds) {
  Pod* frame = nullptr;
  Pod* list = nullptr;
  Pod* listTemp = nullptr;
  int* frameArray = nullptr;
  int* listArray = nullptr;
  int* system = nullptr;
  Pod* byDefault = nullptr;
  {
    CurrentManagerScope current(mMgr);
    frame = new (MemNew) Pod;
    list = new (MemNewList) Pod;
    listTemp = new (MemNewListTemp) Pod;
    frameArray = new (MemNewArray) int[10];
    listArray = new (MemNewArrayList) int[10];
    system = new (MemNewArraySystem) int[10];
    byDefault = new (MemNewDefault) Pod;
  }
  EXPECT_TRUE(mMgr.GetFrameZoneManager()->IsPermanentBlock(frame));
  EXPECT_TRUE(mMgr.GetFrameZoneManager()->IsPermanentBlock(frameArray));
  EXPECT_TRUE(mMgr.GetListZoneManager()->IsPermanentBlock(list));
  EXPECT_TRUE(mMgr.GetListZoneManager()->IsPermanentBlock(listArray));
  EXPECT_TRUE(mMgr.GetListZoneManager()->IsTemporaryBlock(listTemp));
  EXPECT_FALSE(mMgr.GetListZone().IZone::InsideZone(system));
  EXPECT_FALSE(mMgr.GetListZone().IZone::InsideZone(byDefault));
  for (const void* p : {(const void*)frame, (const void*)list, (const void*)listTemp, (const void*)frameArray,
                        (const void*)listArray})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  {
    CurrentManagerScope current(mMgr);
    MemDelete(list);
    MemDeleteArray(listArray);
    MemDelete(listTemp);
  }
  // These two blocks lie outside the list zone and go back through FreeSystem instead of
  // MemDelete.
  mMgr.FreeSystem(system);
  mMgr.FreeSystem(byDefault);
  // Permanent blocks raise the allocation base and temporary ones lower the allocation end, so
  // both back at the zone's bounds means that nothing is left.
  EXPECT_EQ(mMgr.GetListZone().GetAllocationBase(), mMgr.GetListZone().GetBase());
  EXPECT_EQ(mMgr.GetListZone().GetAllocationEnd(), mMgr.GetListZone().GetEnd());
}

TEST_F(MemEntryTest, TemporaryBlocksAreZeroedFrameBlocksAreNot) {
  // Popping both states and pushing them again makes the second round reuse the first round's
  // addresses, where the 0x5A bytes still lie.
  mMgr.PushContext(EPUSHWHAT_MEMORY, nullptr, -1);
  mMgr.PushTemp(nullptr, -1);
  Pod* dirtyFrame = nullptr;
  Pod* dirtyTemp = nullptr;
  {
    CurrentManagerScope current(mMgr);
    dirtyFrame = new (MemNew) Pod;
    dirtyTemp = new (MemNewTemp) Pod;
  }
  std::memset(dirtyFrame, 0x5A, sizeof(Pod));
  std::memset(dirtyTemp, 0x5A, sizeof(Pod));
  mMgr.PopTemp();
  mMgr.PopContext();
  mMgr.PushContext(EPUSHWHAT_MEMORY, nullptr, -1);
  mMgr.PushTemp(nullptr, -1);
  Pod* frame = nullptr;
  Pod* temp = nullptr;
  {
    CurrentManagerScope current(mMgr);
    frame = new (MemNew) Pod;
    temp = new (MemNewTemp) Pod;
  }
  // Without equal addresses the byte checks below would prove nothing about clearing.
  ASSERT_EQ(frame, dirtyFrame);
  ASSERT_EQ(temp, dirtyTemp);
  EXPECT_EQ(frame->mBytes[0], 0x5A);
  for (unsigned char b : temp->mBytes)
    EXPECT_EQ(b, 0);
  mMgr.PopTemp();
  mMgr.PopContext();
}

TEST_F(MemEntryTest, ZoneMarkersUseTheGivenManager) {
  IZoneManager& zone = *mMgr.GetListZoneManager();
  // No current manager is set here, since the zone is an argument.
  Pod* one = new (ZoneNew, zone) Pod;
  int* many = new (ZoneNewArray, zone) int[4];
  EXPECT_TRUE(mMgr.GetListZoneManager()->IsPermanentBlock(one));
  EXPECT_TRUE(mMgr.GetListZoneManager()->IsPermanentBlock(many));
  ZoneDelete(zone, one);
  ZoneDeleteArray(zone, many);
  EXPECT_EQ(mMgr.GetListZone().GetAllocationBase(), mMgr.GetListZone().GetBase());
}

TEST_F(MemEntryTest, ReleasingAFrameBlockLeavesIt) {
  Pod* frame = nullptr;
  const uintptr_t before = mMgr.GetFrameZone().GetAllocationBase();
  testing::internal::CaptureStdout();
  {
    CurrentManagerScope current(mMgr);
    frame = new (MemNew) Pod;
    // A frame block cannot be released singly: the call prints a message and the allocation base
    // stays raised.
    MemDelete(frame);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // Searching from position 0 only makes this a test for a prefix.
  EXPECT_EQ(out.rfind("Can't free #", 0), 0u) << out;
  EXPECT_GT(mMgr.GetFrameZone().GetAllocationBase(), before);
}

TEST(MemEntryDeathTest, NothingForZeroBytesStops) {
  // A request for zero bytes gives no block, and this entry point treats the null result as fatal.
  EXPECT_DEATH(MemAllocate(EALLOC_FRAME, 0), vixtest::AssertCondition("pret != 0"));
  EXPECT_DEATH(MemAllocate(EALLOC_LIST_TEMP, 0), vixtest::AssertCondition("pret != 0"));
}

} // namespace
