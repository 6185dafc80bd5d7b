/*
 * Exercises a memory manager that splits one block into a list zone and a frame zone, with
 * permanent blocks taken from the low end and temporary ones from the high end. List blocks are
 * freed singly; frame blocks come back when the context or temporary state around them is popped.
 * Further tests cover tags, notifications, child managers, statistics, threads and the assertions
 * that end the process. Where a test makes its manager current, results are gathered inside the
 * scope and mostly checked after it, since a check may itself allocate.
 */
#include "vix/mem/memmanager.h"
#include "vix/mem/vixmem.h"

#include "mem_test_support.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vix;
using memtest::CurrentManagerScope;
using memtest::OwnManager;

// Records the notifications while a test wants them (registrations last for
// the whole process).
class Recorder : public CMemoryManager::Notification {
public:
  // Registers the recorder once, on first use. It is never deleted, because the manager class
  // keeps the pointer until the process ends.
  static Recorder& Get() {
    static Recorder* sRecorder = [] {
      auto* r = new Recorder;
      CMemoryManager::AddNotification(r);
      return r;
    }();
    return *sRecorder;
  }
  void PushAssets() override { Note("PushAssets"); }
  void PopAssets() override { Note("PopAssets"); }
  void PushVRAM() override { Note("PushVRAM"); }
  void PopVRAM() override { Note("PopVRAM"); }
  void PushDynamicVRAM() override { Note("PushDynamicVRAM"); }
  void PopDynamicVRAM() override { Note("PopDynamicVRAM"); }

  std::string mText;
  // Off by default, so contexts pushed by other tests in the same process add no text.
  bool mbOn = false;

private:
  // Adds a space after each name, which is why the expected text ends with one.
  void Note(const char* what) {
    if (mbOn)
      mText += std::string(what) + " ";
  }
};

class MemoryManagerTest : public ::testing::Test {
protected:
  // Must be declared before mMgr, which refers to the manager inside it.
  OwnManager mOwn;
  CMemoryManager& mMgr = mOwn.mManager;
};

TEST_F(MemoryManagerTest, RootLayoutHoldsBothZones) {
  EXPECT_EQ(mMgr.GetListZone().GetSize(), OwnManager::kList);
  EXPECT_EQ(mMgr.GetFrameZone().GetSize(), OwnManager::kFrame);
  // The zones only have to lie within the block; they need not fill it exactly.
  EXPECT_GE(mMgr.GetListZone().GetBase(), reinterpret_cast<uintptr_t>(mOwn.mBlock));
  EXPECT_LE(mMgr.GetFrameZone().GetEnd(), reinterpret_cast<uintptr_t>(mOwn.mBlock) + OwnManager::kBlock);
  // With no context pushed, a root manager is already in the assets state.
  EXPECT_EQ(mMgr.GetAllocationState(), EPUSHWHAT_ASSETS);
  EXPECT_EQ(mMgr.GetDefaultKind(), 3);
  EXPECT_EQ(mMgr.GetAlternateKind(), 3);
  EXPECT_STREQ(mMgr.GetMutex().GetName(), "memorymanager");
}

TEST_F(MemoryManagerTest, EachKindServesItsZoneEnd) {
  void* list = mMgr.Allocate(EALLOC_LIST, 40, 16, nullptr, -1);
  void* frame = mMgr.Allocate(EALLOC_FRAME, 40, 16, nullptr, -1);
  void* listTemp = mMgr.Allocate(EALLOC_LIST_TEMP, 40, 16, nullptr, -1);
  // Asked for with alignment 4, so it is left out of the 16-byte check below.
  void* system = mMgr.Allocate(EALLOC_SYSTEM, 40, 4, nullptr, -1);
  void* frameTemp = mMgr.Allocate(EALLOC_FRAME_TEMP, 40, 16, nullptr, -1);
  EXPECT_TRUE(mMgr.GetListZoneManager()->IsPermanentBlock(list));
  EXPECT_TRUE(mMgr.GetListZoneManager()->IsTemporaryBlock(listTemp));
  EXPECT_TRUE(mMgr.GetFrameZoneManager()->IsPermanentBlock(frame));
  EXPECT_TRUE(mMgr.GetFrameZoneManager()->IsTemporaryBlock(frameTemp));
  EXPECT_FALSE(mMgr.GetListZone().IZone::InsideZone(system));
  EXPECT_FALSE(mMgr.GetFrameZone().IZone::InsideZone(system));
  for (void* p : {list, frame, listTemp, frameTemp})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  // Only the list and system blocks are released singly. The two frame blocks stay, so the closing
  // checks look at the list zone alone.
  EXPECT_TRUE(mMgr.Free(list));
  EXPECT_TRUE(mMgr.Free(listTemp));
  EXPECT_TRUE(mMgr.FreeSystem(system));
  EXPECT_EQ(mMgr.GetListZone().GetAllocationBase(), mMgr.GetListZone().GetBase());
  EXPECT_EQ(mMgr.GetListZone().GetAllocationEnd(), mMgr.GetListZone().GetEnd());
}

