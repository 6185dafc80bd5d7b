// An allocator over the C heap for the device's own bookkeeping: a driver
// keeps its lists in memory of its own, whatever memory the engine has
// current when a list grows.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace plat::gfx {

template <class T> struct HeapAllocator {
  using value_type = T;

  HeapAllocator() = default;
  template <class U> HeapAllocator(const HeapAllocator<U>&) {}

  T* allocate(std::size_t count) {
    if (count > std::size_t(-1) / sizeof(T))
      throw std::bad_alloc();
    if (void* p = std::malloc(count * sizeof(T)))
      return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) { std::free(p); }

  template <class U> bool operator==(const HeapAllocator<U>&) const { return true; }
  template <class U> bool operator!=(const HeapAllocator<U>&) const { return false; }
};

} // namespace plat::gfx
