/*
 * Hands out ranges of one block of video memory in two modes. Normally the frame zone serves
 * requests; EnterDynamicMode lends its remaining free range to the buddy zone, which serves them
 * until LeaveDynamicMode. Bookkeeping comes from separate memory through mProvider.
 */
#include "vix/mem/vrammanager.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/format.h"

namespace vix {

VRAMManager::VRAMManager(uintptr_t vramBase, uint32_t vramSize, void* bookkeeping,
                         uint32_t bookkeepingSize)
    : mFrameZone(vramBase, vramSize), mProviderZone(bookkeeping, bookkeepingSize),
      mProvider(&mProviderZone) {}

void* VRAMManager::Allocate(uint32_t size, int32_t alignment, bool temporary) {
  if (mDynamicMode)
    return mBuddyZone.Allocate(size);
  // The sign of the alignment tells the frame zone that the block is temporary.
  return mFrameZone.Allocate(size, 0, temporary ? -alignment : alignment);
}

bool VRAMManager::Deallocate(const void* pointer) {
  if (pointer == nullptr)
    return false;
  VIX_ASSERT_MSG(mDynamicMode, "VRAM Manager: cannot deallocate when not in dynamic mode");
  return mBuddyZone.Deallocate(pointer);
}

void VRAMManager::EnterDynamicMode() {
  VIX_ASSERT(!mDynamicMode);
  uintptr_t base = 0;
  uint32_t bytes = 0;
  // This only reads the range and reserves nothing, so the frame zone must not allocate while the
  // buddy zone uses it.
  mFrameZone.GetFreeRange(base, bytes);
  mBuddyZone.Init(base, bytes, &mProvider, kDynamicAlignment);
  mDynamicMode = true;
}

void VRAMManager::LeaveDynamicMode() {
  VIX_ASSERT(mDynamicMode);
  mDynamicMode = false;
  mBuddyZone.Reset();
}

void VRAMManager::Clear() {
  mProvider.Clear();
  mDynamicMode = false;
  mFrameZone.Clear();
}

void VRAMManager::ClearTemp() {
  VIX_ASSERT(!mDynamicMode);
  mFrameZone.ClearTemp();
}

// A push and its pop have to happen in the same mode, since either is skipped in dynamic mode.
void VRAMManager::PushState() {
  if (!mDynamicMode && mFrameZone.GetSize() != 0)
    mFrameZone.PushState(&mProvider);
}

void VRAMManager::PopState() {
  if (!mDynamicMode && mFrameZone.GetSize() != 0)
    mFrameZone.PopState();
}

uint32_t VRAMManager::GetFreeBytes() const {
  uintptr_t base = 0;
  uint32_t bytes = 0;
  mFrameZone.GetFreeRange(base, bytes);
  return bytes;
}

void VRAMManager::Dump() const {
  FormatToConsole("%d bytes in FrameZone : %d free\n",
                  static_cast<int32_t>(mFrameZone.GetAllocationBase() - mFrameZone.GetBase()),
                  static_cast<int32_t>(GetFreeBytes()));
  if (mDynamicMode)
    mBuddyZone.Dump();
}

} // namespace vix
