/*
 * Exercises the zone managers, which serve blocks from a memory zone or from the C heap, in plain
 * and debug form. Most tests build a zone over the fixture's buffer, hand the manager a pointer to
 * it, then allocate, release or pop and compare addresses, results and printed text. Debug
 * managers also keep a header and a footer round a block, so blocks can be listed, checked and
 * traced to a source line. Messages go either to stdout or to the zone log handler, so a test has
 * to capture the right one. The death tests cover misuse that stops the program.
 */
#include "vix/mem/debugzonemanager.h"
#include "vix/mem/framezone.h"
#include "vix/mem/listzone.h"
#include "vix/mem/memmanager.h"
#include "vix/mem/syszone.h"
#include "vix/mem/zonemanager.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace vix;

using PlainFrame = TZoneManager<CFrameZone, CPlainZoneManagerTraits>;
using PlainList = TTempZoneManager<CListZone, CPlainZoneManagerTraits>;
using PlainStacked = TTempStackedZoneManager<CFrameZone, CPlainZoneManagerTraits>;
using PlainSystem = TZoneManager<CSystemZone, CPlainZoneManagerTraits>;
using DebugList = TInlineDebugTempZoneManager<CListZone>;
using DebugStacked = TInlineDebugTempStackedZoneManager<CFrameZone>;
using DebugSystem = TInlineDebugZoneManager<CSystemZone>;

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// CaptureLog gets no context argument, so its text has to go to a global, which LogCapture empties
// before a test uses it.
std::string gLog;
// Entries are joined without a separator, so comparing the whole string also shows that exactly
// one message arrived.
void CaptureLog(const char* name, const char* text) {
  gLog += name;
  gLog += "|";
  gLog += text;
}

// Collects the zone logs for the lifetime of a test.
class LogCapture {
public:
  // Keeps the handler it replaces so that the destructor can put it back; otherwise later tests
  // would go on writing to gLog.
  LogCapture() : mPrevious(SetZoneLogHandler(&CaptureLog)) { gLog.clear(); }
  ~LogCapture() { SetZoneLogHandler(mPrevious); }

private:
  ZoneLogHandler mPrevious;
};

class ZoneManagerTest : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so the buffer starts zeroed. As a member it
  // outlives the zones and managers, which are locals of the test body.
  alignas(64) unsigned char mBuffer[8192] = {};
};

