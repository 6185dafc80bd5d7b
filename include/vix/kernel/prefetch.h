// Asking the processor to fetch memory ahead of its use. A fetch is a hint:
// it never faults, so a stale, freed or null address does no harm.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vix {

constexpr size_t kCacheLine = 64;

// Every cache line of the bytes [p, p + bytes), at most `most` lines.
inline void PrefetchBytes(const void* p, size_t bytes, size_t most = 32) {
  if (p == nullptr || bytes == 0)
    return;
  // A loop of fetches alone has no effect the compiler must keep, so it
  // would drop the loop: the empty statement after each fetch keeps it.
  const char* line = static_cast<const char*>(p);
  const size_t offset = size_t(reinterpret_cast<uintptr_t>(p) & uintptr_t(kCacheLine - 1));
  size_t lines = (offset + bytes - 1) / kCacheLine + 1;
  if (lines > most)
    lines = most;
  for (size_t i = 0; i < lines; ++i, line += kCacheLine) {
    __builtin_prefetch(line);
    asm volatile("" : : "r"(line));
  }
}

// The object's bytes.
template <typename T> void PrefetchObject(const T* object) { PrefetchBytes(object, sizeof(T)); }

} // namespace vix
