// The C heap for the stand-in drivers' own memory. A driver keeps its objects
// and lists in memory of its own, whatever memory the engine has current when
// an object is made or a list grows: a level's memory is dropped whole when
// the level ends, while a texture, a vertex declaration, an effect or a sound
// made during the level may be held past it. Every object and container a
// stand-in keeps beyond one call is therefore a HeapObject or uses
// HeapAllocator, or is made whole inside a HeapScope.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <unordered_set>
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

template <class T> using HeapVector = std::vector<T, HeapAllocator<T>>;
using HeapString = std::basic_string<char, std::char_traits<char>, HeapAllocator<char>>;
template <class K, class V, class Less = std::less<K>>
using HeapMap = std::map<K, V, Less, HeapAllocator<std::pair<const K, V>>>;
template <class T>
using HeapSet = std::unordered_set<T, std::hash<T>, std::equal_to<T>, HeapAllocator<T>>;

// A base giving a class (and arrays of it) class-level allocation on the C heap.
struct HeapObject {
  static void* operator new(std::size_t size) { return Allocate(size); }
  static void* operator new[](std::size_t size) { return Allocate(size); }
  static void operator delete(void* p) noexcept { std::free(p); }
  static void operator delete[](void* p) noexcept { std::free(p); }

private:
  static void* Allocate(std::size_t size) {
    if (void* p = std::malloc(size != 0 ? size : 1))
      return p;
    throw std::bad_alloc();
  }
};

// While one lives on a thread, every block the program's own code asks of the
// global allocation functions on that thread comes from the C heap (see the
// program's operator new): for a stand-in that builds a whole object graph of
// standard containers at once, as an effect or a decoded sound.
class HeapScope {
public:
  HeapScope() { ++Depth(); }
  ~HeapScope() { --Depth(); }
  HeapScope(const HeapScope&) = delete;
  HeapScope& operator=(const HeapScope&) = delete;

  static bool Active() { return Depth() > 0; }

private:
  static int& Depth() {
    static thread_local int depth = 0;
    return depth;
  }
};

} // namespace plat

namespace plat::gfx {
using plat::HeapAllocator;
using plat::HeapObject;
using plat::HeapSet;
using plat::HeapString;
using plat::HeapVector;
} // namespace plat::gfx
