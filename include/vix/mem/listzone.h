// General-purpose two-ended heap. Permanent blocks are cut upwards from the
// bottom of the untouched middle gap, temporary blocks downwards from its top;
// every block can be freed on its own. Freed blocks merge with free
// neighbours through boundary tags; each end keeps its free blocks in a
// max-heap by length stored inside the blocks; a free block that touches the
// gap is given back to it.
//
// Block layout (every word 32 bits, links are offsets from the zone base plus
// one, 0 meaning none):
//   +0  length in bytes (multiple of 4), bit 0 set while in use
//   +4  heap parent        (free blocks; caller data in used blocks)
//   +8  first heap child   (free blocks)
//   +12 second heap child  (free blocks)
//   length - 4: footer, the link of the block itself
// A request of s bytes with header h takes round4(s) + h + 20 bytes; the zone
// hands out block + 4.
#pragma once

#include "vix/mem/vixzone.h"

namespace vix {

class CListZone : public IZone {
public:
  static constexpr bool kStateless = false;
  static constexpr bool kStacked = false;
  static const char* Name() { return "CListZone"; }

  struct BlockHeader {
    uint32_t mBlocksize;
    uint32_t mParent;
    uint32_t mChild[2];
  };
  static constexpr uint32_t kMinBlock = 20;
  static constexpr uint32_t kInUse = 1;

  struct FreeHeap {
    uint32_t mRoot = 0; // link of the root block
    int32_t mBlockCount = 0;
  };

  CListZone() = default;
  CListZone(void* base, uint32_t size) : CListZone(reinterpret_cast<uintptr_t>(base), size) {}
  CListZone(uintptr_t base, uint32_t size) : IZone(base, size) { Init(); }

  void Init();
  void ClearTemp();

  // Returns block + 4 (where the caller puts its header) or null. The usual
  // permanent request, which the heap's root cannot serve and the gap can, is
  // cut here, and one the root serves leaving a free tail is cut by
  // AllocateFromRoot; everything else (and every check that can stop) is left
  // to AllocateSlow, which gives the same result by the general rules.
  void* Allocate(uint32_t size, uint32_t header, int32_t alignment) {
    if (alignment > 0 && (alignment & (alignment - 1)) == 0 && (header & 3) == 0 &&
        size <= 0x7FFFFF00u && header <= 0x10000u) {
      const uint32_t total = ((size + 3u) & ~3u) + header + kMinBlock;
      const uint32_t root = mPermanentHeap.mRoot;
      if (root == 0 || total >= Length(Block(root))) {
        const uintptr_t a = alignment < 4 ? 4 : uintptr_t(alignment);
        const uintptr_t old = mAllocationBase;
        const uintptr_t start = ((old + header + 4 + a - 1) & ~(a - 1)) - header - 4;
        BlockHeader* grow = nullptr;
        if (start != old)
          grow = UsedBlockBefore(old); // it takes the skipped bytes
        if ((start == old || grow != nullptr) && start >= old && start <= mAllocationEnd &&
            total <= mAllocationEnd - start) {
          NoteFreeBytes(mAllocationEnd - old);
          MakeUsed(start, total);
          mAllocationBase = start + total;
          if (grow != nullptr) {
            grow->mBlocksize += static_cast<uint32_t>(start - old);
            WriteFooter(grow);
          }
          return reinterpret_cast<void*>(start + 4);
        }
      } else if (void* result = AllocateFromRoot(total, header, alignment)) {
        return result;
      }
    }
    return AllocateSlow(size, header, alignment);
  }
  void* AllocateSlow(uint32_t size, uint32_t header, int32_t alignment);
  // Releases the block at pointer - 4. A sound permanent block that ends at
  // the gap behind a used block (the usual release of the block just taken)
  // goes back to the gap here; everything else, and every check that can
  // stop, is left to DeallocateSlow.
  bool Deallocate(const void* pointer) {
    const uintptr_t b = reinterpret_cast<uintptr_t>(pointer) - 4;
    if (b >= mBase && b < mAllocationBase) {
      BlockHeader* block = reinterpret_cast<BlockHeader*>(b);
      const uint32_t word = block->mBlocksize;
      const uint32_t length = word & ~kInUse;
      if (b + length == mAllocationBase && (word & kInUse) != 0 && length >= kMinBlock &&
          length < mSize && mAllocationBase != mAllocationEnd &&
          *reinterpret_cast<const uint32_t*>(b + length - 4) == Link(block) &&
          (b == mBase || UsedBlockBefore(b) != nullptr)) {
        block->mBlocksize = length;
        mAllocationBase = b;
        return true;
      }
    }
    return DeallocateSlow(pointer);
  }
  bool DeallocateSlow(const void* pointer);

