/*
 * Checks the address rounding that zones share and a frame zone that hands out memory from both
 * ends of one buffer. A positive alignment takes from the bottom and a negative one from the top,
 * until the two meet in the gap between them. Single blocks are not released; memory comes back
 * through Clear, ClearTemp or a pop that restores the end saved by the matching push. The record
 * of a push lies in the zone itself when the provider is null, otherwise in the provider's memory.
 */
#include "vix/mem/framezone.h"
#include "vix/mem/listzone.h"
#include "vix/mem/zonemanager.h"

#include "testing/death.h"

#include <gtest/gtest.h>

namespace {

using vix::CFrameZone;

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ZoneAlign, AlignsBlockStartSoThatDataIsAligned) {
  // It is the address behind the header that gets aligned: 0x1003 + 4 = 0x1007 rounds up to
  // 0x1010, and minus 4 gives 0x100C. With -16 it rounds down to 0x1000, giving 0xFFC.
  EXPECT_EQ(vix::AlignZoneAddress(0x1003, 4, 16), 0x100Cu);
  EXPECT_EQ(vix::AlignZoneAddress(0x1003, 4, -16), 0xFFCu);
  EXPECT_EQ(vix::AlignZoneAddress(0x1000, 0, 16), 0x1000u);
  EXPECT_EQ(vix::AlignZoneAddress(0x1001, 0, 1), 0x1001u);
  EXPECT_EQ(vix::AlignZoneAddress(0x1004, 4, -4), 0x1004u);
  uint32_t bytes = 100;
  EXPECT_EQ(vix::AlignZoneAddressAndShrink(0x1003, 4, 16, bytes), 0x100Cu);
  // The start moved up by 9 bytes, from 0x1003 to 0x100C, so 100 shrinks to 91.
  EXPECT_EQ(bytes, 91u);
}

TEST(ZoneAlign, PowersOfTwoBothSigns) {
  for (int64_t v : {int64_t(1), int64_t(2), int64_t(4), int64_t(8), int64_t(1024), int64_t(1) << 31})
    EXPECT_TRUE(vix::IsPowerOfTwo(v) && vix::IsPowerOfTwo(-v)) << v;
  for (int64_t v : {int64_t(0), int64_t(3), int64_t(6), int64_t(12), int64_t(1000)})
    EXPECT_FALSE(vix::IsPowerOfTwo(v)) << v;
  EXPECT_TRUE(vix::IsAligned(0, 7));
  // The first argument acts as the divisor: 8 divides 16 but not 12.
  EXPECT_TRUE(vix::IsAligned(8, 16));
  EXPECT_FALSE(vix::IsAligned(8, 12));
}

TEST(ZoneAlignDeathTest, RejectsAlignmentThatIsNoPowerOfTwo) {
  EXPECT_DEATH(vix::AlignZoneAddress(0x1000, 0, 12), vixtest::AssertCondition("IsPowerOfTwo(alignment)"));
}

class FrameZoneTest : public ::testing::Test {
protected:
  // The 64-byte alignment lets the tests write expected addresses as fixed offsets from Base() for
  // alignments up to 64.
  alignas(64) unsigned char mBuffer[256] = {};
  uintptr_t Base() const { return Addr(mBuffer); }
};

TEST_F(FrameZoneTest, ExactFitFillsTheGap) {
  CFrameZone zone(mBuffer, 64);
  EXPECT_EQ(Addr(zone.Allocate(64, 0, 4)), Base());
  EXPECT_EQ(zone.GetAllocationBase(), zone.GetAllocationEnd());
  EXPECT_EQ(zone.Allocate(1, 0, 4), nullptr);
  EXPECT_EQ(zone.Allocate(1, 0, -4), nullptr);
}

