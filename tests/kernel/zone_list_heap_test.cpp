// Randomized traffic on a list zone with the whole structure checked after
// every operation: the blocks of each end tile it exactly with valid footers,
// no two free blocks touch and none touches the gap, and each heap holds
// exactly the free blocks of its end as a complete tree in max-heap order
// with consistent parent links.
#include "vix/mem/listzone.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using vix::CListZone;
using Block = CListZone::BlockHeader;

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class ZoneChecker {
public:
  explicit ZoneChecker(const CListZone& zone) : mZone(zone) {}

  // Both ends; gtest failures name the end and the operation.
  void Check(const char* what) {
    SCOPED_TRACE(what);
    CheckEnd(mZone.GetBase(), mZone.GetAllocationBase(), mZone.PermanentHeap(), "permanent");
    CheckEnd(mZone.GetAllocationEnd(), mZone.GetEnd(), mZone.TemporaryHeap(), "temporary");
  }

private:
  const Block* At(uint32_t link) const {
    return link ? reinterpret_cast<const Block*>(mZone.GetBase() + link - 1) : nullptr;
  }
  uint32_t Link(uintptr_t p) const { return static_cast<uint32_t>(p - mZone.GetBase() + 1); }

  void CheckEnd(uintptr_t first, uintptr_t last, const CListZone::FreeHeap& heap, const char* end) {
    SCOPED_TRACE(end);
    std::set<uintptr_t> freeBlocks;
    bool previousFree = false;
    uintptr_t p = first;
    while (p < last) {
      const Block* b = reinterpret_cast<const Block*>(p);
      const uint32_t length = b->mBlocksize & ~1u;
      ASSERT_GE(length, CListZone::kMinBlock) << "block at offset " << p - mZone.GetBase();
      ASSERT_EQ(length % 4, 0u);
      ASSERT_LE(p + length, last) << "block runs over its end";
      uint32_t footer;
      std::memcpy(&footer, reinterpret_cast<const void*>(p + length - 4), 4);
      ASSERT_EQ(footer, Link(p)) << "footer of block at offset " << p - mZone.GetBase();
      const bool isFree = (b->mBlocksize & 1u) == 0;
      if (isFree) {
        ASSERT_FALSE(previousFree) << "two free blocks touch";
        ASSERT_FALSE(p == mZone.GetAllocationEnd() && &heap == &mZone.TemporaryHeap())
            << "a free block touches the gap";
        freeBlocks.insert(p);
      }
      previousFree = isFree;
      p += length;
    }
    ASSERT_EQ(p, last) << "the blocks do not tile their end";
    ASSERT_FALSE(previousFree && &heap == &mZone.PermanentHeap()) << "a free block touches the gap";

    // The heap: breadth first with the position of every node.
    struct Node {
      uint32_t link;
      uint32_t parent;
      int64_t position;
    };
    std::vector<Node> queue;
    if (heap.mRoot != 0)
      queue.push_back({heap.mRoot, 0, 0});
    std::set<uintptr_t> inHeap;
    for (size_t i = 0; i < queue.size(); ++i) {
      const Node node = queue[i];
      const Block* b = At(node.link);
      const uintptr_t a = Addr(b);
      ASSERT_TRUE(freeBlocks.count(a)) << "heap node is not a free block of its end";
      ASSERT_TRUE(inHeap.insert(a).second) << "heap node reached twice";
      ASSERT_EQ(b->mParent, node.parent) << "parent link";
      ASSERT_LT(node.position, heap.mBlockCount) << "the tree is not complete";
      for (int c = 0; c < 2; ++c) {
        if (b->mChild[c] == 0)
          continue;
        const Block* child = At(b->mChild[c]);
        ASSERT_LE(child->mBlocksize, b->mBlocksize) << "heap order";
        queue.push_back({b->mChild[c], node.link, 2 * node.position + 1 + c});
      }
    }
    ASSERT_EQ(int64_t(queue.size()), int64_t(heap.mBlockCount));
    ASSERT_EQ(inHeap, freeBlocks) << "the heap does not hold exactly the free blocks";
  }

  const CListZone& mZone;
};

struct Live {
  void* block; // what the zone returned
  unsigned char* p; // the data behind the header
  uint32_t size;
  unsigned char fill;
};

void CheckContents(const Live& l) {
  for (uint32_t k = 0; k < l.size; ++k)
    ASSERT_EQ(l.p[k], l.fill) << "block contents changed";
}

