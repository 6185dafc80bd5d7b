/*
 * Allocates from both ends of one address range by moving two positions towards each other; the
 * free memory is the gap between them. A positive alignment takes from the bottom and a negative
 * one from the top. Blocks are not released one by one: a saved position is restored, or an end is
 * reset as a whole. Each end has its own stack of saved states, whose pushes and pops must pair up
 * in last-in, first-out order.
 */
#include "vix/mem/framezone.h"

#include "vix/kernel/assert.h"
#include "vix/mem/zonemanager.h"

#include <new>

namespace vix {

CFrameZone::CFrameZone(uintptr_t base, uint32_t size) : IZone(base, size) { Clear(); }

void* CFrameZone::AllocateChecked(uint32_t size, uint32_t header, int32_t alignment) {
  NoteFreeBytes(mAllocationEnd - mAllocationBase);
  VIX_ASSERT(alignment != 0);
  const uintptr_t need = uintptr_t(size) + header;
  // Testing the unaligned need first keeps the subtraction below from wrapping under zero. A
  // failed request leaves both positions as they were.
  if (need > mAllocationEnd - mAllocationBase)
    return nullptr;
  if (alignment < 0) {
    const uintptr_t start = AlignZoneAddress(mAllocationEnd - need, header, alignment);
    if (start < mAllocationBase)
      return nullptr;
    mAllocationEnd = start;
    return reinterpret_cast<void*>(start);
  }
  const uintptr_t start = AlignZoneAddress(mAllocationBase, header, alignment);
  const uintptr_t newBase = start + need;
  // Aligning can use up more than the need tested above, so the end is checked again before the
  // base moves.
  if (start < mAllocationBase || newBase > mAllocationEnd)
    return nullptr;
  mAllocationBase = newBase;
  if (mEndZoneBase != 0)
    VIX_ASSERT(mAllocationBase < mEndZoneBase);
  return reinterpret_cast<void*>(start);
}

void CFrameZone::Clear() {
  mAllocationBase = mBase;
  mAllocationEnd = mBase + mSize;
  mpSavedState = nullptr;
}

void CFrameZone::ClearTemp() {
  // A permanent position saved at or above the temporary end would let PopState move the base past
  // it.
  for (SavedState* sb = mpSavedState; sb != nullptr; sb = sb->mpNext)
    VIX_ASSERT(sb->mAllocationPointer < mAllocationEnd);
  mAllocationEnd = mBase + mSize;
  mpSavedStateTemp = nullptr;
}

void CFrameZone::CheckEnds(bool checkOrder) const {
  if (checkOrder)
    VIX_ASSERT(GetAllocationBase() <= GetAllocationEnd());
  VIX_ASSERT(IZone::InsideZone(GetAllocationBase()));
  // The end is one past the last byte, so the byte before it is tested.
  VIX_ASSERT(IZone::InsideZone(IZone::Offset(GetAllocationEnd(), -1)));
}

CFrameZone::SavedState* CFrameZone::CarveRecord(bool top) {
  NoteFreeBytes(mAllocationEnd - mAllocationBase);
  constexpr uintptr_t kAlign = alignof(SavedState);
  if (top) {
    if (mAllocationEnd - mAllocationBase < sizeof(SavedState))
      return nullptr;
    // Rounding goes down at the top and up at the bottom, always into the gap. With an alignment
    // of 8, a base of 0x1003 puts the record at 0x1008.
    const uintptr_t record = (mAllocationEnd - sizeof(SavedState)) & ~(kAlign - 1);
    if (record < mAllocationBase)
      return nullptr;
    mAllocationEnd = record;
    return reinterpret_cast<SavedState*>(record);
  }
  const uintptr_t record = (mAllocationBase + kAlign - 1) & ~(kAlign - 1);
  if (record + sizeof(SavedState) > mAllocationEnd)
    return nullptr;
  mAllocationBase = record + sizeof(SavedState);
  if (mEndZoneBase != 0)
    VIX_ASSERT(mAllocationBase < mEndZoneBase);
  return reinterpret_cast<SavedState*>(record);
}

bool CFrameZone::PushRecord(IZoneManager* provider, bool top) {
  SavedState*& list = top ? mpSavedStateTemp : mpSavedState;
  // The position is read before CarveRecord moves it, so popping the state also frees a record
  // carved from the zone.
  const uintptr_t position = top ? mAllocationEnd : mAllocationBase;
  SavedState* record = provider ? static_cast<SavedState*>(provider->Allocate(sizeof(SavedState),
                                                                              alignof(SavedState)))
                                : CarveRecord(top);
  CheckEnds(top);
  if (record == nullptr)
    return false;
  record->mAllocationPointer = position;
  record->mpNext = list;
  // A null provider marks a record carved from the zone, which the pop must not hand to anyone.
  record->mpProvider = provider;
  list = record;
  return true;
}

bool CFrameZone::PushState(IZoneManager* provider) { return PushRecord(provider, false); }

bool CFrameZone::PushTempState(IZoneManager* provider) { return PushRecord(provider, true); }

void CFrameZone::PopState() {
  VIX_ASSERT(mpSavedState);
  SavedState* head = mpSavedState;
  // The fields are read before the record goes back to its provider. Everything taken from the
  // bottom since the matching push is released with this step.
  mAllocationBase = head->mAllocationPointer;
  mpSavedState = head->mpNext;
  if (head->mpProvider)
    head->mpProvider->Deallocate(head);
  CheckEnds(true);
}

void CFrameZone::PopTempState() {
  VIX_ASSERT(mpSavedStateTemp);
  SavedState* head = mpSavedStateTemp;
  mAllocationEnd = head->mAllocationPointer;
  mpSavedStateTemp = head->mpNext;
  if (head->mpProvider)
    head->mpProvider->Deallocate(head);
  CheckEnds(true);
}

void CFrameZone::SetEndZone(uint32_t bytes) {
  // Rounds up to a multiple of 256: 300 becomes 512 and 0 stays 0.
  mEndZoneSize = (bytes + 255u) & ~255u;
  // The + 1 matches the strict comparison in the allocation paths: the base may reach exactly
  // mAllocationEnd - mEndZoneSize.
  mEndZoneBase = mAllocationEnd - mEndZoneSize + 1;
}

bool CFrameZone::Validate() const {
  VIX_ASSERT(GetBase() <= GetEnd());
  VIX_ASSERT(mAllocationBase >= GetBase());
  VIX_ASSERT(mAllocationBase < GetEnd());
  VIX_ASSERT(mAllocationEnd > GetBase());
  VIX_ASSERT(mAllocationEnd <= GetEnd());
  return true;
}

CFrameZone* CreateFrameZoneInPlace(void* buffer, uint32_t bytes) {
  uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
  if (start == 0)
    return nullptr;
  const uintptr_t aligned = (start + alignof(CFrameZone) - 1) & ~(alignof(CFrameZone) - 1);
  // This also guarantees that the subtraction for rest cannot wrap. With an alignment of 8, a
  // buffer at 0x1004 loses 4 bytes before the zone object.
  if (aligned - start + sizeof(CFrameZone) > bytes)
    return nullptr;
  const uint32_t rest = static_cast<uint32_t>(bytes - (aligned - start) - sizeof(CFrameZone));
  // The zone object lives at the front of the buffer and manages what follows it, so the buffer
  // must outlive the zone.
  return new (reinterpret_cast<void*>(aligned)) CFrameZone(aligned + sizeof(CFrameZone), rest);
}

} // namespace vix
