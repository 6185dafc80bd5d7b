// The replaced global allocation operators. Every variant hands out a
// zero-filled block that is at least 16-byte aligned; a request of 0 bytes
// gets a unique block. With VIX_SYSTEM_ALLOCATOR (sanitizer builds) the blocks
// come from the C heap, otherwise from the list zone of the current memory
// manager (exhaustion stops the program there) when the program's own code
// asks. The shared libraries the program loads (the graphics driver and its
// shader compiler, the window system, the C++ library's own routines) keep
// their blocks on the C heap: a level's memory is dropped whole when the level
// ends, and their blocks outlive levels. So do the program's own stand-in
// drivers while they build an object inside a plat::HeapScope. A block is given
// back where it came from, whoever frees it.
#include "vix/mem/memmanager.h"

#include "platform/heap_allocator.h"

#include <link.h>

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

void* HeapNew(size_t size, size_t alignment) {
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

#if defined(VIX_SYSTEM_ALLOCATOR)

void* EngineNew(size_t size, size_t alignment, const void*) { return HeapNew(size, alignment); }

void EngineDelete(void* p) noexcept { std::free(p); }

#else

// The executable segments of the program itself (the first object the
// dynamic loader reports).
struct ProgramCode {
  static constexpr int kMaxRanges = 8;
  uintptr_t begin[kMaxRanges] = {};
  uintptr_t end[kMaxRanges] = {};
  int count = 0;
};

int CollectProgramCode(dl_phdr_info* info, size_t, void* data) {
  auto* code = static_cast<ProgramCode*>(data);
  for (int i = 0; i < info->dlpi_phnum && code->count < ProgramCode::kMaxRanges; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
      continue;
    code->begin[code->count] = info->dlpi_addr + header.p_vaddr;
    code->end[code->count] = info->dlpi_addr + header.p_vaddr + header.p_memsz;
    ++code->count;
  }
  return 1; // the program only
}

bool CalledFromProgram(const void* caller) {
  static const ProgramCode sCode = [] {
    ProgramCode code;
    dl_iterate_phdr(&CollectProgramCode, &code);
    return code;
  }();
  const auto address = reinterpret_cast<uintptr_t>(caller);
  for (int i = 0; i < sCode.count; ++i)
    if (address >= sCode.begin[i] && address < sCode.end[i])
      return true;
  // Nothing found (no loader information): everything is the program's.
  return sCode.count == 0;
}

void* EngineNew(size_t size, size_t alignment, const void* caller) {
  if (!CalledFromProgram(caller) || plat::HeapScope::Active())
    return HeapNew(size, alignment);
  if (size == 0)
    size = 1;
  alignment = EffectiveAlignment(alignment);
  void* p = vix::GetCurrentMemoryManager()->AllocateList(size, static_cast<int32_t>(alignment),
                                                         nullptr, -1);
  std::memset(p, 0, size);
  return p;
}

void EngineDelete(void* p) noexcept {
  if (p == nullptr)
    return;
  if (!vix::IsManagedMemory(p)) {
    std::free(p);
    return;
  }
  vix::GetCurrentMemoryManager()->Free(p);
}

#endif

void* EngineNewNoThrow(size_t size, size_t alignment, const void* caller) noexcept {
  try {
    return EngineNew(size, alignment, caller);
  } catch (...) {
    return nullptr;
  }
}

} // namespace

void* operator new(size_t size) { return EngineNew(size, kMinimumAlignment, __builtin_return_address(0)); }
void* operator new[](size_t size) { return EngineNew(size, kMinimumAlignment, __builtin_return_address(0)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return EngineNewNoThrow(size, kMinimumAlignment, __builtin_return_address(0));
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return EngineNewNoThrow(size, kMinimumAlignment, __builtin_return_address(0));
}
void* operator new(size_t size, std::align_val_t alignment) {
  return EngineNew(size, static_cast<size_t>(alignment), __builtin_return_address(0));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return EngineNew(size, static_cast<size_t>(alignment), __builtin_return_address(0));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return EngineNewNoThrow(size, static_cast<size_t>(alignment), __builtin_return_address(0));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return EngineNewNoThrow(size, static_cast<size_t>(alignment), __builtin_return_address(0));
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
