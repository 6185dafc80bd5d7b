// The replaced global allocation operators. Every variant hands out a
// zero-filled block that is at least 16-byte aligned; a request of 0 bytes
// gets a unique block. With VIX_SYSTEM_ALLOCATOR (sanitizer builds) the blocks
// come from the C heap, otherwise from the list zone of the current memory
// manager (exhaustion stops the program there).
#include "vix/mem/memmanager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kMinimumAlignment = 16;

// Alignments beyond 1 GiB cannot be served by either allocator.
constexpr size_t kMaximumAlignment = size_t(1) << 30;

size_t EffectiveAlignment(size_t requested) {
  if (requested > kMaximumAlignment)
    throw std::bad_alloc();
  return requested > kMinimumAlignment ? requested : kMinimumAlignment;
}

#if defined(VIX_SYSTEM_ALLOCATOR)

void* EngineNew(size_t size, size_t alignment) {
  if (size == 0)
    size = 1;
  alignment = EffectiveAlignment(alignment);
  if (size > (SIZE_MAX >> 2))
    throw std::bad_alloc();
  const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
  void* p = alignment == kMinimumAlignment ? std::malloc(rounded) : std::aligned_alloc(alignment, rounded);
  if (p == nullptr)
    throw std::bad_alloc();
  std::memset(p, 0, size);
  return p;
}

void EngineDelete(void* p) noexcept { std::free(p); }

#else

void* EngineNew(size_t size, size_t alignment) {
  if (size == 0)
    size = 1;
  alignment = EffectiveAlignment(alignment);
  void* p = vix::GetCurrentMemoryManager()->AllocateList(size, static_cast<int32_t>(alignment),
                                                         nullptr, -1);
  std::memset(p, 0, size);
  return p;
}

void EngineDelete(void* p) noexcept {
  if (p != nullptr)
    vix::GetCurrentMemoryManager()->Free(p);
}

#endif

void* EngineNewNoThrow(size_t size, size_t alignment) noexcept {
  try {
    return EngineNew(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

} // namespace

void* operator new(size_t size) { return EngineNew(size, kMinimumAlignment); }
void* operator new[](size_t size) { return EngineNew(size, kMinimumAlignment); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return EngineNewNoThrow(size, kMinimumAlignment);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return EngineNewNoThrow(size, kMinimumAlignment);
}
void* operator new(size_t size, std::align_val_t alignment) {
  return EngineNew(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return EngineNew(size, static_cast<size_t>(alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return EngineNewNoThrow(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return EngineNewNoThrow(size, static_cast<size_t>(alignment));
}

void operator delete(void* p) noexcept { EngineDelete(p); }
void operator delete[](void* p) noexcept { EngineDelete(p); }
void operator delete(void* p, size_t) noexcept { EngineDelete(p); }
void operator delete[](void* p, size_t) noexcept { EngineDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { EngineDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { EngineDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { EngineDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { EngineDelete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { EngineDelete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { EngineDelete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { EngineDelete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { EngineDelete(p); }