TEST_F(MemoryManagerTest, TemporaryFrameBlocksAreZeroFilled) {
  ASSERT_TRUE(mMgr.PushTemp("t.cpp", 1));
  auto* dirty = static_cast<unsigned char*>(mMgr.AllocateFrameTempZeroed(64, 16, nullptr, -1));
  // Dirties the block so that the zeros found later must come from the second allocation and not
  // from fresh memory.
  std::memset(dirty, 0xAB, 64);
  mMgr.PopTemp();
  ASSERT_TRUE(mMgr.PushTemp("t.cpp", 2));
  auto* clean = static_cast<unsigned char*>(mMgr.AllocateFrameTempZeroed(64, 16, nullptr, -1));
  mMgr.PopTemp();
  // The same address shows that the second block covers the bytes filled with 0xAB.
  ASSERT_EQ(clean, dirty);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(clean[i], 0);
}

TEST_F(MemoryManagerTest, ZeroByteFrameRequestsYieldNull) {
  EXPECT_EQ(mMgr.AllocateFrame(0, 16, nullptr, -1), nullptr);
  EXPECT_EQ(mMgr.AllocateFrameTempZeroed(0, 16, nullptr, -1), nullptr);
  // A size of zero gives null even for kind 5, which stops the process when asked for 8 bytes.
  EXPECT_EQ(mMgr.Allocate(5, 0, 16, nullptr, -1), nullptr);
  EXPECT_EQ(mMgr.AllocateListTemp(1 << 30, 16, nullptr, -1), nullptr); // kind 2 does not stop
}

TEST_F(MemoryManagerTest, PoppedContextReleasesItsFrameBlocks) {
  // Made before the context, so this block must survive the pop: bottom lies above it, not at the
  // start of the zone.
  mMgr.AllocateFrame(100, 16, nullptr, -1);
  const uintptr_t bottom = mMgr.GetFrameZone().GetAllocationBase();
  ASSERT_TRUE(mMgr.PushContext(EPUSHWHAT_MEMORY, "ctx.cpp", 10));
  EXPECT_EQ(mMgr.GetAllocationState(), EPUSHWHAT_MEMORY);
  mMgr.AllocateFrame(1000, 16, nullptr, -1);
  mMgr.AllocateFrame(3, 16, nullptr, -1);
  // False as long as a context is open, true again after the pop.
  EXPECT_FALSE(mMgr.CheckPopContext());
  mMgr.PopContext();
  EXPECT_EQ(mMgr.GetFrameZone().GetAllocationBase(), bottom);
  EXPECT_EQ(mMgr.GetAllocationState(), EPUSHWHAT_ASSETS);
  EXPECT_TRUE(mMgr.CheckPopContext());
}

