// Stateless zone over the C heap.
#pragma once

#include "vix/mem/vixzone.h"

namespace vix {

class CSystemZone {
public:
  static constexpr bool kStateless = true;
  static constexpr bool kStacked = false;
  static const char* Name() { return "CSystemZone"; }

  // malloc(size + header); an alignment above 4 is logged to "CSystemZone"
  // and otherwise left to malloc.
  void* Allocate(uint32_t size, uint32_t header, int32_t alignment);
  bool Deallocate(const void* pointer);
  void Clear() {}
  bool Validate() const { return true; }

  // Every address counts as inside: the C heap has no range of its own.
  bool InsideZone(const void*) const { return true; }
  uintptr_t GetBase() const { return 0; }
  uint32_t GetSize() const { return 0; }
  uintptr_t GetEnd() const { return 0; }

  void ClearAll() {}
  void ClearTempEnd() {}
};

} // namespace vix