// With zone statistics on every allocation takes the checked path; an exact
// fit from either end must still succeed, and the lowest free count is the
// gap seen before each request.
TEST_F(FrameZoneTest, ExactFitWithZoneStatistics) {
  // The flag is static and shared by all zones, so the destructor switches it off again before
  // other tests run.
  struct StatisticsOn {
    StatisticsOn() { vix::IZone::sbZoneStatistics = true; }
    ~StatisticsOn() { vix::IZone::sbZoneStatistics = false; }
  } statistics;
  for (int32_t alignment : {4, -4}) {
    CFrameZone zone(mBuffer, 64);
    // 60 bytes plus the 4-byte header fill all 64, so both directions must return the base.
    EXPECT_EQ(Addr(zone.Allocate(60, 4, alignment)), Base()) << alignment;
    EXPECT_EQ(zone.GetAllocationBase(), zone.GetAllocationEnd()) << alignment;
    EXPECT_EQ(zone.GetLowestFree(), 64u) << alignment;
    EXPECT_EQ(zone.Allocate(1, 0, alignment), nullptr) << alignment;
    // The failed request counts too: it saw a gap of 0.
    EXPECT_EQ(zone.GetLowestFree(), 0u) << alignment;
  }
}

TEST_F(FrameZoneTest, BottomAndTopInterleaveWithoutOverlap) {
  CFrameZone zone(mBuffer, 64);
  EXPECT_EQ(Addr(zone.Allocate(10, 0, 4)), Base());
  // 64 - 10 = 54, rounded down to a multiple of 4, is 52; the two bytes above the block are lost
  // to alignment.
  EXPECT_EQ(Addr(zone.Allocate(10, 0, -4)), Base() + 52);
  EXPECT_EQ(zone.GetAllocationBase(), Base() + 10);
  EXPECT_EQ(zone.GetAllocationEnd(), Base() + 52);
  // The header lies in front of the aligned data at both ends.
  EXPECT_EQ(Addr(zone.Allocate(8, 4, 16)), Base() + 12);
  // The top is at 52, and 12 bytes for header and data lead to 40. The data address 44 rounds down
  // to 32, so the block starts at 28, still above the bottom, which now stands at 24.
  EXPECT_EQ(Addr(zone.Allocate(8, 4, -16)), Base() + 28);
}

TEST_F(FrameZoneTest, TooLargeRequestChangesNothing) {
  CFrameZone zone(mBuffer, 64);
  zone.Allocate(40, 0, 4);
  EXPECT_EQ(zone.Allocate(30, 0, 4), nullptr);
  EXPECT_EQ(zone.Allocate(30, 0, -4), nullptr);
  EXPECT_EQ(zone.GetAllocationBase(), Base() + 40);
  EXPECT_EQ(zone.GetAllocationEnd(), Base() + 64);
}

TEST_F(FrameZoneTest, SavedStatesReleaseEverythingSinceThePush) {
  CFrameZone zone(mBuffer, 256);
  // Six bytes leave the bottom unaligned, so the pop has to restore the exact old value and not a
  // rounded one.
  zone.Allocate(6, 0, 4);
  const uintptr_t before = zone.GetAllocationBase();
  ASSERT_TRUE(zone.PushState(nullptr));
  zone.Allocate(10, 0, 4);
  zone.Allocate(20, 0, 4);
  zone.Allocate(3, 0, 4);
  zone.PopState();
  EXPECT_EQ(zone.GetAllocationBase(), before);

  const uintptr_t top = zone.GetAllocationEnd();
  ASSERT_TRUE(zone.PushTempState(nullptr));
  zone.Allocate(10, 0, -4);
  zone.Allocate(30, 0, -16);
  zone.PopTempState();
  EXPECT_EQ(zone.GetAllocationEnd(), top);
  EXPECT_FALSE(zone.HasSavedStates());
}

TEST_F(FrameZoneTest, PushWithoutRoomForTheRecordFails) {
  CFrameZone zone(mBuffer, 64);
  // Only 4 bytes stay free, too few for a state record at either end. A failed push must leave no
  // saved state behind.
  zone.Allocate(60, 0, 4);
  EXPECT_FALSE(zone.PushState(nullptr));
  EXPECT_FALSE(zone.PushTempState(nullptr));
  EXPECT_FALSE(zone.HasSavedStates());
}

