// Two-ended stack over one address range: permanent blocks from the bottom up,
// temporary blocks from the top down. Single blocks are never freed; each end
// saves its position (a saved state) and later returns to it.
#pragma once

#include "vix/mem/vixzone.h"

namespace vix {

class IZoneManager;

class CFrameZone : public IZone {
public:
  static constexpr bool kStateless = false;
  static constexpr bool kStacked = true;
  static const char* Name() { return "CFrameZone"; }

  // Saved position of one end. Records carved from the zone itself lie at the
  // end they belong to; others come from (and go back to) their provider.
  struct SavedState {
    uintptr_t mAllocationPointer;
    SavedState* mpNext;
    IZoneManager* mpProvider;
  };

  CFrameZone() = default;
  CFrameZone(void* base, uint32_t size) : CFrameZone(reinterpret_cast<uintptr_t>(base), size) {}
  CFrameZone(uintptr_t base, uint32_t size);

  // Returns the block start or null; the block spans header + size bytes and
  // start + header is aligned. Positive alignment: bottom end; negative: top end.
  void* Allocate(uint32_t size, uint32_t header, int32_t alignment) {
    // Fast path: bottom end, power-of-two alignment, nothing to record.
    if (alignment > 0 && (alignment & (alignment - 1)) == 0 && !sbZoneStatistics && mEndZoneBase == 0) {
      const uintptr_t a = static_cast<uintptr_t>(alignment);
      const uintptr_t start = ((mAllocationBase + header + a - 1) & ~(a - 1)) - header;
      const uintptr_t need = uintptr_t(size) + header;
      if (start >= mAllocationBase && start <= mAllocationEnd && need <= mAllocationEnd - start) {
        mAllocationBase = start + need;
        return reinterpret_cast<void*>(start);
      }
    }
    return AllocateChecked(size, header, alignment);
  }
  bool Deallocate(const void*) { return false; }

  void Clear();
  void ClearTemp();

  bool PushState(IZoneManager* provider);
  void PopState();
  bool PushTempState(IZoneManager* provider);
  void PopTempState();

  void GetFreeRange(uintptr_t& base, uint32_t& bytes) const {
    base = mAllocationBase;
    bytes = static_cast<uint32_t>(mAllocationEnd - mAllocationBase);
  }
  uintptr_t GetAllocationBase() const { return mAllocationBase; }
  uintptr_t GetAllocationEnd() const { return mAllocationEnd; }
  bool HasSavedStates() const { return mpSavedState != nullptr || mpSavedStateTemp != nullptr; }

  // Inside the zone and outside the free gap: an allocated block of either end.
  bool Contains(uintptr_t p) const {
    return IZone::InsideZone(p) && (p < mAllocationBase || p >= mAllocationEnd);
  }
  bool InsideZone(uintptr_t p) const { return Contains(p); }
  bool InsideZone(const void* p) const { return Contains(reinterpret_cast<uintptr_t>(p)); }

  void SetEndZone(uint32_t bytes);
  void ClearEndZone() {
    mEndZoneBase = 0;
    mEndZoneSize = 0;
  }

  bool Validate() const;

  // Uniform names used by the zone managers.
  void ClearAll() { Clear(); }
  void ClearTempEnd() { ClearTemp(); }
  uintptr_t PermanentEnd() const { return mAllocationBase; }
  uintptr_t TemporaryEnd() const { return mAllocationEnd; }

private:
  void* AllocateChecked(uint32_t size, uint32_t header, int32_t alignment);
  void CheckEnds(bool checkOrder) const;
  SavedState* CarveRecord(bool top);
  bool PushRecord(IZoneManager* provider, bool top);

  uintptr_t mAllocationBase = 0;
  uintptr_t mAllocationEnd = 0;
  uintptr_t mEndZoneBase = 0;
  uint32_t mEndZoneSize = 0;
  SavedState* mpSavedState = nullptr;
  SavedState* mpSavedStateTemp = nullptr;
};

// Places a frame zone at the start of a raw buffer (aligned up first) and lets
// it manage the rest of the buffer. Returns null when nothing usable remains.
CFrameZone* CreateFrameZoneInPlace(void* buffer, uint32_t bytes);

} // namespace vix