TEST_F(MemoryManagerTest, NotificationsFollowTheContextKinds) {
  Recorder& r = Recorder::Get();
  // The recorder is shared by the whole process, so text from an earlier run is dropped first.
  r.mText.clear();
  r.mbOn = true;
  mMgr.PushContext(EPUSHWHAT_ASSETS, nullptr, -1);
  mMgr.PushContext(EPUSHWHAT_ASSETS_VRAM, nullptr, -1);
  mMgr.PopContext();
  mMgr.PopContext();
  // An outermost dynamic context notifies three times: PushVRAM, PushDynamicVRAM, PushAssets. Its
  // pop sends the opposite calls in reverse order.
  mMgr.PushContext(EPUSHWHAT_ASSETS_DYNAMIC, nullptr, -1);
  const bool dynamic = mMgr.InDynamicFrame();
  // Inside a dynamic context, a second one counts as plain assets with VRAM: it reports that state
  // and sends no dynamic notification.
  mMgr.PushContext(EPUSHWHAT_ASSETS_DYNAMIC, nullptr, -1);
  const int32_t nested = mMgr.GetAllocationState();
  mMgr.PopContext();
  mMgr.PopContext();
  // A plain memory context sends no notification, so it adds nothing to the text.
  mMgr.PushContext(EPUSHWHAT_MEMORY, nullptr, -1);
  mMgr.PopContext();
  r.mbOn = false;
  EXPECT_TRUE(dynamic);
  EXPECT_EQ(nested, EPUSHWHAT_ASSETS_VRAM);
  EXPECT_FALSE(mMgr.InDynamicFrame());
  EXPECT_EQ(r.mText, "PushAssets PushVRAM PushAssets PopAssets PopVRAM PopAssets "
                     "PushVRAM PushDynamicVRAM PushAssets PushVRAM PushAssets "
                     "PopAssets PopVRAM PopAssets PopDynamicVRAM PopVRAM ");
}

TEST_F(MemoryManagerTest, TemporaryStatesKeepTheLock) {
  mMgr.LockTemp();
  ASSERT_TRUE(mMgr.PushTemp(nullptr, -1));
  // Pushing a temporary state lifts the lock for as long as that state lasts.
  EXPECT_FALSE(mMgr.IsTempLocked());
  // Read after the push, which takes room at the temporary end itself. That is why the end is
  // above this value, not equal to it, once both states are popped.
  const uintptr_t top = mMgr.GetFrameZone().GetAllocationEnd();
  mMgr.AllocateFrameTempZeroed(500, 16, nullptr, -1);
  ASSERT_TRUE(mMgr.PushTemp(nullptr, -1));
  mMgr.AllocateFrameTempZeroed(500, 16, nullptr, -1);
  mMgr.PopTemp();
  // The inner pop brings back the unlocked condition of the outer state; only the outer pop
  // restores the lock.
  EXPECT_FALSE(mMgr.IsTempLocked());
  mMgr.PopTemp();
  EXPECT_TRUE(mMgr.IsTempLocked());
  EXPECT_GT(mMgr.GetFrameZone().GetAllocationEnd(), top);
  // Needed before the next allocation, because a temporary request under the lock stops the
  // process.
  mMgr.UnlockTemp();
  mMgr.AllocateFrameTempZeroed(10, 16, nullptr, -1);
  // Resets the whole temporary end at once, and is allowed only while no temporary state is
  // pushed.
  mMgr.ClearTemp();
  EXPECT_EQ(mMgr.GetFrameZone().GetAllocationEnd(), mMgr.GetFrameZone().GetEnd());
}

TEST_F(MemoryManagerTest, PushStackLog) {
  mMgr.PushContext(EPUSHWHAT_ASSETS_VRAM, "a.cpp", 3);
  mMgr.PushContext(EPUSHWHAT_MEMORY, nullptr, 4);
  mMgr.PushTemp("t.cpp", 5);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(mMgr.CheckPopContext());
  EXPECT_FALSE(mMgr.CheckDynamicFrame());
  EXPECT_FALSE(mMgr.CheckAssetFrame());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "CMemoryManager::CheckPopContext : Push stack log:\n"
                 "  ???:4 Assets + VRAM\n"
                 "  a.cpp:3 Assets\n"
                 "CMemoryManager::CheckPopContext : Push temp stack log:\n"
                 "  t.cpp:5 Memory\n"
                 "CMemoryManager::CheckDynamicFrame : Push stack log:\n"
                 "  ???:4 Assets + VRAM\n"
                 "  a.cpp:3 Assets\n"
                 "CMemoryManager::CheckAssetFrame : Push stack log:\n"
                 "  ???:4 Assets + VRAM\n"
                 "  a.cpp:3 Assets\n");
  mMgr.PopTemp();
  mMgr.PopContext();
  // One context is still open here, in the assets with VRAM state, and that counts as an asset
  // frame.
  EXPECT_TRUE(mMgr.CheckAssetFrame());
  mMgr.PopContext();
}