// Mostly small blocks at both ends, a few aligned ones, bursts of
// allocations followed by releases in random order.
TEST(ListZoneHeap, RandomTrafficKeepsHeapOrderAfterEveryOperation) {
  constexpr uint32_t kSize = 1 << 17;
  std::vector<unsigned char> storage(kSize + 64);
  unsigned char* base = storage.data() + (64 - Addr(storage.data()) % 64);
  CListZone zone(base, kSize);
  ZoneChecker checker(zone);
  std::vector<Live> live;
  std::mt19937 rng(20261214);
  for (int step = 0; step < 12000; ++step) {
    // Phases that favour allocation and phases that favour release.
    const int allocatePercent = (step / 500) % 2 == 0 ? 70 : 35;
    if (live.empty() || int(rng() % 100) < allocatePercent) {
      const uint32_t size = rng() % 8 == 0 ? 1 + rng() % 2000 : 1 + rng() % 64;
      const int32_t alignments[] = {4, 4, 4, 4, 4, 8, 16, 64};
      int32_t alignment = alignments[rng() % 8];
      if (rng() % 3 == 0)
        alignment = -alignment;
      const uint32_t header = (rng() % 4 == 0) ? 8 : 0;
      auto* p = static_cast<unsigned char*>(zone.Allocate(size, header, alignment));
      checker.Check("allocate");
      if (::testing::Test::HasFatalFailure())
        FAIL() << "at step " << step;
      if (p == nullptr)
        continue;
      const uint32_t a = uint32_t(alignment < 0 ? -alignment : alignment);
      ASSERT_EQ((Addr(p) + header) % a, 0u);
      const auto fill = static_cast<unsigned char>(rng());
      std::memset(p + header, fill, size);
      live.push_back({p, p + header, size, fill});
    } else {
      const size_t i = rng() % live.size();
      const Live l = live[i];
      CheckContents(l);
      ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "at step " << step;
      live[i] = live.back();
      live.pop_back();
      ASSERT_TRUE(zone.Deallocate(l.block));
      checker.Check("deallocate");
      if (::testing::Test::HasFatalFailure())
        FAIL() << "at step " << step;
    }
  }
  for (const Live& l : live)
    CheckContents(l);
  while (!live.empty()) {
    const Live l = live.back();
    live.pop_back();
    zone.Deallocate(l.block);
    checker.Check("final release");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
  }
  EXPECT_EQ(zone.GetAllocationBase(), zone.GetBase());
  EXPECT_EQ(zone.GetAllocationEnd(), zone.GetEnd());
  EXPECT_EQ(zone.PermanentHeap().mBlockCount, 0);
  EXPECT_EQ(zone.TemporaryHeap().mBlockCount, 0);
}

// A heap as offsets from its zone's base, breadth first: each node's offset,
// length and the offsets of its parent and children (-1 for none), so that
// two zones' heaps compare whole.
std::vector<int64_t> HeapShape(const CListZone& zone, const CListZone::FreeHeap& heap) {
  auto offset = [&zone](uint32_t link) { return link == 0 ? int64_t(-1) : int64_t(link) - 1; };
  std::vector<int64_t> shape;
  std::vector<uint32_t> queue;
  if (heap.mRoot != 0)
    queue.push_back(heap.mRoot);
  for (size_t i = 0; i < queue.size(); ++i) {
    const Block* b = reinterpret_cast<const Block*>(zone.GetBase() + queue[i] - 1);
    shape.insert(shape.end(), {offset(queue[i]), int64_t(b->mBlocksize), offset(b->mParent), offset(b->mChild[0]),
                               offset(b->mChild[1])});
    for (uint32_t child : b->mChild)
      if (child != 0)
        queue.push_back(child);
  }
  return shape;
}

// The inline paths of Allocate give what the general path gives: two zones
// fed the same requests, one through Allocate and one through AllocateSlow,
// hand out the same offsets and keep the same ends and the same heaps, node
// for node. Many requests are served by the heap's root (the inline cut of
// the root and its tail's sinking), some with bytes skipped for alignment.
TEST(ListZoneHeap, InlinePathMatchesTheGeneralPath) {
  constexpr uint32_t kSize = 1 << 16;
  std::vector<unsigned char> storage(2 * kSize + 128);
  unsigned char* base = storage.data() + (64 - Addr(storage.data()) % 64);
  CListZone fast(base, kSize);
  CListZone slow(base + kSize + 64, kSize);
  ZoneChecker fastChecker(fast);
  std::vector<std::pair<void*, void*>> live;
  int fromHeap = 0;
  std::mt19937 rng(77);
  for (int step = 0; step < 6000; ++step) {
    if (live.empty() || rng() % 100 < 60) {
      const uint32_t size = 1 + rng() % 200;
      const int32_t alignments[] = {1, 2, 4, 4, 8, 16, 16, 32};
      const int32_t alignment = alignments[rng() % 8];
      const uint32_t header = (rng() % 3 == 0) ? 8 : 0;
      const uintptr_t baseBefore = fast.GetAllocationBase();
      void* a = fast.Allocate(size, header, alignment);
      void* b = slow.AllocateSlow(size, header, alignment);
      ASSERT_EQ(a == nullptr, b == nullptr) << "step " << step;
      if (a == nullptr)
        continue;
      ASSERT_EQ(Addr(a) - fast.GetBase(), Addr(b) - slow.GetBase()) << "step " << step;
      if (Addr(a) < baseBefore)
        ++fromHeap;
      live.emplace_back(a, b);
    } else {
      const size_t i = rng() % live.size();
      fast.Deallocate(live[i].first);
      slow.Deallocate(live[i].second);
      live[i] = live.back();
      live.pop_back();
    }
    ASSERT_EQ(fast.GetAllocationBase() - fast.GetBase(), slow.GetAllocationBase() - slow.GetBase());
    ASSERT_EQ(fast.PermanentHeap().mBlockCount, slow.PermanentHeap().mBlockCount);
    const CListZone::BlockHeader* rootFast = fast.HeapRoot(fast.PermanentHeap());
    const CListZone::BlockHeader* rootSlow = slow.HeapRoot(slow.PermanentHeap());
    ASSERT_EQ(rootFast == nullptr, rootSlow == nullptr);
    if (rootFast != nullptr) {
      ASSERT_EQ(Addr(rootFast) - fast.GetBase(), Addr(rootSlow) - slow.GetBase());
      ASSERT_EQ(rootFast->mBlocksize, rootSlow->mBlocksize);
    }
    ASSERT_EQ(HeapShape(fast, fast.PermanentHeap()), HeapShape(slow, slow.PermanentHeap())) << "step " << step;
    fastChecker.Check("step");
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "at step " << step;
  }
  EXPECT_GT(fromHeap, 1000) << "the requests should often be served by a free block";
}