TEST_F(ZoneManagerTest, PlainZeroByteRequestIsSilent) {
  CFrameZone zone(mBuffer, 1024);
  PlainFrame manager(&zone);
  testing::internal::CaptureStdout();
  // A request for zero bytes gives null but is not reported as a failure, unlike the oversized
  // requests in PlainFailureIsPrinted.
  EXPECT_EQ(manager.Allocate(0, 4), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ZoneManagerTest, PlainFrameBlocksCannotBeReleased) {
  CFrameZone zone(mBuffer, 1024);
  PlainFrame manager(&zone);
  void* p = manager.Allocate(16, 4);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(manager.Deallocate(p));
  const std::string out = testing::internal::GetCapturedStdout();
  // The printed address changes from run to run, so only the text around it is compared. With
  // position 0, rfind can match only at the start; the last 9 characters are ") failed" and the
  // newline.
  EXPECT_EQ(out.rfind("CZoneManager::CFrameZone::Deallocate(#", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - 9), ") failed\n");
  EXPECT_FALSE(manager.Deallocate(nullptr));
}

TEST_F(ZoneManagerTest, PlainFailureIsPrinted) {
  CListZone zone(mBuffer, 256);
  PlainList manager(&zone);
  testing::internal::CaptureStdout();
  // Both requests exceed the 256-byte zone. The two ends print the same zone name, so only size
  // and alignment tell the messages apart.
  EXPECT_EQ(manager.Allocate(1000, 4), nullptr);
  EXPECT_EQ(manager.GetTempZoneManager()->Allocate(2000, 8), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CZoneManager::CListZone::Allocate(1000,4) failed\n"
            "CZoneManager::CListZone::Allocate(2000,8) failed\n");
}

TEST_F(ZoneManagerTest, TwoEndedManagersReportTheirRanges) {
  CListZone zone(mBuffer, 4096);
  PlainList manager(&zone);
  void* permanent = manager.Allocate(16, 4);
  void* temporary = manager.GetTempZoneManager()->Allocate(16, 4);
  EXPECT_TRUE(manager.IsPermanentBlock(permanent));
  EXPECT_FALSE(manager.IsTemporaryBlock(permanent));
  EXPECT_TRUE(manager.IsTemporaryBlock(temporary));
  EXPECT_FALSE(manager.IsPermanentBlock(temporary));
  EXPECT_FALSE(manager.IsPermanentBlock(mBuffer + 1000)); // the free middle
  uintptr_t base = 0;
  uint32_t size = 0;
  // Each end has grown by 36 bytes: the 16 requested and 20 more that the zone adds. The permanent
  // end starts at offset 0, the temporary one at 4096 - 36 = 4060, and the gap between them is
  // 4096 - 72 = 4024 bytes.
  manager.GetZoneRange(base, size);
  EXPECT_EQ(base, Addr(mBuffer));
  EXPECT_EQ(size, 36u);
  manager.GetTempZoneManager()->GetZoneRange(base, size);
  EXPECT_EQ(base, Addr(mBuffer) + 4096 - 36);
  EXPECT_EQ(size, 36u);
  manager.GetFreeRange(base, size);
  EXPECT_EQ(base, Addr(mBuffer) + 36);
  EXPECT_EQ(size, 4096u - 72u);
  EXPECT_TRUE(manager.Contains(permanent));
  EXPECT_FALSE(manager.Contains(mBuffer + 1000));
  // Both blocks are still live here, yet the range is empty: with the plain traits the manager
  // offers no blocks to walk.
  EXPECT_EQ(manager.BlocksBegin(), manager.BlocksEnd());
  EXPECT_TRUE(manager.Deallocate(permanent));
  EXPECT_TRUE(manager.GetTempZoneManager()->Deallocate(temporary));
  EXPECT_TRUE(manager.Validate());
}

TEST_F(ZoneManagerTest, StackedManagerSavesBothEnds) {
  CFrameZone zone(mBuffer, 4096);
  PlainStacked manager(&zone);
  ASSERT_TRUE(manager.PushState(nullptr));
  manager.Allocate(100, 4);
  ASSERT_TRUE(manager.GetTempZoneManager()->PushState(nullptr));
  manager.GetTempZoneManager()->Allocate(100, 4);
  // States are popped in the reverse order of the pushes. Each pop gives back the 100-byte block
  // of its end, which was not released singly, so base and end return to offsets 0 and 4096.
  manager.GetTempZoneManager()->PopState();
  manager.PopState();
  EXPECT_EQ(zone.GetAllocationBase(), Addr(mBuffer));
  EXPECT_EQ(zone.GetAllocationEnd(), Addr(mBuffer) + 4096);
}

TEST(SystemZoneManager, ServesFromTheCHeap) {
  LogCapture capture;
  PlainSystem manager(nullptr);
  void* p = manager.Allocate(64, 16);
  ASSERT_NE(p, nullptr);
  // An alignment of 16 draws a warning through the log handler, but the block is still served.
  EXPECT_EQ(gLog, "CSystemZone|Allocate: alignment=16 not recommended");
  EXPECT_TRUE(manager.Contains(p));
  // Both start at 1 so that the zeros expected below must have been written by the call.
  uintptr_t base = 1;
  uint32_t size = 1;
  manager.GetZoneRange(base, size);
  EXPECT_EQ(base, 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(manager.Deallocate(p));
  EXPECT_FALSE(manager.Deallocate(nullptr));
  EXPECT_EQ(manager.Allocate(0, 4), nullptr);
}

TEST_F(ZoneManagerTest, DebugHeaderRecordsTheBlock) {
  CListZone zone(mBuffer, 4096);
  DebugList manager(&zone);
  void* p = manager.Allocate(10, 4, "file.cpp", 42, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Addr(p) % 8, 0u);
  auto* bytes = static_cast<unsigned char*>(p);
  // A new block is filled with 0xCD. The footer begins right after the requested size, at byte 10
  // without padding, so an overrun of a single byte already hits it.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(bytes[i], 0xCD);
  EXPECT_EQ(bytes[10], 0xF0);
  const IZoneHeaderAccessor& accessor = manager.GetHeaderAccessor();
  void* header = accessor.GetHeader(p);
  EXPECT_EQ(accessor.GetData(header), p);
  EXPECT_EQ(accessor.GetSize(header), 10u);
  EXPECT_STREQ(accessor.GetFile(header), "file.cpp");
  EXPECT_EQ(accessor.GetLine(header), 42);
  EXPECT_EQ(accessor.GetChecksum(header), 0u);
  // The checksum is 0 until Seal computes it. It covers the data as well, so writing bytes[0]
  // afterwards is enough to make CheckBlock fail with the header message.
  accessor.Seal(header);
  EXPECT_NE(accessor.GetChecksum(header), 0u);
  EXPECT_TRUE(manager.CheckBlock(header));
  bytes[0] = 1; // changed after sealing
  testing::internal::CaptureStdout();
  EXPECT_FALSE(manager.CheckBlock(header));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid Header\n");
  // After Unseal the block is accepted and released, although bytes[0] still differs from its
  // sealed value.
  accessor.Unseal(header);
  EXPECT_TRUE(manager.IsAllocatedBlock(p));
  EXPECT_FALSE(manager.IsAllocatedBlock(bytes + 1));
  EXPECT_TRUE(manager.Deallocate(p));
  EXPECT_EQ(zone.GetAllocationBase(), Addr(mBuffer));
}

TEST_F(ZoneManagerTest, DebugHeaderTakesTheManagersTags) {
  CListZone zone(mBuffer, 4096);
  DebugList manager(&zone);
  MemoryTag level("level");
  void* p = manager.Allocate(4, 4, nullptr, -1, GetCurrentMemoryManager());
  int32_t count = 0;
  const char* const* slots = manager.GetHeaderAccessor().GetTags(manager.GetHeaderAccessor().GetHeader(p), count);
  // One tag gives a count of 1, yet the first two slots both read "level" and the null comes in
  // the third.
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(slots[0], "level");
  EXPECT_STREQ(slots[1], "level");
  EXPECT_EQ(slots[2], nullptr);
  manager.Deallocate(p);
}

TEST_F(ZoneManagerTest, DebugOverrunFailsTheFooterCheck) {
  CListZone zone(mBuffer, 4096);
  DebugList manager(&zone);
  auto* p = static_cast<unsigned char*>(manager.Allocate(16, 4));
  // The block covers p[0] to p[15], so this changes the first footer byte and leaves header and
  // data alone.
  p[16] = 0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(manager.CheckBlock(manager.GetHeaderAccessor().GetHeader(p)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid Footer\n");
}

TEST_F(ZoneManagerTest, DebugZeroByteRequests) {
  LogCapture capture;
  CListZone zone(mBuffer, 4096);
  DebugList manager(&zone);
  // The two ends report by different routes, the permanent one through the log handler and the
  // temporary one on stdout, so each needs its own capture.
  EXPECT_EQ(manager.Allocate(0, 4, "a.cpp", 7, nullptr), nullptr);
  EXPECT_EQ(gLog, "TDebugPermanentAllocationPolicy|a.cpp:7: 0 byte allocation\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(manager.GetTempZoneManager()->Allocate(0, 4, "b.cpp", 9, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TDebugTemporaryAllocationPolicy::b.cpp:9: 0 byte allocation\n");
}

TEST_F(ZoneManagerTest, DebugStackedPopDropsAndZeroesLaterBlocks) {
  CFrameZone zone(mBuffer, 4096);
  DebugStacked manager(&zone);
  void* kept = manager.Allocate(8, 4);
  ASSERT_TRUE(manager.PushState(nullptr));
  auto* a = static_cast<unsigned char*>(manager.Allocate(32, 4));
  auto* b = static_cast<unsigned char*>(manager.Allocate(64, 4));
  int blocks = 0;
  for (auto it = manager.BlocksBegin(); it != manager.BlocksEnd(); ++it)
    ++blocks;
  // The blocks are kept, a and b; the pushed state does not show up as a block.
  EXPECT_EQ(blocks, 3);
  manager.PopState();
  blocks = 0;
  for (auto it = manager.BlocksBegin(); it != manager.BlocksEnd(); ++it) {
    EXPECT_EQ(manager.GetHeaderAccessor().GetData(it.Header()), kept);
    ++blocks;
  }
  EXPECT_EQ(blocks, 1);
  // The blocks are gone, but a and b still point into mBuffer, so they can be read. A new debug
  // block holds 0xCD, so the zeros must come from the pop.
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(a[i], 0);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(b[i], 0);
  EXPECT_TRUE(manager.Validate());
  // Single frame blocks are refused without a message.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(manager.Deallocate(kept));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ZoneManagerTest, DebugUsageReport) {
  CListZone zone(mBuffer, 8192);
  DebugList manager(&zone);
  manager.Allocate(1024, 4);
  manager.Allocate(1024, 4);
  testing::internal::CaptureStdout();
  manager.DumpUsage();
  const std::string out = testing::internal::GetCapturedStdout();
  // Two blocks of 1024 make 2048 bytes, printed as 2K, and average 2048 / 2 = 1024. The figure
  // after the slash is left open.
  EXPECT_EQ(out.rfind("Memory Efficiency: 2K/", 0), 0u) << out;
  EXPECT_NE(out.find(" = 2 blocks @ 1024 avg\n"), std::string::npos) << out;
}

TEST(DebugSystemZoneManager, TracksHeapBlocks) {
  DebugSystem manager(nullptr);
  void* p = manager.Allocate(40, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(manager.IsAllocatedBlock(p));
  EXPECT_TRUE(manager.Validate());
  EXPECT_TRUE(manager.Deallocate(p));
  EXPECT_EQ(manager.BlocksBegin(), manager.BlocksEnd());
}

using ZoneManagerDeathTest = ZoneManagerTest;

TEST_F(ZoneManagerDeathTest, NonPositiveAlignmentStops) {
  CFrameZone zone(mBuffer, 1024);
  PlainFrame manager(&zone);
  // EXPECT_DEATH runs its statement in a child process, so this manager is unchanged and the
  // second check starts from the same state.
  EXPECT_DEATH(manager.Allocate(4, 0), vixtest::AssertCondition("alignment > 0"));
  EXPECT_DEATH(manager.Allocate(4, -4), vixtest::AssertCondition("alignment > 0"));
}

TEST_F(ZoneManagerDeathTest, ForeignPointerStops) {
  CListZone zone(mBuffer, 1024);
  PlainList manager(&zone);
  int outside = 0;
  // A pointer from outside the zone stops the program instead of returning false; the condition
  // lets null through.
  EXPECT_DEATH(manager.Deallocate(&outside),
               vixtest::AssertCondition("ptr == NULL || !mZone || mZone->InsideZone(ptr)"));
}

TEST_F(ZoneManagerDeathTest, DebugDoubleReleaseStops) {
  CListZone zone(mBuffer, 4096);
  DebugList manager(&zone);
  void* keep = manager.Allocate(8, 4);
  void* p = manager.Allocate(8, 4, "twice.cpp", 12, nullptr);
  (void)keep;
  manager.Deallocate(p);
  // The report still names the file, line and size of the released block, so those header fields
  // survive the first release while the guard does not.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(manager.Deallocate(p),
               "\\*{51}\n\\*\\*\\*\\*\\*\\* Double Delete Detected! #[0-9a-f]+ = twice.cpp:12 \\(8\\)\n"
               "\\*{51}\n(.|\n)*crashing\\.\\.\\.\\.\nAssert At: \\[File [^]]+\\] \\[Line [0-9]+\\] "
               "\\[Reason: Header Guard Invalid : [0-9a-f]{8}\\]");
}

TEST_F(ZoneManagerDeathTest, DebugValidateStopsOnADamagedBlock) {
  CListZone zone(mBuffer, 4096);
  DebugList manager(&zone);
  // The order matters: the report names the damaged block and then the one before it, so good.cpp
  // has to come first. bad[8] is the first byte past the 8 requested.
  manager.Allocate(8, 4, "good.cpp", 1, nullptr);
  auto* bad = static_cast<unsigned char*>(manager.Allocate(8, 4, "bad.cpp", 2, nullptr));
  bad[8] = 'x';
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(manager.Validate(), " ======== validate failed! CListZone ========\n(.|\n)*bad.cpp:2 "
                                   "#[0-9a-f]+ (.|\n)*validate failed!\n(.|\n)*good.cpp:1 (.|\n)*before "
                                   "it!\n(.|\n)*Assertion it.Valid\\(\\) failed");
}

TEST_F(ZoneManagerDeathTest, DebugClearWithStatesPushedStops) {
  CFrameZone zone(mBuffer, 4096);
  DebugStacked manager(&zone);
  // A pushed state alone is enough to forbid Clear; no block has been allocated here.
  ASSERT_TRUE(manager.PushState(nullptr));
  EXPECT_DEATH(manager.Clear(), vixtest::AssertMessage("Clearing zone with states pushed is prohibited."));
}

} // namespace
