// An allocator over the C heap for the platform layer's own bookkeeping (the
// drawing device's objects, the mixer's lists): a driver keeps its lists in
// memory of its own, whatever memory the engine has current when a list
// grows, and on whatever thread it grows.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace plat {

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

// A list on the C heap: a device object's texels, uniforms and elements stay
// whole when the object outlives the level it was made in, and the mixer's
// lists may grow on the audio thread whatever level runs.
template <class T> using HeapVector = std::vector<T, HeapAllocator<T>>;

} // namespace plat
