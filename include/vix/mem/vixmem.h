// The engine's allocation entry points: placement forms of new with a marker
// that selects the allocation kind of the current memory manager, or a given
// zone manager.
//
//   Foo* a = new (vix::MemNew) Foo;              // frame zone, bottom end
//   int* b = new (vix::MemNewArrayTemp) int[n];  // frame zone top, zero-filled
//   Node* c = new (vix::ZoneNew, manager) Node;  // manager.Allocate(size, 16)
//
// Every form resolves the current manager at the call and stops the program
// with "pret != 0" when it gets nothing (also for 0 bytes). Blocks are
// 16-byte aligned (the system zone: as malloc aligns). Releasing is explicit:
// vix::MemDelete / vix::MemDeleteArray (Free of the current manager) and
// vix::ZoneDelete / vix::ZoneDeleteArray; destructors are the caller's.
#pragma once

#include "vix/mem/memmanager.h"

#include <cstddef>
#include <cstdint>

namespace vix {

constexpr int32_t kMemDefaultKind = -1;
constexpr int32_t kMemAlternateKind = -2;

struct MemNewMarker {
  int32_t miKind;
};
struct MemNewArrayMarker {
  int32_t miKind;
};
struct ZoneNewMarker {};
struct ZoneNewArrayMarker {};

inline constexpr MemNewMarker MemNew{EALLOC_FRAME};
inline constexpr MemNewMarker MemNewTemp{EALLOC_FRAME_TEMP};
inline constexpr MemNewMarker MemNewList{EALLOC_LIST};
inline constexpr MemNewMarker MemNewListTemp{EALLOC_LIST_TEMP};
inline constexpr MemNewMarker MemNewDefault{kMemDefaultKind};
inline constexpr MemNewMarker MemNewAlternate{kMemAlternateKind};

inline constexpr MemNewArrayMarker MemNewArray{EALLOC_FRAME};
inline constexpr MemNewArrayMarker MemNewArrayTemp{EALLOC_FRAME_TEMP};
inline constexpr MemNewArrayMarker MemNewArrayList{EALLOC_LIST};
inline constexpr MemNewArrayMarker MemNewArrayListTemp{EALLOC_LIST_TEMP};
inline constexpr MemNewArrayMarker MemNewArraySystem{EALLOC_SYSTEM};
inline constexpr MemNewArrayMarker MemNewArrayDefault{kMemDefaultKind};

inline constexpr ZoneNewMarker ZoneNew{};
inline constexpr ZoneNewArrayMarker ZoneNewArray{};

// The allocations behind the markers.
void* MemAllocate(int32_t kind, size_t size);
void* ZoneAllocate(IZoneManager& manager, size_t size);

void MemDelete(void* pointer);
void MemDeleteArray(void* pointer);
void ZoneDelete(IZoneManager& manager, void* pointer);
void ZoneDeleteArray(IZoneManager& manager, void* pointer);

} // namespace vix

void* operator new(size_t size, const vix::MemNewMarker& marker);
void* operator new[](size_t size, const vix::MemNewArrayMarker& marker);
void* operator new(size_t size, const vix::ZoneNewMarker&, vix::IZoneManager& manager);
void* operator new[](size_t size, const vix::ZoneNewArrayMarker&, vix::IZoneManager& manager);

// Placement-release partners: they run only when a constructor throws, and do
// nothing.
void operator delete(void*, const vix::MemNewMarker&) noexcept;
void operator delete[](void*, const vix::MemNewArrayMarker&) noexcept;
void operator delete(void*, const vix::ZoneNewMarker&, vix::IZoneManager&) noexcept;
void operator delete[](void*, const vix::ZoneNewArrayMarker&, vix::IZoneManager&) noexcept;
