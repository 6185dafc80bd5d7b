#include "vix/mem/listzone.h"

#include "vix/kernel/debug.h"
#include "vix/kernel/format.h"
#include "vix/kernel/assert.h"

#include <cstddef>
#include <initializer_list>


namespace vix {

void CListZone::Init() {
  mPermanentHeap = FreeHeap{};
  mTemporaryHeap = FreeHeap{};
  mAllocationBase = mBase;
  mAllocationEnd = mBase + mSize;
}

void CListZone::ClearTemp() {
  mTemporaryHeap = FreeHeap{};
  mAllocationEnd = mBase + mSize;
}

void CListZone::MakeFree(uintptr_t start, uint32_t length) {
  BlockHeader* b = reinterpret_cast<BlockHeader*>(start);
  b->mBlocksize = length;
  b->mParent = 0;
  b->mChild[0] = 0;
  b->mChild[1] = 0;
  WriteFooter(b);
}

// The block in front of b at its end of the zone, or null for the first block.
inline CListZone::BlockHeader* CListZone::PreviousBlock(BlockHeader* b, bool permanent) const {
  const CListZone& zone = *this;
  const uintptr_t first = permanent ? mBase : mAllocationEnd;
  if (Addr(b) <= first)
    return nullptr;
  const uint32_t word = *reinterpret_cast<const uint32_t*>(Addr(b) - 4);
  BlockHeader* prev = word != 0 && InsideZone(mBase + word - 1) ? Block(word) : nullptr;
  VIX_ASSERT(prev);
  VIX_ASSERT(prev->mBlocksize < zone.GetSize());
  return prev;
}

void* CListZone::AllocateSlow(uint32_t size, uint32_t header, int32_t alignment) {
  NoteFreeBytes(mAllocationEnd - mAllocationBase);
  VIX_ASSERT(alignment != 0);
  VIX_ASSERT((header & 3) == 0);
  if (size > 0x7FFFFF00u || header > 0x10000u)
    return nullptr;
  size = (size + 3u) & ~3u;
  const bool permanent = alignment > 0;
  int32_t a = permanent ? alignment : -alignment;
  if (a < 4)
    a = 4;
  const uint32_t total = size + header + kMinBlock;
  FreeHeap& heap = permanent ? mPermanentHeap : mTemporaryHeap;
  // A root no longer than the request cannot serve it whatever the alignment.
  if (heap.mRoot != 0 && total < Length(Block(heap.mRoot))) {
    if (void* result = AllocateFromBlock(heap, Block(heap.mRoot), total, header, a, permanent))
      return result;
  }
  return AllocateFromGap(total, header, a, permanent);
}

void* CListZone::AllocateFromRoot(uint32_t total, uint32_t header, int32_t alignment) {
  BlockHeader* block = Block(mPermanentHeap.mRoot);
  const uintptr_t b = Addr(block);
  const uint32_t length = Length(block);
  const uintptr_t a = alignment < 4 ? 4 : uintptr_t(alignment);
  const uintptr_t start = ((b + header + 4 + a - 1) & ~(a - 1)) - header - 4;
  // Bytes in front of the start go to the used block before the root; a
  // free block in front, or none to take them, is the general path's.
  BlockHeader* grow = nullptr;
  if (start != b) {
    if (start - b >= kMinBlock || (grow = UsedBlockBefore(b)) == nullptr)
      return nullptr;
  }
  // Only a tail long enough for a free block of its own is handled here.
  if ((start - b) + total >= uintptr_t(length) - kMinBlock)
    return nullptr;
  NoteFreeBytes(mAllocationEnd - mAllocationBase);
  // The root's children are read before the used block's words cover them.
  const uint32_t c0 = block->mChild[0];
  const uint32_t c1 = block->mChild[1];
  BlockHeader* tail = reinterpret_cast<BlockHeader*>(start + total);
  tail->mBlocksize = static_cast<uint32_t>(b + length - (start + total));
  WriteFooter(tail);
  MakeUsed(start, total);
  if (grow != nullptr) {
    grow->mBlocksize += static_cast<uint32_t>(start - b);
    WriteFooter(grow);
  }
  // The tail takes the root's place and sinks from there.
  Sink(mPermanentHeap, tail, &mPermanentHeap.mRoot, 0, c0, c1);
  return reinterpret_cast<void*>(start + 4);
}

void* CListZone::AllocateFromBlock(FreeHeap& heap, BlockHeader* block, uint32_t total,
                                   uint32_t header, int32_t alignment, bool permanent) {
  const uintptr_t b = Addr(block);
  const uint32_t length = Length(block);
  uintptr_t start = b;
  BlockHeader* grow = nullptr;
  if (((b + header + 4) & uintptr_t(alignment - 1)) != 0 || (alignment & (alignment - 1)) != 0) {
    start = AlignZoneAddress(b, header + 4, alignment);
    const uintptr_t moved = start - b;
    if (moved > 0 && moved < kMinBlock) {
      // Too few bytes in front for a free block of their own: the used block
      // in front takes them, or the start moves on so that they make one.
      BlockHeader* prev = PreviousBlock(block, permanent);
      if (prev != nullptr && (prev->mBlocksize & kInUse) != 0)
        grow = prev;
      else
        start = AlignZoneAddress(b + kMinBlock, header + 4, alignment);
    }
  }
  const uintptr_t need = (start - b) + total;
  if (need >= length)
    return nullptr;
  const uintptr_t end = b + length;
  uint32_t used = total;
  if (need < uintptr_t(length) - kMinBlock) {
    // The remainder takes over the block's place in the heap and sinks.
    BlockHeader* tail = reinterpret_cast<BlockHeader*>(start + total);
    HeapReplace(heap, block, tail);
    tail->mBlocksize = static_cast<uint32_t>(end - (start + total));
    WriteFooter(tail);
    HeapSift(heap, tail);
  } else {
    HeapRemove(heap, block);
    used = static_cast<uint32_t>(end - start);
  }
  MakeUsed(start, used);
  if (start != b) {
    if (grow != nullptr) {
      grow->mBlocksize += static_cast<uint32_t>(start - b);
      WriteFooter(grow);
    } else {
      MakeFree(b, static_cast<uint32_t>(start - b));
      HeapInsert(heap, block);
    }
  }
  return reinterpret_cast<void*>(start + 4);
}

void* CListZone::AllocateFromGap(uint32_t total, uint32_t header, int32_t alignment,
                                 bool permanent) {
  const CListZone& zone = *this;
  if (permanent) {
    const uintptr_t base = GetBase();
    uintptr_t start = AlignZoneAddress(mAllocationBase, header + 4, alignment);
    VIX_ASSERT(IZone::Difference(zone.mAllocationBase, base) >= 0);
    const uintptr_t moved = start - mAllocationBase;
    BlockHeader* grow = nullptr;
    bool leading = false;
    if (moved > 0) {
      // Bytes skipped for alignment must belong to a block: the last used
      // block takes them, or (at the zone's start) they become a free block.
      if (mAllocationBase > base) {
        grow = PreviousBlock(reinterpret_cast<BlockHeader*>(mAllocationBase), true);
        VIX_ZONE_CHECK(grow->mBlocksize & kInUse, "prev->mBlocksize & 1");
      } else {
        if (moved < kMinBlock)
          start = AlignZoneAddress(mAllocationBase + kMinBlock, header + 4, alignment);
        leading = true;
      }
    }
    if (start < mAllocationBase || start > mAllocationEnd || total > mAllocationEnd - start)
      return nullptr;
    const uintptr_t old = mAllocationBase;
    MakeUsed(start, total);
    mAllocationBase = start + total;
    if (grow != nullptr) {
      grow->mBlocksize += static_cast<uint32_t>(start - old);
      WriteFooter(grow);
    }
    if (leading) {
      MakeFree(old, static_cast<uint32_t>(start - old));
      HeapInsert(mPermanentHeap, reinterpret_cast<BlockHeader*>(old));
    }
    return reinterpret_cast<void*>(start + 4);
  }
  const uintptr_t base = GetEnd();
  if (total > mAllocationEnd - mAllocationBase)
    return nullptr;
  const uintptr_t start = AlignZoneAddress(mAllocationEnd - total, header + 4, -alignment);
  VIX_ASSERT(IZone::Difference(zone.mAllocationEnd, base) <= 0);
  if (start < mAllocationBase)
    return nullptr;
  // The block reaches up to the old top, so that no byte is left between.
  MakeUsed(start, static_cast<uint32_t>(mAllocationEnd - start));
  mAllocationEnd = start;
  return reinterpret_cast<void*>(start + 4);
}

__attribute__((flatten)) bool CListZone::DeallocateSlow(const void* pointer) {
  const CListZone& zone = *this;
  const uintptr_t b = reinterpret_cast<uintptr_t>(pointer) - 4;
  const void* block = reinterpret_cast<const void*>(b);
  VIX_ASSERT(InsideZone(block));
  BlockHeader* B = reinterpret_cast<BlockHeader*>(b);
  // A block that is not in use or whose footer does not name it was released
  // already or overwritten: going on would damage the heap.
  VIX_ZONE_CHECK((B->mBlocksize & kInUse) != 0, "block->mBlocksize & 1 (block released twice?)");
  VIX_ZONE_CHECK(Length(B) >= kMinBlock && Length(B) < zone.GetSize() &&
                      *reinterpret_cast<const uint32_t*>(b + Length(B) - 4) == Link(B),
                  "footer == block (block overwritten?)");
  const bool permanent = b < mAllocationBase;
  FreeHeap& heap = permanent ? mPermanentHeap : mTemporaryHeap;
  const uint32_t length = Length(B);
  B->mBlocksize = length; // no longer in use

  // The released block joins its free neighbours; the joined block goes back
  // to the gap when it touches it, else it stays in (or enters) the heap of
  // its end: a free predecessor grows in place, or the block takes over its
  // free successor's place; either only grows, so one sift restores order.
  BlockHeader* prev = PreviousBlock(B, permanent);
  if (prev != nullptr && (prev->mBlocksize & kInUse) != 0)
    prev = nullptr;
  const uintptr_t n = b + length;
  BlockHeader* next = nullptr;
  if (IZone::InsideZone(n) && InsideZone(n)) {
    next = reinterpret_cast<BlockHeader*>(n);
    VIX_ASSERT(next->mBlocksize < zone.GetSize());
    if ((next->mBlocksize & kInUse) != 0)
      next = nullptr;
  }
  const uintptr_t start = prev != nullptr ? Addr(prev) : b;
  const uintptr_t end = next != nullptr ? n + Length(next) : n;
  if (end == mAllocationBase || start == mAllocationEnd) {
    if (prev != nullptr)
      HeapRemove(heap, prev);
    if (next != nullptr)
      HeapRemove(heap, next);
    if (end == mAllocationBase)
      mAllocationBase = start;
    else
      mAllocationEnd = end;
    return true;
  }
  BlockHeader* joined = B;
  if (prev != nullptr) {
    // With both neighbours free, the successor leaves the heap and the
    // predecessor grows in place: one node changes hands instead of two.
    if (next != nullptr)
      HeapRemove(heap, next);
    joined = prev;
  } else if (next != nullptr) {
    HeapReplace(heap, next, B);
  } else {
    B->mParent = 0;
    B->mChild[0] = 0;
    B->mChild[1] = 0; // the footer was checked above
    HeapInsert(heap, B);
    return true;
  }
  joined->mBlocksize = static_cast<uint32_t>(end - start);
  WriteFooter(joined);
  HeapSift(heap, joined, true);
  return true;
}

uint32_t CListZone::GetBlockSize(const void* pointer) const {
  const uintptr_t b = reinterpret_cast<uintptr_t>(pointer) - 4;
  return InsideZone(b) ? Length(reinterpret_cast<const BlockHeader*>(b)) : 0;
}

// ---------------------------------------------------------------------------
// Free-block heap

// The walks below read each child link at (zone base - 1 + offset of the
// child word) + link: the sum in brackets does not depend on the link just
// read, so each level costs one load.
CListZone::BlockHeader* CListZone::HeapNodeAt(const FreeHeap& heap, int32_t position) const {
  const uint32_t path = static_cast<uint32_t>(position) + 1;
  int bit = 31 - __builtin_clz(path);
  const uintptr_t children = mBase - 1 + offsetof(BlockHeader, mChild);
  uint32_t link = heap.mRoot;
  while (link != 0 && --bit >= 0)
    link = *reinterpret_cast<const uint32_t*>(children + ((path >> bit) & 1) * 4 + link);
  return Block(link);
}

void CListZone::HeapInsert(FreeHeap& heap, BlockHeader* block) {
  block->mParent = 0;
  block->mChild[0] = 0;
  block->mChild[1] = 0;
  const uint32_t path = static_cast<uint32_t>(heap.mBlockCount) + 1;
  int bit = 31 - __builtin_clz(path);
  const uintptr_t children = mBase - 1 + offsetof(BlockHeader, mChild);
  uint32_t* pSlot = &heap.mRoot;
  uint32_t parentLink = 0;
  while (--bit >= 0) {
    uint32_t* pBlock = pSlot;
    VIX_ZONE_CHECK(*pBlock != 0, "*pBlock != NULL");
    parentLink = *pBlock;
    pSlot = reinterpret_cast<uint32_t*>(children + ((path >> bit) & 1) * 4 + parentLink);
  }
  BlockHeader* parent = Block(parentLink);
  if (*pSlot != 0) {
    FormatToConsole("spot == %p\n", static_cast<uint32_t>(Addr(Block(*pSlot))));
    VIX_ZONE_CHECK(*pSlot == 0, "spot == NULL");
  }
  *pSlot = Link(block);
  block->mParent = Link(parent);
  HeapSift(heap, block, true); // a leaf
  ++heap.mBlockCount;
}

void CListZone::HeapRemove(FreeHeap& heap, BlockHeader* block) {
  VIX_ASSERT(block != NULL);
  --heap.mBlockCount;
  BlockHeader* last = HeapNodeAt(heap, heap.mBlockCount);
  VIX_ZONE_CHECK(last != nullptr, "List Zone Data Structure Corrupted/Algorithm is Wrong");
  // The last node leaves its leaf position and, unless it is the block
  // itself, takes the block's position and sifts from there.
  const uint32_t ll = Link(last);
  BlockHeader* lastParent = Block(last->mParent);
  if (lastParent != nullptr) {
    VIX_ZONE_CHECK(lastParent->mChild[0] == ll || lastParent->mChild[1] == ll,
                   "!parent || parent->mChild[0] == pfbh || parent->mChild[1] == pfbh");
    lastParent->mChild[lastParent->mChild[0] == ll ? 0 : 1] = 0;
  } else {
    heap.mRoot = 0;
  }
  if (last != block) {
    HeapReplace(heap, block, last);
    HeapSift(heap, last);
  }
  block->mParent = 0;
  block->mChild[0] = 0;
  block->mChild[1] = 0;
}

// Puts block in old's place in the tree (old leaves the heap, the count stays);
// the caller restores the order when the two lengths differ.
void CListZone::HeapReplace(FreeHeap& heap, BlockHeader* old, BlockHeader* block) {
  const uint32_t lo = Link(old);
  const uint32_t lb = Link(block);
  const uint32_t parent = old->mParent;
  const uint32_t c0 = old->mChild[0];
  const uint32_t c1 = old->mChild[1];
  block->mParent = parent;
  block->mChild[0] = c0;
  block->mChild[1] = c1;
  if (parent != 0) {
    BlockHeader* p = Block(parent);
    VIX_ZONE_CHECK(p->mChild[0] == lo || p->mChild[1] == lo,
                   "!parent || parent->mChild[0] == pfbh || parent->mChild[1] == pfbh");
    p->mChild[p->mChild[0] == lo ? 0 : 1] = lb;
  } else {
    heap.mRoot = lb;
  }
  if (c0 != 0)
    Block(c0)->mParent = lb;
  if (c1 != 0)
    Block(c1)->mParent = lb;
}

// Restores heap order around a node whose length changed. Instead of
// exchanging the node with one neighbour after another, the node's position
// becomes a hole that travels along its path: each node passed moves one
// level towards the hole's start, and the node fills the hole where it stops.
// The result is that of the exchanges: up while the parent is smaller (ties
// keep the parent above), else down while the larger child (the first on
// equal lengths) is larger.
void CListZone::HeapSift(FreeHeap& heap, BlockHeader* node, bool grown) {
  const uint32_t length = node->mBlocksize;
  const uint32_t ln = Link(node);
  int32_t steps = 0;

  // Up: the children the hole's position will have, and the node whose
  // link still stands for the hole in its parent.
  uint32_t up = node->mParent;
  if (up != 0 && Block(up)->mBlocksize < length) {
    uint32_t c0 = node->mChild[0];
    uint32_t c1 = node->mChild[1];
    uint32_t owner = ln;
    do {
      VIX_ASSERT_MSG(steps++ <= heap.mBlockCount + 1, "List Zone Data Structure Corrupted/Algorithm is Wrong");
      BlockHeader* a = Block(up);
      const int side = a->mChild[1] == owner ? 1 : 0;
      const uint32_t sibling = a->mChild[1 - side];
      const uint32_t next = a->mParent;
      a->mChild[0] = c0; // a moves down into the hole
      a->mChild[1] = c1;
      Adopt(c0, up);
      Adopt(c1, up);
      c0 = side == 0 ? up : sibling;
      c1 = side == 0 ? sibling : up;
      owner = up;
      up = next;
    } while (up != 0 && Block(up)->mBlocksize < length);
    if (up != 0) {
      BlockHeader* g = Block(up);
      g->mChild[g->mChild[1] == owner ? 1 : 0] = ln;
    } else {
      heap.mRoot = ln;
    }
    node->mParent = up;
    node->mChild[0] = c0;
    node->mChild[1] = c1;
    Adopt(c0, ln);
    Adopt(c1, ln);
    return;
  }

  // Down, unless no child is longer than the node (the usual case of a
  // block that entered at a leaf or shrank a little): nothing moves then.
  if (grown)
    return;
  const uint32_t c0 = node->mChild[0];
  const uint32_t c1 = node->mChild[1];
  if ((c0 == 0 || Block(c0)->mBlocksize <= length) && (c1 == 0 || Block(c1)->mBlocksize <= length))
    return;
  // The link that names the node's position.
  uint32_t* slot = &heap.mRoot;
  if (up != 0) {
    BlockHeader* p = Block(up);
    slot = &p->mChild[p->mChild[1] == ln ? 1 : 0];
  }
  Sink(heap, node, slot, up, c0, c1);
}

// The node goes into the position named by slot, whose parent is up and
// whose children are c0 and c1, and sinks: while the larger child (the
// first on equal lengths) is longer than the node, that child moves up into
// the position and the node goes on from the child's; the node fills the
// position where it stops and takes its links.
void CListZone::Sink(FreeHeap& heap, BlockHeader* node, uint32_t* slot, uint32_t up, uint32_t c0, uint32_t c1) {
  const uint32_t length = node->mBlocksize;
  const uint32_t ln = Link(node);
  int32_t steps = 0;
  for (;;) {
    VIX_ASSERT_MSG(steps++ <= heap.mBlockCount + 1, "List Zone Data Structure Corrupted/Algorithm is Wrong");
    if (c0 == 0 && c1 == 0)
      break;
    int side = c0 == 0 ? 1 : 0;
    if (c0 != 0 && c1 != 0 && Block(c1)->mBlocksize > Block(c0)->mBlocksize)
      side = 1;
    const uint32_t ld = side == 0 ? c0 : c1;
    const uint32_t other = side == 0 ? c1 : c0;
    BlockHeader* d = Block(ld);
    if (d->mBlocksize <= length)
      break;
    const uint32_t d0 = d->mChild[0];
    const uint32_t d1 = d->mChild[1];
    *slot = ld; // d moves up into the position
    d->mParent = up;
    d->mChild[1 - side] = other;
    Adopt(other, ld);
    slot = &d->mChild[side];
    up = ld;
    c0 = d0;
    c1 = d1;
  }
  *slot = ln;
  node->mParent = up;
  node->mChild[0] = c0;
  node->mChild[1] = c1;
  Adopt(c0, ln);
  Adopt(c1, ln);
}

// ---------------------------------------------------------------------------
// Validation and reports

int32_t CListZone::CountHeap(const BlockHeader* block, int32_t limit) const {
  if (block == nullptr)
    return 0;
  const CListZone& zone = *this;
  VIX_ASSERT(zone.InsideZone(block));
  VIX_ASSERT(block->mBlocksize <= zone.GetSize());
  int32_t count = 1;
  count += CountHeap(Block(block->mChild[0]), limit);
  const int32_t mBlockCount = limit;
  VIX_ASSERT(count <= mBlockCount);
  count += CountHeap(Block(block->mChild[1]), limit);
  VIX_ASSERT(count <= mBlockCount);
  return count;
}

void CListZone::ValidateHeap(const FreeHeap& heap) const {
  const int32_t blockcount = CountHeap(Block(heap.mRoot), heap.mBlockCount);
  const int32_t mBlockCount = heap.mBlockCount;
  VIX_ASSERT(blockcount == mBlockCount);
}

bool CListZone::Validate() const {
  VIX_ASSERT(GetBase() <= GetEnd());
  VIX_ASSERT(mAllocationBase >= GetBase());
  VIX_ASSERT(mAllocationBase < GetEnd());
  VIX_ASSERT(mAllocationEnd > GetBase());
  VIX_ASSERT(mAllocationEnd <= GetEnd());
  ValidateHeap(mPermanentHeap);
  ValidateHeap(mTemporaryHeap);
  return true;
}

void CListZone::WalkFree(const FreeHeap& heap, double& sumSquares, double& sum) const {
  sumSquares = 0;
  sum = 0;
  if (heap.mRoot == 0)
    return;
  const bool permanent = &heap == &mPermanentHeap;
  uintptr_t p = permanent ? mBase : mAllocationEnd;
  while (IZone::InsideZone(p) && InsideZone(p)) {
    const BlockHeader* b = reinterpret_cast<const BlockHeader*>(p);
    const uint32_t length = Length(b);
    if (length == 0)
      break;
    if ((b->mBlocksize & kInUse) == 0) {
      sumSquares += double(length) * double(length);
      sum += double(length);
    }
    p += length;
  }
}

void CListZone::DumpFragmentation() const {
  for (const FreeHeap* heap : {&mPermanentHeap, &mTemporaryHeap}) {
    double sumSquares = 0;
    double sum = 0;
    WalkFree(*heap, sumSquares, sum);
    vixprintf("%s: %g (of %d KB)\n", "CListZone: PermanentHeap Fragmentation",
              sum > 0 ? sumSquares / sum : 0.0, static_cast<int>(sum / 1024));
  }
}

} // namespace vix
