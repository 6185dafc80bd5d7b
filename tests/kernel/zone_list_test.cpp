/*
 * Checks a list zone that serves blocks from both ends of a buffer and, unlike a frame zone, takes
 * them back one by one. A released block merges with free neighbours; if the result touches the
 * gap it rejoins the gap, otherwise it waits in the heap of its end, whose root is the largest
 * free block. The tests therefore place small live blocks between others to keep them from merging
 * or reaching the gap. Fixed cases compare exact offsets, random traffic checks contents and
 * overlap, and death tests damage or misuse blocks.
 */
#include "vix/mem/listzone.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using vix::CListZone;

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class ListZoneTest : public ::testing::Test {
protected:
  static constexpr uint32_t kSize = 4096;
  alignas(64) unsigned char mBuffer[kSize] = {};
  CListZone mZone{mBuffer, kSize};
  uintptr_t Base() const { return Addr(mBuffer); }
  // The size word lies 4 bytes in front of the pointer that Allocate returns. This holds for
  // requests with or without a caller's header, since that header is part of the returned memory.
  const CListZone::BlockHeader* Block(void* p) const {
    return reinterpret_cast<const CListZone::BlockHeader*>(Addr(p) - 4);
  }
};

// A block takes its size rounded up to 4, plus the caller's header, plus 20 bytes. One byte thus
// needs 4 + 20 = 24, and the second block needs 8 + 8 + 20 = 36, ending at 60.
TEST_F(ListZoneTest, FirstPermanentBlockSitsAtTheBase) {
  void* p = mZone.Allocate(1, 0, 4);
  EXPECT_EQ(Addr(p), Base() + 4);
  EXPECT_EQ(mZone.GetAllocationBase(), Base() + 24);
  EXPECT_EQ(mZone.GetBlockSize(p), 24u);
  void* q = mZone.Allocate(8, 8, 4); // round4(8) + header 8 + 20
  EXPECT_EQ(Addr(q), Base() + 28);
  EXPECT_EQ(mZone.GetAllocationBase(), Base() + 60);
}

TEST_F(ListZoneTest, FreeingTheOnlyBlockReturnsTheBottom) {
  void* p = mZone.Allocate(100, 0, 4);
  EXPECT_TRUE(mZone.Deallocate(p));
  EXPECT_EQ(mZone.GetAllocationBase(), Base());
  EXPECT_EQ(mZone.PermanentHeap().mBlockCount, 0);
  EXPECT_EQ(mZone.GetBlockSize(p), 0u);
}

// The blocks are 36, 52 and 68 bytes long. Releasing a joins it to the free b as one block of 88
// at the base, still held off the gap by c. Releasing c joins all three, and the bottom falls back
// to the base.
TEST_F(ListZoneTest, NeighboursMergeAndGoBackToTheGap) {
  void* a = mZone.Allocate(16, 0, 4);
  void* b = mZone.Allocate(32, 0, 4);
  void* c = mZone.Allocate(48, 0, 4);
  mZone.Deallocate(b);
  ASSERT_EQ(mZone.PermanentHeap().mBlockCount, 1);
  EXPECT_EQ(mZone.HeapRoot(mZone.PermanentHeap()), Block(b));
  mZone.Deallocate(a);
  ASSERT_EQ(mZone.PermanentHeap().mBlockCount, 1);
  const CListZone::BlockHeader* merged = mZone.HeapRoot(mZone.PermanentHeap());
  EXPECT_EQ(Addr(merged), Base());
  EXPECT_EQ(merged->mBlocksize, 36u + 52u);
  mZone.Deallocate(c);
  EXPECT_EQ(mZone.PermanentHeap().mBlockCount, 0);
  EXPECT_EQ(mZone.GetAllocationBase(), Base());
  EXPECT_TRUE(mZone.Validate());
}

TEST_F(ListZoneTest, ExactFitOfTheRootIsServedFromTheGap) {
  mZone.Allocate(16, 0, 4);
  void* b = mZone.Allocate(40, 0, 4); // 60-byte block
  void* c = mZone.Allocate(16, 0, 4);
  mZone.Deallocate(b);
  void* d = mZone.Allocate(40, 0, 4); // need == 60
  // The free block of exactly 60 bytes is passed over, as the root serves only requests smaller
  // than itself. The new block starts at the gap, right behind c's 36 bytes.
  EXPECT_EQ(Addr(d), Addr(c) + 36);
  EXPECT_EQ(mZone.PermanentHeap().mBlockCount, 1);
}

// A split needs a tail large enough to be a block of its own. From 120 bytes, a need of 100 leaves
// 20, which is too little, while a need of 96 leaves 24, which is enough.
TEST_F(ListZoneTest, SmallTailGoesWithTheRequest) {
  mZone.Allocate(16, 0, 4);
  void* b = mZone.Allocate(100, 0, 4); // 120-byte block
  mZone.Allocate(16, 0, 4);
  mZone.Deallocate(b);
  // need 100 leaves a 20-byte tail: the request takes the whole block.
  void* whole = mZone.Allocate(80, 0, 4);
  EXPECT_EQ(whole, b);
  EXPECT_EQ(mZone.GetBlockSize(whole), 120u);
  EXPECT_EQ(mZone.PermanentHeap().mBlockCount, 0);
  mZone.Deallocate(whole);
  // need 96 leaves 24 bytes: split.
  void* part = mZone.Allocate(76, 0, 4);
  EXPECT_EQ(part, b);
  EXPECT_EQ(mZone.GetBlockSize(part), 96u);
  ASSERT_EQ(mZone.PermanentHeap().mBlockCount, 1);
  EXPECT_EQ(mZone.HeapRoot(mZone.PermanentHeap())->mBlocksize, 24u);
}

