/*
 * Passes zone requests straight to the C heap; the alignment is checked and logged but has no
 * effect on the block.
 */
#include "vix/mem/syszone.h"

#include "vix/kernel/assert.h"

#include <cstdlib>

namespace vix {

void* CSystemZone::Allocate(uint32_t size, uint32_t header, int32_t alignment) {
  VIX_ASSERT(alignment > 0);
  if (alignment > 4)
    ZoneLog("CSystemZone", "Allocate: alignment=%d not recommended", alignment);
  // Widened before adding, so the sum is not formed in 32 bits.
  return std::malloc(size_t(size) + header);
}

bool CSystemZone::Deallocate(const void* pointer) {
  std::free(const_cast<void*>(pointer));
  return true;
}

} // namespace vix
