// Storage for what the application object keeps across levels.
//
// A level runs in a child application context whose memory is released
// wholesale when the level ends, and the child's manager works inside the root
// list zone's gap, so neither the current manager nor the root list zone may
// serve a container that outlives the level. RootAllocator takes its blocks
// from the root memory manager's system zone (the C heap), which no context
// push or pop ever touches.
#pragma once

#include "vix/mem/memmanager.h"

#include <cstddef>
#include <cstring>

namespace tolv {

template <typename T> class RootAllocator {
public:
  using value_type = T;
  template <typename U> struct rebind {
    using other = RootAllocator<U>;
  };

  RootAllocator() = default;
  template <typename U> RootAllocator(const RootAllocator<U>&) {}

  // n elements' worth of zero-filled bytes.
  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    void* block = vix::GetRootMemoryManager().AllocateSystem(bytes, 4, __FILE__, __LINE__);
    if (block != nullptr)
      std::memset(block, 0, bytes);
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t = 0) {
    if (p != nullptr)
      vix::GetRootMemoryManager().FreeSystem(p);
  }

  template <typename U> bool operator==(const RootAllocator<U>&) const { return true; }
};

} // namespace tolv
