// Manager of a range of video-memory addresses. In static mode a frame zone
// with saved states serves blocks from both ends; in dynamic mode the frame
// zone's free gap is handed to a buddy zone so that blocks can be freed one by
// one. The bookkeeping (buddy nodes, saved-state records) lives in a list
// zone over a small buffer of ordinary memory that the caller provides; the
// managed addresses themselves are never touched.
#pragma once

#include "vix/mem/buddyzone.h"
#include "vix/mem/framezone.h"
#include "vix/mem/listzone.h"
#include "vix/mem/zonemanager.h"

namespace vix {

class VRAMManager {
public:
  static constexpr int32_t kDynamicAlignment = 256;

  VRAMManager(uintptr_t vramBase, uint32_t vramSize, void* bookkeeping, uint32_t bookkeepingSize);
  VRAMManager(const VRAMManager&) = delete;
  VRAMManager& operator=(const VRAMManager&) = delete;

  void* Allocate(uint32_t size, int32_t alignment, bool temporary);
  bool Deallocate(const void* pointer);
  void EnterDynamicMode();
  void LeaveDynamicMode();
  void Clear();
  void ClearTemp();
  void PushState();
  void PopState();
  uint32_t GetFreeBytes() const;
  void Dump() const;

  bool IsDynamic() const { return mDynamicMode; }
  const CFrameZone& GetFrameZone() const { return mFrameZone; }
  const BuddyZone& GetBuddyZone() const { return mBuddyZone; }

private:
  using ProviderManager = TZoneManager<CListZone, CPlainZoneManagerTraits>;

  CFrameZone mFrameZone;
  BuddyZone mBuddyZone;
  CListZone mProviderZone;
  ProviderManager mProvider;
  bool mDynamicMode = false;
};

} // namespace vix