TEST_F(FrameZoneTest, ProviderRecordsGoBackToTheProvider) {
  alignas(16) static unsigned char book[1024];
  vix::CListZone list(book, sizeof(book));
  vix::TZoneManager<vix::CListZone, vix::CPlainZoneManagerTraits> provider(&list);
  CFrameZone zone(mBuffer, 128);
  ASSERT_TRUE(zone.PushState(&provider));
  ASSERT_TRUE(zone.PushTempState(&provider));
  EXPECT_EQ(zone.GetAllocationBase(), Base()); // nothing carved from the zone
  EXPECT_EQ(zone.GetAllocationEnd(), Base() + 128);
  EXPECT_NE(list.GetAllocationBase(), list.GetBase());
  zone.PopTempState();
  zone.PopState();
  // The pops take no provider argument, yet each record returns to the provider that its push was
  // given.
  EXPECT_EQ(list.GetAllocationBase(), list.GetBase());
}

TEST_F(FrameZoneTest, SingleBlocksAreNeverFreed) {
  CFrameZone zone(mBuffer, 64);
  void* p = zone.Allocate(8, 0, 4);
  EXPECT_FALSE(zone.Deallocate(p));
  EXPECT_EQ(zone.GetAllocationBase(), Base() + 8);
  EXPECT_TRUE(zone.Contains(Addr(p)));
  EXPECT_FALSE(zone.Contains(Base() + 8)); // the gap
  EXPECT_TRUE(zone.Validate());
}

// ClearTemp resets the top alone and leaves the bottom at 8; Clear then brings the bottom back as
// well.
TEST_F(FrameZoneTest, ClearAndClearTemp) {
  CFrameZone zone(mBuffer, 64);
  zone.Allocate(8, 0, 4);
  zone.Allocate(8, 0, -4);
  zone.ClearTemp();
  EXPECT_EQ(zone.GetAllocationEnd(), Base() + 64);
  EXPECT_EQ(zone.GetAllocationBase(), Base() + 8);
  zone.Clear();
  EXPECT_EQ(zone.GetAllocationBase(), Base());
}

TEST_F(FrameZoneTest, PlacedInARawBuffer) {
  // The odd start forces the zone object up to its own alignment. The end stays at 1 + 200 = 201,
  // so the skipped bytes come out of the usable range.
  CFrameZone* zone = vix::CreateFrameZoneInPlace(mBuffer + 1, 200);
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(Addr(zone) % alignof(CFrameZone), 0u);
  EXPECT_EQ(zone->GetBase(), Addr(zone) + sizeof(CFrameZone));
  EXPECT_EQ(zone->GetEnd(), Base() + 201);
  EXPECT_EQ(vix::CreateFrameZoneInPlace(nullptr, 100), nullptr);
  EXPECT_EQ(vix::CreateFrameZoneInPlace(mBuffer, 8), nullptr);
}

using FrameZoneDeathTest = FrameZoneTest;

TEST_F(FrameZoneDeathTest, PopWithoutSavedState) {
  CFrameZone zone(mBuffer, 64);
  EXPECT_DEATH(zone.PopTempState(), vixtest::AssertCondition("mpSavedStateTemp"));
  EXPECT_DEATH(zone.PopState(), vixtest::AssertCondition("mpSavedState"));
}

TEST_F(FrameZoneDeathTest, ZeroAlignment) {
  CFrameZone zone(mBuffer, 64);
  EXPECT_DEATH(zone.Allocate(4, 0, 0), vixtest::AssertCondition("alignment != 0"));
}

TEST_F(FrameZoneDeathTest, ClearTempBelowABottomSavedState) {
  alignas(16) static unsigned char book[1024];
  vix::CListZone list(book, sizeof(book));
  vix::TZoneManager<vix::CListZone, vix::CPlainZoneManagerTraits> provider(&list);
  CFrameZone zone(mBuffer, 64);
  ASSERT_TRUE(zone.PushState(&provider)); // saves the bottom, the zone's base
  ASSERT_NE(zone.Allocate(64, 0, -4), nullptr); // the top comes down to it
  // The saved bottom and the current top are both the base, and the check demands strictly less.
  // The provider matters here: a record inside the zone would leave no room for the 64-byte block.
  EXPECT_DEATH(zone.ClearTemp(), vixtest::AssertCondition("sb->mAllocationPointer < mAllocationEnd"));
}

} // namespace