// The inline release of the block at the gap gives what the general path
// gives: two zones fed the same requests and releases, one releasing through
// Deallocate and one through DeallocateSlow, keep the same ends, heaps and
// block words, and both stay sound. Most releases here are of the block just
// taken, so the inline path is taken often.
TEST(ListZoneHeap, InlineReleaseMatchesTheGeneralPath) {
  constexpr uint32_t kSize = 1 << 16;
  std::vector<unsigned char> storage(2 * kSize + 128);
  unsigned char* base = storage.data() + (64 - Addr(storage.data()) % 64);
  CListZone fast(base, kSize);
  CListZone slow(base + kSize + 64, kSize);
  ZoneChecker fastChecker(fast);
  std::vector<std::pair<void*, void*>> live;
  std::mt19937 rng(1214);
  for (int step = 0; step < 6000; ++step) {
    const int choice = int(rng() % 100);
    if (live.empty() || choice < 50) {
      const uint32_t size = rng() % 4 == 0 ? rng() % 4 : 1 + rng() % 120;
      const int32_t alignments[] = {4, 4, 4, 8, 16, -4, -4, -16};
      const int32_t alignment = alignments[rng() % 8];
      void* a = fast.Allocate(size, 0, alignment);
      void* b = slow.Allocate(size, 0, alignment);
      ASSERT_EQ(a == nullptr, b == nullptr) << "step " << step;
      if (a != nullptr)
        live.emplace_back(a, b);
    } else {
      // Mostly the newest block, sometimes any.
      const size_t i = choice < 85 ? live.size() - 1 : rng() % live.size();
      ASSERT_TRUE(fast.Deallocate(live[i].first));
      ASSERT_TRUE(slow.DeallocateSlow(live[i].second));
      live[i] = live.back();
      live.pop_back();
    }
    ASSERT_EQ(fast.GetAllocationBase() - fast.GetBase(), slow.GetAllocationBase() - slow.GetBase());
    ASSERT_EQ(fast.GetAllocationEnd() - fast.GetBase(), slow.GetAllocationEnd() - slow.GetBase());
    for (const CListZone::FreeHeap* heaps : {&fast.PermanentHeap(), &fast.TemporaryHeap()}) {
      const CListZone::FreeHeap& other =
          heaps == &fast.PermanentHeap() ? slow.PermanentHeap() : slow.TemporaryHeap();
      ASSERT_EQ(heaps->mBlockCount, other.mBlockCount) << "step " << step;
      ASSERT_EQ(heaps->mRoot, other.mRoot) << "step " << step;
    }
    ASSERT_EQ(std::memcmp(base, base + kSize + 64, kSize), 0) << "block words differ at step " << step;
    fastChecker.Check("release");
    if (::testing::Test::HasFatalFailure())
      FAIL() << "at step " << step;
  }
}

// The inline release checks the block and its predecessor as the general path
// does: a damaged block at the gap stops with the same messages.
TEST(ListZoneHeapDeathTest, DamagedBlockAtTheGapStops) {
  alignas(64) static unsigned char buffer[4096];
  CListZone zone(buffer, sizeof buffer);
  zone.Allocate(16, 0, 4);
  auto* b = static_cast<unsigned char*>(zone.Allocate(16, 0, 4));
  std::memset(b, 0x55, 32 + 4); // runs over the footer
  EXPECT_DEATH(zone.Deallocate(b), vixtest::AssertCondition("footer == block (block overwritten?)"));

  CListZone again(buffer, sizeof buffer);
  again.Allocate(16, 0, 4);
  auto* c = static_cast<unsigned char*>(again.Allocate(16, 0, 4));
  std::memset(c - 8, 0, 4); // the predecessor's footer
  EXPECT_DEATH(again.Deallocate(c), vixtest::AssertCondition("prev"));
}

} // namespace