TEST_F(ListZoneTest, TemporaryBlocksMergeAndRaiseTheTop) {
  void* t1 = mZone.Allocate(16, 0, -4);
  EXPECT_EQ(Addr(t1), Base() + kSize - 36 + 4);
  void* t2 = mZone.Allocate(16, 0, -4);
  void* t3 = mZone.Allocate(16, 0, -4);
  EXPECT_EQ(mZone.GetAllocationEnd(), Base() + kSize - 108);
  // The middle block goes first and cannot reach the gap, so it enters the heap. t1 above it then
  // merges into the same free block, and t3, which borders the gap, takes everything back to the
  // top.
  mZone.Deallocate(t2);
  mZone.Deallocate(t1);
  EXPECT_EQ(mZone.TemporaryHeap().mBlockCount, 1);
  mZone.Deallocate(t3);
  EXPECT_EQ(mZone.GetAllocationEnd(), Base() + kSize);
  EXPECT_EQ(mZone.TemporaryHeap().mBlockCount, 0);
}

// The 4-byte requests separate the freed blocks, so three heap nodes of 64, 64 and 32 bytes
// remain. x2 equals x1 in size and must not displace it: only a larger block moves up.
TEST_F(ListZoneTest, HeapRootIsTheFirstOfTheLargest) {
  void* x1 = mZone.Allocate(44, 0, 4); // 64
  mZone.Allocate(4, 0, 4);
  void* x2 = mZone.Allocate(44, 0, 4); // 64
  mZone.Allocate(4, 0, 4);
  void* x3 = mZone.Allocate(12, 0, 4); // 32
  mZone.Allocate(4, 0, 4);
  mZone.Deallocate(x1);
  mZone.Deallocate(x2);
  mZone.Deallocate(x3);
  EXPECT_EQ(mZone.PermanentHeap().mBlockCount, 3);
  EXPECT_EQ(mZone.HeapRoot(mZone.PermanentHeap()), Block(x1));
  EXPECT_TRUE(mZone.Validate());
}

TEST_F(ListZoneTest, ExhaustionYieldsNull) {
  EXPECT_EQ(mZone.Allocate(kSize, 0, 4), nullptr);
  // kSize - 20 plus the 20 bytes of overhead fills the zone exactly, so even one byte fails
  // afterwards from either end.
  EXPECT_NE(mZone.Allocate(kSize - 20, 0, 4), nullptr);
  EXPECT_EQ(mZone.Allocate(1, 0, 4), nullptr);
  EXPECT_EQ(mZone.Allocate(1, 0, -4), nullptr);
}

TEST_F(ListZoneTest, ClearTempDropsTheTemporaryEnd) {
  mZone.Allocate(16, 0, 4);
  mZone.Allocate(16, 0, -4);
  mZone.ClearTemp();
  EXPECT_EQ(mZone.GetAllocationEnd(), Base() + kSize);
  EXPECT_EQ(mZone.GetAllocationBase(), Base() + 36);
  // ClearTemp left the permanent block in place; Init drops that one too.
  mZone.Init();
  EXPECT_EQ(mZone.GetAllocationBase(), Base());
}

TEST_F(ListZoneTest, FragmentationReport) {
  void* a = mZone.Allocate(44, 0, 4);
  // Without this block the freed one would border the gap and vanish into it, leaving no fragment
  // to report.
  mZone.Allocate(4, 0, 4);
  mZone.Deallocate(a);
  testing::internal::CaptureStdout();
  mZone.DumpFragmentation();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("CListZone: PermanentHeap Fragmentation: 64 (of 0 KB)\n"), std::string::npos) << out;
}

// Larger alignments: the data is aligned and every byte still belongs to a
// block, so freeing everything gives the whole zone back.
TEST_F(ListZoneTest, LargerAlignmentsKeepBlocksTouching) {
  std::vector<void*> blocks;
  // Mixed alignments force skipped bytes between blocks. Those bytes must belong to some block, or
  // the releases below could not bring both ends back.
  for (int32_t alignment : {16, 64, 4, 32, 16, 256}) {
    void* p = mZone.Allocate(10, 0, alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Addr(p) % uintptr_t(alignment), 0u) << alignment;
    blocks.push_back(p);
    void* t = mZone.Allocate(10, 8, -alignment);
    ASSERT_NE(t, nullptr);
    // With a header of 8 it is the data behind the header that is aligned, not the returned
    // pointer.
    EXPECT_EQ((Addr(t) + 8) % uintptr_t(alignment), 0u) << alignment;
    blocks.push_back(t);
  }
  EXPECT_TRUE(mZone.Validate());
  for (void* p : blocks)
    mZone.Deallocate(p);
  EXPECT_EQ(mZone.GetAllocationBase(), Base());
  EXPECT_EQ(mZone.GetAllocationEnd(), Base() + kSize);
}