TEST_F(MemoryManagerTest, FreeReportsBlocksItCannotRelease) {
  void* frame = mMgr.AllocateFrame(16, 16, nullptr, -1);
  int outside = 0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(mMgr.Free(frame));
  EXPECT_FALSE(mMgr.Free(&outside));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Can't free #", 0), 0u) << out;
  // The second part of the text comes from the stack variable, which lies in neither zone.
  EXPECT_NE(out.find("! (LEAK?)\nERROR!!!!!! Can't deallocate memory outside any zone\n"), std::string::npos)
      << out;
  // Freeing null counts as success.
  EXPECT_TRUE(mMgr.Free(nullptr));
}

TEST_F(MemoryManagerTest, TagsNestAndPopByScope) {
  {
    CurrentManagerScope current(mMgr);
    MemoryTag a("A");
    {
      MemoryTag b("B");
    }
    // The name b is out of scope here, yet its text is still reported as the last tag name.
    const char* slots[4];
    const int count = mMgr.CopyTagStack(slots, 4);
    const MemoryTag* list = mMgr.GetTagList();
    const char* last = mMgr.GetLastTagName();
    MemoryTag c("C");
    const char* slots2[4];
    const int count2 = mMgr.CopyTagStack(slots2, 4);
    // Checks after the scopes (their texts would allocate in mMgr).
    ASSERT_EQ(list, &a);
    ASSERT_EQ(list->mpNext, nullptr);
    ASSERT_STREQ(last, "B");
    // Slot 0 holds the last tag name and the listed tags follow, newest first, up to a null. The
    // count covers the listed tags only: after b is popped the slots are B, A, null and the count
    // is 1. With c pushed they are C, C, A and the count is 2.
    ASSERT_EQ(count, 1);
    ASSERT_STREQ(slots[0], "B");
    ASSERT_STREQ(slots[1], "A");
    ASSERT_EQ(slots[2], nullptr);
    ASSERT_EQ(count2, 2);
    ASSERT_STREQ(slots2[0], "C");
    ASSERT_STREQ(slots2[1], "C");
    ASSERT_STREQ(slots2[2], "A");
  }
  EXPECT_EQ(mMgr.GetTagList(), nullptr);
  // Popping a tag also makes it the last name, so the outermost tag, popped at the end, is the one
  // reported.
  EXPECT_STREQ(mMgr.GetLastTagName(), "A");
  // Popping a tag takes the tags pushed after it along.
  MemoryTag* outer = nullptr;
  {
    CurrentManagerScope current(mMgr);
    MemoryTag x("X");
    outer = &x;
    mMgr.PushTag("Y", nullptr); // a null tag empties the list
  }
  (void)outer;
  EXPECT_EQ(mMgr.GetTagList(), nullptr);
}

TEST_F(MemoryManagerTest, PoppingATagBelowTheHeadTakesTheLaterTagsAlong) {
  // Raw storage lets the test run the destructors by hand, in an order that scopes would not
  // allow.
  alignas(MemoryTag) unsigned char storageA[sizeof(MemoryTag)];
  alignas(MemoryTag) unsigned char storageB[sizeof(MemoryTag)];
  alignas(MemoryTag) unsigned char storageC[sizeof(MemoryTag)];
  MemoryTag* a = nullptr;
  const MemoryTag* afterB = nullptr;
  const MemoryTag* afterC = nullptr;
  const char* lastAfterB = nullptr;
  const char* lastAfterC = nullptr;
  {
    CurrentManagerScope current(mMgr);
    a = new (storageA) MemoryTag("A");
    MemoryTag* b = new (storageB) MemoryTag("B");
    MemoryTag* c = new (storageC) MemoryTag("C");
    b->~MemoryTag(); // out of scope order: C is the head
    afterB = mMgr.GetTagList();
    lastAfterB = mMgr.GetLastTagName();
    c->~MemoryTag(); // no longer listed: nothing changes
    afterC = mMgr.GetTagList();
    lastAfterC = mMgr.GetLastTagName();
    a->~MemoryTag();
  }
  // Checks after the scope (their texts would allocate in mMgr).
  EXPECT_EQ(afterB, a);
  EXPECT_STREQ(lastAfterB, "B");
  EXPECT_EQ(afterC, a);
  // Still B: destroying a tag that is no longer listed does not even change the last name.
  EXPECT_STREQ(lastAfterC, "B");
  EXPECT_EQ(mMgr.GetTagList(), nullptr);
  EXPECT_STREQ(mMgr.GetLastTagName(), "A");
}

