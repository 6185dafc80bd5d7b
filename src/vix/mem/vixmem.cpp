/*
 * Routes the engine's marker forms of new to the current memory manager or to a zone the caller
 * names. The marker operators forward to MemAllocate or ZoneAllocate, which pick the alignment and
 * assert that a block came back. Memory goes back through the Delete functions, where the manager
 * needs no kind but a zone has to be named again.
 */
#include "vix/mem/vixmem.h"

#include "vix/kernel/assert.h"

namespace vix {

namespace {
// Blocks of the engine entry points carry any fundamental type; the C heap
// aligns on its own.
constexpr int32_t kEntryAlignment = 16;
// The largest alignment CSystemZone::Allocate takes without logging a message.
constexpr int32_t kSystemEntryAlignment = 4;
} // namespace

void* MemAllocate(int32_t kind, size_t size) {
  CMemoryManager* manager = GetCurrentMemoryManager();
  // The two placeholder kinds are resolved first, because both the alignment and the switch depend
  // on the real kind.
  if (kind == kMemDefaultKind)
    kind = manager->GetDefaultKind();
  else if (kind == kMemAlternateKind)
    kind = manager->GetAlternateKind();
  void* pret = nullptr;
  const int32_t alignment = kind == EALLOC_SYSTEM ? kSystemEntryAlignment : kEntryAlignment;
  switch (kind) {
  case EALLOC_LIST:
    pret = manager->AllocateList(size, alignment, nullptr, -1);
    break;
  case EALLOC_FRAME:
    pret = manager->AllocateFrame(size, alignment, nullptr, -1);
    break;
  case EALLOC_LIST_TEMP:
    pret = manager->AllocateListTemp(size, alignment, nullptr, -1);
    break;
  case EALLOC_SYSTEM:
    pret = manager->AllocateSystem(size, alignment, nullptr, -1);
    break;
  case EALLOC_FRAME_TEMP:
    pret = manager->AllocateFrameTempZeroed(size, alignment, nullptr, -1);
    break;
  default:
    pret = manager->Allocate(static_cast<uint32_t>(kind), size, alignment, nullptr, -1);
    break;
  }
  VIX_ASSERT(pret != 0);
  return pret;
}

void* ZoneAllocate(IZoneManager& manager, size_t size) {
  void* pret = manager.Allocate(size, kEntryAlignment);
  VIX_ASSERT(pret != 0);
  return pret;
}

// The pointer is untyped, so no destructor runs here; it has to have run before.
void MemDelete(void* pointer) { GetCurrentMemoryManager()->Free(pointer); }
void MemDeleteArray(void* pointer) { GetCurrentMemoryManager()->Free(pointer); }
// The manager named here has to be the one that served the block.
void ZoneDelete(IZoneManager& manager, void* pointer) { manager.Deallocate(pointer); }
void ZoneDeleteArray(IZoneManager& manager, void* pointer) { manager.Deallocate(pointer); }

} // namespace vix

void* operator new(size_t size, const vix::MemNewMarker& marker) {
  return vix::MemAllocate(marker.miKind, size);
}
void* operator new[](size_t size, const vix::MemNewArrayMarker& marker) {
  return vix::MemAllocate(marker.miKind, size);
}
void* operator new(size_t size, const vix::ZoneNewMarker&, vix::IZoneManager& manager) {
  return vix::ZoneAllocate(manager, size);
}
void* operator new[](size_t size, const vix::ZoneNewArrayMarker&, vix::IZoneManager& manager) {
  return vix::ZoneAllocate(manager, size);
}

// The language picks these when a constructor throws inside the matching new expression, so their
// parameters mirror the operators above.
void operator delete(void*, const vix::MemNewMarker&) noexcept {}
void operator delete[](void*, const vix::MemNewArrayMarker&) noexcept {}
void operator delete(void*, const vix::ZoneNewMarker&, vix::IZoneManager&) noexcept {}
void operator delete[](void*, const vix::ZoneNewArrayMarker&, vix::IZoneManager&) noexcept {}
