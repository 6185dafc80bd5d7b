/*
 * Hands out power-of-two blocks of an address range by splitting a binary tree of nodes on demand.
 * The node records come from a separate provider, so the managed memory itself holds no
 * bookkeeping. Allocate rounds the size up to an order, and GetNode climbs to a node with a
 * missing child and splits downward from it; Deallocate finds the block again by address and
 * removes nodes left empty. The lists per order hold nodes that can still take a child, and a
 * negative mLogSize marks a block in use. Init must run before the first allocation, as it sets
 * the range and the provider.
 */
#include "vix/mem/buddyzone.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/format.h"
#include "vix/mem/zonemanager.h"

namespace vix {

void BuddyNode::Unlink() {
  VIX_ASSERT(mNext && mNext->mPrev == this);
  VIX_ASSERT(mPrev && mPrev->mNext == this);
  mNext->mPrev = mPrev;
  mPrev->mNext = mNext;
  // LinkTail asserts that both links are null, so a node can be linked again only after they are
  // cleared.
  mNext = nullptr;
  mPrev = nullptr;
}

BuddyZone::BuddyZone() {
  // Each list is a ring through its head, and an empty head points to itself. Linking and
  // unlinking therefore need no null checks.
  for (BuddyNode& head : mFreeLists) {
    head = BuddyNode{};
    head.mNext = &head;
    head.mPrev = &head;
  }
}

void BuddyZone::Init(uintptr_t base, uint32_t size, IZoneManager* nodeProvider, int32_t alignment) {
  mBase = base;
  mSize = size;
  mLowestFree = 0x40000000;
  for (BuddyNode& head : mFreeLists) {
    head.mNext = &head;
    head.mPrev = &head;
  }
  mRoot = nullptr;
  mpNodeProvider = nodeProvider;
  mAlignedBase = AlignZoneAddress(base, 0, alignment);
  const uint64_t span = uint64_t(base) + size - mAlignedBase;
  // The root order is the smallest power of two covering the span: 1000 bytes give order 10. The
  // root block may thus reach past the end of the zone, which is why CreateChild checks each
  // request against GetEnd().
  miRootOrder = 0;
  while ((uint64_t(1) << miRootOrder) < span)
    ++miRootOrder;
}

// Nodes join at the tail while GetNode scans from the head, so the node linked earliest is tried
// first.
void BuddyZone::LinkTail(BuddyNode* node, int32_t order) {
  VIX_ASSERT(node->mNext == NULL);
  VIX_ASSERT(node->mPrev == NULL);
  BuddyNode& head = mFreeLists[order];
  node->mPrev = head.mPrev;
  node->mNext = &head;
  head.mPrev->mNext = node;
  head.mPrev = node;
}

BuddyNode* BuddyZone::NewNode(uintptr_t pointer, int32_t order, BuddyNode* parent,
                              const char* failure) {
  void* record = mpNodeProvider->Allocate(sizeof(BuddyNode), alignof(BuddyNode));
  VIX_ASSERT_MSG(record != nullptr, failure);
  BuddyNode* node = static_cast<BuddyNode*>(record);
  *node = BuddyNode{pointer, order, nullptr, nullptr, parent, nullptr, nullptr};
  return node;
}

void* BuddyZone::Allocate(uint32_t size) {
  if (size == 0)
    return nullptr;
  // Order 0 cannot be used, since negating a mLogSize of 0 would not mark the block as taken.
  if (size < 2)
    size = 2;
  if (size > mSize)
    return nullptr;
  int32_t order = -1;
  // Picks the smallest order that holds the size: 100 bytes give order 7, a block of 128.
  for (int32_t i = 0; i < kOrders; ++i) {
    if ((uint64_t(1) << i) >= size) {
      order = i;
      break;
    }
  }
  VIX_ASSERT_MSG(order >= 0, "BuddyZone allocation too big");
  BuddyNode* node = GetNode(order, size);
  if (node == nullptr)
    return nullptr;
  VIX_ASSERT(node->mPointer >= GetBase());
  VIX_ASSERT(IZone::Offset(node->mPointer, ptrdiff_t(size)) <= GetEnd());
  VIX_ASSERT_MSG(!node->Retained(), "BuddyNode Double Retain");
  // GetNode returns the node still linked and unmarked. A block in use must be in no list, or a
  // later search would try to split it.
  node->mLogSize = -node->mLogSize;
  node->Unlink();
  return reinterpret_cast<void*>(node->mPointer);
}

BuddyNode* BuddyZone::GetNode(int32_t order, uint32_t size) {
  VIX_ASSERT_MSG(order > 0, "LogSize must be positive");
  // The root is created only when a request climbs to its order. In an empty zone of order 10, a
  // request of order 7 recurses through 8 and 9, creates the root at 10, and each return then adds
  // one child on the way down.
  if (mRoot == nullptr) {
    if (order == miRootOrder) {
      mRoot = NewNode(mAlignedBase, order, nullptr, "BuddyZone : can't allocate root node");
      VIX_ASSERT(mRoot->mLogSize != 0);
      LinkTail(mRoot, order);
      return mRoot;
    }
    if (order > miRootOrder)
      return nullptr;
  } else if (order >= miRootOrder) {
    return nullptr;
  }
  // Looks one order up, because the listed nodes are those with room for a child of the wanted
  // order.
  BuddyNode& head = mFreeLists[order + 1];
  for (BuddyNode* node = head.mNext; node != &head;) {
    BuddyNode* next = node->mNext;
    VIX_ASSERT(!node->Retained());
    if (BuddyNode* child = CreateChild(node, size))
      return child;
    node = next;
  }
  BuddyNode* larger = GetNode(order + 1, size);
  return larger ? CreateChild(larger, size) : nullptr;
}

BuddyNode* BuddyZone::CreateChild(BuddyNode* node, uint32_t size) {
  const int32_t m = node->mLogSize;
  VIX_ASSERT_MSG(m > 0, "CreateChild(): logsize cannot be negative");
  const uintptr_t half = uintptr_t(1) << (m - 1);
  BuddyNode* child = nullptr;
  // The test uses the requested size, not the block size, so a block may overhang the end. With
  // base 0 and size 1000, the right half at 512 serves 400 bytes (912) but not 500 (1012).
  if (node->mLeftChild == nullptr && node->mPointer + size <= GetEnd()) {
    child = NewNode(node->mPointer, m - 1, node, "CreateChild(): Failed to Allocate Left BuddyNode");
    node->mLeftChild = child;
  } else if (node->mRightChild == nullptr && node->mPointer + half + size <= GetEnd()) {
    child = NewNode(node->mPointer + half, m - 1, node,
                    "CreateChild(): Failed to Allocate Right BuddyNode");
    node->mRightChild = child;
  } else {
    return nullptr;
  }
  LinkTail(child, m - 1);
  // With both children present the node has nothing left to give; with one it stays listed.
  if (node->mLeftChild != nullptr && node->mRightChild != nullptr)
    node->Unlink();
  return child;
}

bool BuddyZone::Deallocate(const void* pointer) {
  if (mRoot == nullptr)
    return false;
  VIX_ASSERT(mRoot->mLogSize != 0);
  const uintptr_t ptr = reinterpret_cast<uintptr_t>(pointer);
  BuddyNode* node = mRoot;
  // Blocks carry no header, so the walk compares the address with each node's midpoint until it
  // meets a block in use. A missing child means the address was not handed out, and the result is
  // false.
  while (!node->Retained()) {
    const uintptr_t half = uintptr_t(1) << (node->mLogSize - 1);
    node = ptr < node->mPointer + half ? node->mLeftChild : node->mRightChild;
    if (node == nullptr)
      return false;
  }
  VIX_ASSERT(node->mPointer == ptr);
  VIX_ASSERT_MSG(node->Retained(), "BuddyNode Double Release");
  VIX_ASSERT(node->mLeftChild == NULL && node->mRightChild == NULL);
  node->mLogSize = -node->mLogSize;
  // Removes the released node and then each ancestor left without children, up to the root if
  // nothing else is in use. The next Allocate then builds a new root.
  while (node->mLeftChild == nullptr && node->mRightChild == nullptr) {
    BuddyNode* parent = node->mParent;
    BuddyNode** slot = nullptr;
    if (parent == nullptr) {
      slot = &mRoot;
    } else if (parent->mLeftChild == node) {
      slot = &parent->mLeftChild;
    } else if (parent->mRightChild == node) {
      slot = &parent->mRightChild;
    }
    VIX_ASSERT_MSG(slot != nullptr, "BuddyNode not a child of its parent");
    // Unlinking must come before the record is returned, or its neighbours would point to released
    // memory.
    if (InFreeList(node))
      node->Unlink();
    mpNodeProvider->Deallocate(node);
    *slot = nullptr;
    if (parent == nullptr)
      break;
    const bool hasOther = parent->mLeftChild != nullptr || parent->mRightChild != nullptr;
    if (hasOther) {
      VIX_ASSERT_MSG(!parent->Retained(), "Parent Node should not be allocated");
      // The parent had both children and so was off its list; with one half free again it can
      // serve requests.
      if (!InFreeList(parent))
        LinkTail(parent, parent->mLogSize);
    } else if (InFreeList(parent)) {
      parent->Unlink();
    }
    node = parent;
  }
  return true;
}

void BuddyZone::DestroyTree(BuddyNode* node) {
  if (node == nullptr)
    return;
  // Children go first, because their pointers are read from the record released last.
  DestroyTree(node->mLeftChild);
  DestroyTree(node->mRightChild);
  mpNodeProvider->Deallocate(node);
}

void BuddyZone::Reset() {
  DestroyTree(mRoot);
  for (BuddyNode& head : mFreeLists) {
    head.mNext = &head;
    head.mPrev = &head;
  }
  mRoot = nullptr;
}

int32_t BuddyZone::FreeListCount(int order) const {
  int32_t count = 0;
  const BuddyNode& head = mFreeLists[order];
  for (const BuddyNode* n = head.mNext; n != &head; n = n->mNext)
    ++count;
  return count;
}

void BuddyZone::Dump() const {
  for (int n = kOrders - 1; n >= 1; --n) {
    const int32_t k = FreeListCount(n);
    // A listed node lacks a child, so the size printed is that of one half: order 8 prints 128.
    if (k > 0)
      FormatToConsole("BuddyZone: FreeBlocks: %4d * %d bytes\n", k, int32_t(1) << (n - 1));
  }
  DumpTree(mRoot);
}

void BuddyZone::DumpTree(const BuddyNode* node) const {
  if (node == nullptr)
    return;
  if (node->Retained())
    FormatToConsole("USED: %2d\n", int32_t(1) << node->Order());
  else if (InFreeList(node))
    FormatToConsole("FREE: %2d\n", int32_t(1) << (node->mLogSize - 1));
  DumpTree(node->mLeftChild);
  DumpTree(node->mRightChild);
}

} // namespace vix