TEST_F(MemoryManagerTest, ChildManagerUsesTheParentsGaps) {
  uintptr_t listBase = mMgr.GetListZone().GetAllocationBase();
  mMgr.AllocateList(64, 16, nullptr, -1);
  // Read again after the allocation, so that the child's list zone is expected to start above the
  // parent's block.
  listBase = mMgr.GetListZone().GetAllocationBase();
  // The child's storage comes from the parent's frame zone, so this context decides how long the
  // child lives.
  ASSERT_TRUE(mMgr.PushContext(EPUSHWHAT_MEMORY, nullptr, -1));
  void* storage = mMgr.AllocateFrame(sizeof(CMemoryManager), 16, nullptr, -1);
  auto* child = new (storage) CMemoryManager(mMgr, false);
  EXPECT_EQ(child->GetParent(), &mMgr);
  EXPECT_EQ(child->GetListZone().GetBase(), listBase);
  // The child gets the room between the parent's permanent and temporary blocks.
  EXPECT_EQ(child->GetListZone().GetEnd(), mMgr.GetListZone().GetAllocationEnd());
  EXPECT_EQ(child->GetFrameZone().GetEnd(), mMgr.GetFrameZone().GetAllocationEnd());
  // The child starts in the state that the parent had when the child was built.
  EXPECT_EQ(child->GetAllocationState(), EPUSHWHAT_MEMORY);
  void* inChild = child->AllocateList(100, 16, nullptr, -1);
  EXPECT_TRUE(child->GetListZoneManager()->IsPermanentBlock(inChild));
  // A tag pushed on the parent is popped while the child is current.
  MemoryTag* tag = nullptr;
  alignas(MemoryTag) unsigned char tagStorage[sizeof(MemoryTag)];
  {
    CurrentManagerScope parent(mMgr);
    tag = new (tagStorage) MemoryTag("parent-tag");
  }
  {
    CurrentManagerScope current(*child);
    // The tag has to leave the list it was pushed on, the parent's, although another manager is
    // current now.
    tag->~MemoryTag();
  }
  EXPECT_EQ(mMgr.GetTagList(), nullptr);
  EXPECT_STREQ(mMgr.GetLastTagName(), "parent-tag");
  EXPECT_TRUE(child->CheckPopContext());
  mMgr.PopContext(); // releases the child with its zone managers
  EXPECT_EQ(mMgr.GetFrameZone().GetAllocationBase(), mMgr.GetFrameZone().GetBase());
}

TEST_F(MemoryManagerTest, DebugManagersTrackBlocks) {
  // Separate from the fixture's manager and built with the flag set; its zone managers can tell
  // whether a given block is allocated.
  OwnManager own(true);
  CMemoryManager& m = own.mManager;
  void* a = m.AllocateList(10, 16, "d.cpp", 7);
  void* b = m.AllocateFrame(10, 16, "d.cpp", 8);
  EXPECT_TRUE(m.GetListZoneManager()->IsAllocatedBlock(a));
  EXPECT_TRUE(m.GetFrameZoneManager()->IsAllocatedBlock(b));
  EXPECT_TRUE(m.GetListZoneManager()->Validate());
  testing::internal::CaptureStdout();
  m.DumpZoneStatistics(*m.GetListZoneManager());
  const std::string out = testing::internal::GetCapturedStdout();
  // One block of 10 bytes. The tag path between the colons is empty because no tag was pushed.
  EXPECT_EQ(out.rfind("      10 bytes : : (1 allocations) 10 bytes avg.\n", 0), 0u) << out;
  EXPECT_TRUE(m.Free(a));
  EXPECT_FALSE(m.GetListZoneManager()->IsAllocatedBlock(a));
}