  void GetAllocationRange(uintptr_t& base, uint32_t& bytes) const {
    base = mAllocationBase;
    bytes = static_cast<uint32_t>(mAllocationEnd - mAllocationBase);
  }
  uintptr_t GetAllocationBase() const { return mAllocationBase; }
  uintptr_t GetAllocationEnd() const { return mAllocationEnd; }
  uint32_t GetBlockSize(const void* pointer) const;

  bool Validate() const;
  void ValidateHeap(const FreeHeap& heap) const;
  void DumpFragmentation() const;

  const FreeHeap& PermanentHeap() const { return mPermanentHeap; }
  const FreeHeap& TemporaryHeap() const { return mTemporaryHeap; }
  // The root block of a heap (its largest free block), or null.
  const BlockHeader* HeapRoot(const FreeHeap& heap) const { return Block(heap.mRoot); }

  // Inside the zone and outside the gap.
  bool InsideZone(uintptr_t p) const {
    return IZone::InsideZone(p) && (p < mAllocationBase || p >= mAllocationEnd);
  }
  bool InsideZone(const void* p) const { return InsideZone(reinterpret_cast<uintptr_t>(p)); }

  void ClearAll() { Init(); }
  void ClearTempEnd() { ClearTemp(); }
  uintptr_t PermanentEnd() const { return mAllocationBase; }
  uintptr_t TemporaryEnd() const { return mAllocationEnd; }

private:
  BlockHeader* Block(uint32_t link) const {
    return link ? reinterpret_cast<BlockHeader*>(mBase + link - 1) : nullptr;
  }
  uint32_t Link(const BlockHeader* block) const {
    return block ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block) - mBase + 1) : 0;
  }
  static uintptr_t Addr(const BlockHeader* b) { return reinterpret_cast<uintptr_t>(b); }
  static uint32_t Length(const BlockHeader* b) { return b->mBlocksize & ~kInUse; }

  void MakeFree(uintptr_t start, uint32_t length);
  void MakeUsed(uintptr_t start, uint32_t length) {
    BlockHeader* b = reinterpret_cast<BlockHeader*>(start);
    b->mBlocksize = length | kInUse;
    WriteFooter(b);
  }
  void WriteFooter(BlockHeader* b) {
    *reinterpret_cast<uint32_t*>(Addr(b) + Length(b) - 4) = Link(b);
  }
  BlockHeader* PreviousBlock(BlockHeader* b, bool permanent) const;
  // The used permanent block that ends at end when its footer and length are
  // sound, else null.
  BlockHeader* UsedBlockBefore(uintptr_t end) const {
    if (end <= mBase)
      return nullptr;
    const uint32_t word = *reinterpret_cast<const uint32_t*>(end - 4);
    const uintptr_t p = mBase + word - 1;
    if (word == 0 || p >= end)
      return nullptr;
    BlockHeader* prev = reinterpret_cast<BlockHeader*>(p);
    return prev->mBlocksize < mSize && (prev->mBlocksize & kInUse) != 0 ? prev : nullptr;
  }
  void* AllocateFromBlock(FreeHeap& heap, BlockHeader* block, uint32_t total, uint32_t header,
                          int32_t alignment, bool permanent);
  void* AllocateFromGap(uint32_t total, uint32_t header, int32_t alignment, bool permanent);
  // A permanent request of a power-of-two alignment that the heap's root
  // serves with a free tail, the root's start aligned as asked or after a
  // few bytes the used block before it takes: cut from the root, the tail
  // sinking in its place. Null (nothing changed) for every other case.
  void* AllocateFromRoot(uint32_t total, uint32_t header, int32_t alignment);

  // Heap operations.
  void HeapInsert(FreeHeap& heap, BlockHeader* block);
  void HeapRemove(FreeHeap& heap, BlockHeader* block);
  void HeapReplace(FreeHeap& heap, BlockHeader* old, BlockHeader* block);
  BlockHeader* HeapNodeAt(const FreeHeap& heap, int32_t position) const;
  // A node that only grew (grown) cannot have a longer child: it can only rise.
  void HeapSift(FreeHeap& heap, BlockHeader* node, bool grown = false);
  void Sink(FreeHeap& heap, BlockHeader* node, uint32_t* slot, uint32_t up, uint32_t c0, uint32_t c1);
  // The child (if any) takes parent as its parent link.
  void Adopt(uint32_t child, uint32_t parent) {
    if (child != 0)
      Block(child)->mParent = parent;
  }
  int32_t CountHeap(const BlockHeader* block, int32_t limit) const;
  void WalkFree(const FreeHeap& heap, double& sumSquares, double& sum) const;

  FreeHeap mPermanentHeap;
  FreeHeap mTemporaryHeap;
  uintptr_t mAllocationBase = 0;
  uintptr_t mAllocationEnd = 0;
};

} // namespace vix
