#include "pkg/ent/componentarena.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/sanitizer.h"

#include <cstring>
#include <new>
#if defined(VIX_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace vix::ent {
namespace {

// Under the address sanitizer a released record, and the part of a block not
// given out yet, cannot be touched: a component used after its delete is
// reported as it would be in the general allocator.
#if defined(VIX_ADDRESS_SANITIZER)
void Poison(void* bytes, size_t size) { ASAN_POISON_MEMORY_REGION(bytes, size); }
void Unpoison(void* bytes, size_t size) { ASAN_UNPOISON_MEMORY_REGION(bytes, size); }
#else
void Poison(void*, size_t) {}
void Unpoison(void*, size_t) {}
#endif

thread_local ComponentArena::Family* tpCurrent = nullptr;

constexpr size_t kAlign = 16;

size_t Rounded(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

} // namespace

ComponentArena::Family::~Family() {
  for (size_t i = 0; i < mBlocks.size(); ++i)
    FreeBlock(i);
}

void ComponentArena::Family::FreeBlock(size_t index) {
  Unpoison(mBlocks[index], mBlockSizes[index]);
  ::operator delete(mBlocks[index], std::align_val_t(kAlign));
}

void* ComponentArena::Family::Allocate(size_t bytes) {
  bytes = Rounded(bytes < sizeof(FreeRecord) ? sizeof(FreeRecord) : bytes);
  ++mLive;
  for (SizeList& list : mFree)
    if (list.mBytes == bytes && list.mpHead != nullptr) {
      FreeRecord* record = list.mpHead;
      Unpoison(record, bytes);
      list.mpHead = record->mpNext;
      // Zero-filled, as the general allocator gives its blocks.
      std::memset(record, 0, bytes);
      return record;
    }
  if (mpCursor == nullptr || size_t(mpEnd - mpCursor) < bytes) {
    // A new block; the rest of the last one stays unused. Blocks double from
    // a page, so that a small scene holds little and a large one few blocks.
    size_t size = mNextBlock;
    while (size < bytes)
      size *= 2;
    if (mNextBlock < kLastBlock)
      mNextBlock *= 2;
    char* block = static_cast<char*>(::operator new(size, std::align_val_t(kAlign)));
    if (mBlocks.empty())
      mFirstBlock = size;
    mBlocks.push_back(block);
    mBlockSizes.push_back(size);
    mReserved += size;
    mpCursor = block;
    mpEnd = block + size;
    Poison(block, size);
  }
  void* record = mpCursor;
  mpCursor += bytes;
  Unpoison(record, bytes);
  std::memset(record, 0, bytes);
  return record;
}

void ComponentArena::Family::Release(void* record, size_t bytes) {
  bytes = Rounded(bytes < sizeof(FreeRecord) ? sizeof(FreeRecord) : bytes);
  VIX_ASSERT_MSG(mLive > 0, "component arena: an instance released twice");
  --mLive;
  if (mLive == 0 && mbOrphaned) {
    // The last instance of a scene that has ended.
    delete this;
    return;
  }
  if (mLive == 0 && !mBlocks.empty()) {
    // The family is empty (as when a scene is composed again): the next
    // instances are laid out from the first block again, in their new order.
    mFree.clear();
    mpCursor = mBlocks[0];
    mpEnd = mpCursor + mFirstBlock;
    Poison(mpCursor, mFirstBlock);
    mNextBlock = mFirstBlock < kLastBlock ? mFirstBlock * 2 : kLastBlock;
    // The later blocks are given back: a level composed again fills them anew.
    for (size_t i = 1; i < mBlocks.size(); ++i)
      FreeBlock(i);
    mReserved = mFirstBlock;
    mBlocks.resize(1);
    mBlockSizes.resize(1);
    return;
  }
  for (SizeList& list : mFree)
    if (list.mBytes == bytes) {
      auto* node = static_cast<FreeRecord*>(record);
      node->mpNext = list.mpHead;
      list.mpHead = node;
      Poison(record, bytes);
      return;
    }
  auto* node = static_cast<FreeRecord*>(record);
  node->mpNext = nullptr;
  mFree.push_back(SizeList{bytes, node});
  Poison(record, bytes);
}

ComponentArena::~ComponentArena() {
  // A family with instances still alive (an entity that outlives its scene)
  // is left in place, so that their later deletes stay safe; the last of
  // them frees it.
  for (auto& item : mFamilies) {
    if (item.second->GetLive() == 0)
      delete item.second;
    else
      item.second->mbOrphaned = true;
  }
}

ComponentArena::Family& ComponentArena::GetFamily(const PoolString& family) {
  Family*& slot = mFamilies[family];
  if (slot == nullptr)
    slot = new Family;
  return *slot;
}

const ComponentArena::Family* ComponentArena::FindFamily(const PoolString& family) const {
  const auto found = mFamilies.find(family);
  return found != mFamilies.end() ? found->second : nullptr;
}

size_t ComponentArena::GetLive() const {
  size_t live = 0;
  for (const auto& item : mFamilies)
    live += item.second->GetLive();
  return live;
}

ComponentArena::Scope::Scope(ComponentArena* arena, const PoolString& family) : mpPrevious(tpCurrent) {
  tpCurrent = arena != nullptr ? &arena->GetFamily(family) : nullptr;
}

ComponentArena::Scope::~Scope() { tpCurrent = mpPrevious; }

ComponentArena::Family* ComponentArena::Current() { return tpCurrent; }

} // namespace vix::ent