// Random traffic at both ends: blocks never overlap, their contents survive,
// the heaps stay valid, and releasing everything restores the empty zone.
TEST(ListZoneStress, RandomTrafficKeepsTheZoneConsistent) {
  constexpr uint32_t kSize = 1 << 18;
  std::vector<unsigned char> storage(kSize + 64);
  // The offset is between 1 and 64, so the 64 spare bytes always cover it; an already aligned
  // buffer is moved by a full 64.
  unsigned char* base = storage.data() + (64 - Addr(storage.data()) % 64);
  CListZone zone(base, kSize);
  struct Live {
    unsigned char* p;
    uint32_t size;
    unsigned char fill;
  };
  std::vector<Live> live;
  std::mt19937 rng(1234);
  for (int step = 0; step < 20000; ++step) {
    // Testing for an empty list first forces an allocation, which also keeps the release branch
    // from computing a remainder by zero.
    const bool allocate = live.empty() || rng() % 100 < 55;
    if (allocate) {
      const uint32_t size = 1 + rng() % 300;
      const int32_t alignments[] = {4, 4, 4, 16, 64};
      int32_t alignment = alignments[rng() % 5];
      if (rng() % 2)
        alignment = -alignment;
      auto* p = static_cast<unsigned char*>(zone.Allocate(size, 0, alignment));
      // A full zone is an expected outcome under random load, so the step is skipped and not
      // counted as a failure.
      if (p == nullptr)
        continue;
      ASSERT_EQ(Addr(p) % uintptr_t(alignment < 0 ? -alignment : alignment), 0u);
      const auto fill = static_cast<unsigned char>(rng());
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
    } else {
      const size_t i = rng() % live.size();
      const Live l = live[i];
      // The contents are compared before the release, because afterwards the zone may reuse these
      // bytes.
      for (uint32_t k = 0; k < l.size; ++k)
        ASSERT_EQ(l.p[k], l.fill) << "block overwritten at step " << step;
      zone.Deallocate(l.p);
      // The last entry fills the hole, so removal needs no shifting; the order of the list does
      // not matter here.
      live[i] = live.back();
      live.pop_back();
    }
    if (step % 500 == 0) {
      ASSERT_TRUE(zone.Validate());
    }
  }
  // Once sorted by address, comparing each block with its predecessor is enough to rule out
  // overlap among all of them.
  std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.p < b.p; });
  for (size_t i = 1; i < live.size(); ++i)
    ASSERT_LE(live[i - 1].p + live[i - 1].size, live[i].p);
  for (const Live& l : live)
    zone.Deallocate(l.p);
  EXPECT_TRUE(zone.Validate());
  EXPECT_EQ(zone.GetAllocationBase(), zone.GetBase());
  EXPECT_EQ(zone.GetAllocationEnd(), zone.GetEnd());
  EXPECT_EQ(zone.PermanentHeap().mBlockCount, 0);
  EXPECT_EQ(zone.TemporaryHeap().mBlockCount, 0);
}

using ListZoneDeathTest = ListZoneTest;

TEST_F(ListZoneDeathTest, ReleasingOutsideTheBlocksStops) {
  mZone.Allocate(16, 0, 4);
  // The address is within the buffer, but the only block covers 36 bytes, so offset 200 lies in
  // the gap and belongs to no block.
  EXPECT_DEATH(mZone.Deallocate(mBuffer + 200), vixtest::AssertCondition("InsideZone(block)"));
}

TEST_F(ListZoneDeathTest, DoubleReleaseStops) {
  void* a = mZone.Allocate(16, 0, 4);
  mZone.Allocate(16, 0, 4);
  mZone.Deallocate(a);
  // The second block keeps a out of the gap, so its size word is still there to be read, with the
  // low bit, which marks a block in use, now clear.
  EXPECT_DEATH(mZone.Deallocate(a),
               vixtest::AssertCondition("block->mBlocksize & 1 (block released twice?)"));
}

TEST_F(ListZoneDeathTest, OverwrittenFooterStops) {
  auto* a = static_cast<unsigned char*>(mZone.Allocate(16, 0, 4));
  mZone.Allocate(16, 0, 4);
  // The data starts at offset 4 and the footer of the 36-byte block at 32, so writing 36 bytes
  // covers the footer and also the next block's size word.
  std::memset(a, 0x55, 32 + 4); // runs over the footer
  EXPECT_DEATH(mZone.Deallocate(a), vixtest::AssertCondition("footer == block (block overwritten?)"));
}

TEST_F(ListZoneDeathTest, ZeroAlignmentStops) {
  // The sign of the alignment selects the end, and zero has neither a sign nor a meaning as an
  // alignment.
  EXPECT_DEATH(mZone.Allocate(4, 0, 0), vixtest::AssertCondition("alignment != 0"));
}

} // namespace