TEST_F(MemoryManagerTest, StatisticsGroupByTagPath) {
  OwnManager own(true);
  CMemoryManager& m = own.mManager;
  {
    CurrentManagerScope current(m);
    MemoryTag level("level");
    m.AllocateList(10, 16, nullptr, -1);
    {
      MemoryTag model("model");
      m.AllocateList(20, 16, nullptr, -1);
      m.AllocateList(30, 16, nullptr, -1);
    }
  }
  testing::internal::CaptureStdout();
  CMemoryManager::DumpStatistics(m.GetListZoneManager()->GetHeaderAccessor(),
                                 m.GetListZoneManager()->BlocksBegin(), m.GetListZoneManager()->BlocksEnd());
  // Blocks with the same tag path share a line: 20 and 30 bytes under model make 50 bytes in 2
  // allocations, 25 on average. The path runs from the outermost tag inwards and ends with the
  // last tag name, so the innermost tag shows twice.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "      50 bytes : level/model/model: (2 allocations) 25 bytes avg.\n"
            "      10 bytes : level/level: (1 allocations) 10 bytes avg.\n");
}

// Several threads allocate and release at once through one manager.
TEST_F(MemoryManagerTest, ThreadsShareAManagerSafely) {
  // Atomic because several workers may set it at once; it is checked after they have finished.
  std::atomic<bool> failed{false};
  // A worker writes its seed into the first byte of its blocks. If two workers were handed
  // overlapping memory, one could find the other's seed there before freeing.
  auto work = [&](unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::pair<unsigned char*, unsigned char>> live;
    for (int i = 0; i < 4000; ++i) {
      // Takes a block in about two of three rounds while fewer than 40 are held, and otherwise
      // frees the newest. Six workers thus hold at most 240 blocks of up to 200 bytes, 48000 bytes
      // of requests in total.
      if (live.size() < 40 && rng() % 3 != 0) {
        // Sizes run from 1 to 200. Zero must not occur, since a list request for no bytes stops
        // the process.
        auto* p = static_cast<unsigned char*>(mMgr.AllocateList(1 + rng() % 200, 16, nullptr, -1));
        const auto fill = static_cast<unsigned char>(seed);
        p[0] = fill;
        live.emplace_back(p, fill);
      } else if (!live.empty()) {
        const auto [p, fill] = live.back();
        live.pop_back();
        if (p[0] != fill)
          failed = true;
        mMgr.Free(p);
      }
    }
    for (auto& [p, fill] : live)
      mMgr.Free(p);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 6; ++t)
    threads.emplace_back(work, t + 1);
  // The zone is examined only after the last worker has ended.
  for (auto& t : threads)
    t.join();
  EXPECT_FALSE(failed);
  EXPECT_TRUE(mMgr.GetListZone().Validate());
  // The base returns to the start only if no block is left, in whatever order the workers freed
  // them.
  EXPECT_EQ(mMgr.GetListZone().GetAllocationBase(), mMgr.GetListZone().GetBase());
}

using MemoryManagerDeathTest = MemoryManagerTest;

TEST_F(MemoryManagerDeathTest, ExhaustionAndMisuseStop) {
  // Unlike a frame request, a list request for zero bytes is fatal. The death statements run in
  // child processes, so mMgr stays usable for the lines that follow.
  EXPECT_DEATH(mMgr.AllocateList(0, 16, nullptr, -1), vixtest::AssertCondition("result!=0"));
  // The pattern is a regular expression: the brackets of the call are escaped, and the middle
  // group also matches line breaks between the two messages.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(mMgr.AllocateList(1 << 30, 16, nullptr, -1),
               "CZoneManager::CListZone::Allocate\\(1073741824,16\\) failed\n(.|\n)*Assertion result!=0 failed");
  EXPECT_DEATH(mMgr.Allocate(5, 8, 16, nullptr, -1), vixtest::AssertCondition("false"));
  EXPECT_DEATH(mMgr.AllocateFrame(1 << 30, 16, nullptr, -1), vixtest::AssertCondition("false"));
  // Nothing has been pushed on this manager, so there is no context to pop.
  EXPECT_DEATH(mMgr.PopContext(), vixtest::AssertCondition("mpPushPopNode"));
  EXPECT_DEATH(mMgr.PopTemp(), vixtest::AssertCondition("mpTempPushPopNode"));
  EXPECT_DEATH(mMgr.UnlockTemp(), vixtest::AssertCondition("mbTempLocked == true"));
}

