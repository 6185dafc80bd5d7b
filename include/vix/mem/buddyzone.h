// Buddy allocator over one address range: every block is a power of two,
// split in halves on demand. Tree nodes are created when a block is split and
// destroyed when both halves are free again, so the whole tree disappears
// when the last block goes. Node records come from a zone manager.
#pragma once

#include "vix/mem/vixzone.h"

namespace vix {

class IZoneManager;

struct BuddyNode {
  uintptr_t mPointer;
  int32_t mLogSize; // order n of a 2^n block; negated while retained, never 0
  BuddyNode* mLeftChild;
  BuddyNode* mRightChild;
  BuddyNode* mParent;
  BuddyNode* mNext; // free-list links
  BuddyNode* mPrev;

  bool Retained() const { return mLogSize < 0; }
  int32_t Order() const { return mLogSize < 0 ? -mLogSize : mLogSize; }
  void Unlink();
};

class BuddyZone : public IZone {
public:
  static constexpr int kOrders = 32;

  BuddyZone();
  BuddyZone(const BuddyZone&) = delete;
  BuddyZone& operator=(const BuddyZone&) = delete;

  void Init(uintptr_t base, uint32_t size, IZoneManager* nodeProvider, int32_t alignment);
  void* Allocate(uint32_t size);
  bool Deallocate(const void* pointer);
  void Reset();
  void Dump() const;

  const BuddyNode* GetRoot() const { return mRoot; }
  int32_t GetRootOrder() const { return miRootOrder; }
  uintptr_t GetAlignedBase() const { return mAlignedBase; }
  // Nodes in the free list of an order.
  int32_t FreeListCount(int order) const;

private:
  BuddyNode* GetNode(int32_t order, uint32_t size);
  BuddyNode* CreateChild(BuddyNode* node, uint32_t size);
  BuddyNode* NewNode(uintptr_t pointer, int32_t order, BuddyNode* parent, const char* failure);
  void LinkTail(BuddyNode* node, int32_t order);
  void DestroyTree(BuddyNode* node);
  void DumpTree(const BuddyNode* node) const;
  bool InFreeList(const BuddyNode* node) const { return node->mNext != nullptr; }

  BuddyNode* mRoot = nullptr;
  BuddyNode mFreeLists[kOrders];
  IZoneManager* mpNodeProvider = nullptr;
  uintptr_t mAlignedBase = 0;
  int32_t miRootOrder = 0;
};

} // namespace vix