TEST_F(MemoryManagerDeathTest, FullZonesNameTheMemorySetting) {
  // 1 << 30 is the 1073741824 in the message. Zone sizes and free bytes are matched as plain
  // digits, so the test does not depend on the layout.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(mMgr.AllocateList(1 << 30, 16, "here.cpp", 7),
                                   "ERROR: the list memory is full: 1073741824 bytes asked for at here\\.cpp:7 in "
                                   "a list zone of [0-9]+ bytes; the program's memory block is [0-9]+ MiB, set by "
                                   "VIX_MEMORY_MIB \\(64 to 4000 MiB\\)");
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(mMgr.AllocateFrame(1 << 30, 16, "frame.cpp", 3),
                                   "ERROR: the frame memory is full: 1073741824 bytes asked for at frame\\.cpp:3, "
                                   "[0-9]+ of a frame zone of [0-9]+ bytes free; [^\n]*set by VIX_MEMORY_MIB");
  // Goes through Allocate, which stops when the temporary end is full; AllocateListTemp called
  // directly returns null instead.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(mMgr.Allocate(EALLOC_LIST_TEMP, 1 << 30, 16, "temp.cpp", 5),
                                   "ERROR: the list memory's temporary end is full: 1073741824 bytes asked for at "
                                   "temp\\.cpp:5 in a list zone of [0-9]+ bytes; [^\n]*set by VIX_MEMORY_MIB");
  mMgr.PushTemp(nullptr, -1);
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(mMgr.AllocateFrameTempZeroed(1 << 30, 16, "there.cpp", 9),
                                   "ERROR: a frame's temporary memory is full: 1073741824 bytes asked for at "
                                   "there\\.cpp:9, [0-9]+ of a frame zone of [0-9]+ bytes free; [^\n]*set by "
                                   "VIX_MEMORY_MIB");
  mMgr.PopTemp();
}

TEST(MemorySetting, ChoosesTheRootBlockSizeInRange) {
  struct Case {
    const char* value; // null: unset
    size_t bytes;
  };
  // 64 and 4000 are the inclusive limits in MiB. Unset, out of range (63, 4001) and non-numeric
  // values fall back to the default. The size_t casts matter because 4000 << 20 is 4194304000,
  // more than a 32-bit int holds.
  const Case cases[] = {
      {nullptr, CMemoryManager::kRootBlockSize}, {"1024", size_t(1024) << 20}, {"64", size_t(64) << 20},
      {"4000", size_t(4000) << 20},             {"63", CMemoryManager::kRootBlockSize},
      {"4001", CMemoryManager::kRootBlockSize}, {"lots", CMemoryManager::kRootBlockSize},
  };
  for (const Case& c : cases) {
    if (c.value != nullptr)
      setenv(CMemoryManager::kMemorySetting, c.value, 1);
    else
      unsetenv(CMemoryManager::kMemorySetting);
    EXPECT_EQ(CMemoryManager::RootBlockSize(), c.bytes) << (c.value ? c.value : "unset");
  }
  // The environment belongs to the whole process, so the setting is removed for the tests that
  // follow.
  unsetenv(CMemoryManager::kMemorySetting);
}

TEST_F(MemoryManagerDeathTest, TemporaryLockForbidsTemporaryBlocks) {
  mMgr.LockTemp();
  // The lock does not nest: a second one without an unlock between them is fatal.
  EXPECT_DEATH(mMgr.LockTemp(), vixtest::AssertCondition("mbTempLocked == false"));
  EXPECT_DEATH(mMgr.AllocateFrameTempZeroed(8, 16, nullptr, -1), vixtest::AssertCondition("mbTempLocked == false"));
  mMgr.UnlockTemp();
  mMgr.PushTemp(nullptr, -1);
  // Clearing would pull the memory out from under the state that is still pushed, so it is
  // refused.
  EXPECT_DEATH(mMgr.ClearTemp(), vixtest::AssertCondition("mpTempPushPopNode == NULL"));
  // The asserted condition lets a null result pass only for a size of zero.
  EXPECT_DEATH(mMgr.AllocateFrameTempZeroed(1 << 30, 16, nullptr, -1), vixtest::AssertCondition("!size || result"));
}

TEST_F(MemoryManagerDeathTest, NotificationRegistersOnce) {
  // Get has already registered the recorder by the time the call is made, so this is the second
  // registration of the same object.
  EXPECT_DEATH(CMemoryManager::AddNotification(&Recorder::Get()), vixtest::AssertCondition("mpNext == this"));
}

} // namespace
