/*
 * Reports zone failures and memory usage on the console; an allocation failure is passed to the
 * current memory manager before it is printed.
 */
#include "vix/mem/zonemanager.h"

#include "vix/kernel/debug.h"
#include "vix/kernel/format.h"
#include "vix/mem/memmanager.h"

namespace vix::zone_detail {

void ReportAllocationFailure(const char* zoneName, size_t size, int32_t alignment) {
  // There may be no manager yet, and the failure is still printed then.
  if (CMemoryManager* manager = CurrentMemoryManagerIfAny())
    manager->OnAllocationFailure();
  FormatToConsole("CZoneManager::%s::Allocate(%d,%d) failed\n", zoneName, static_cast<int32_t>(size),
                  alignment);
}

void ReportDeallocationFailure(const char* zoneName, const void* pointer) {
  FormatToConsole("CZoneManager::%s::Deallocate(%p) failed\n", zoneName, PrintablePointer(pointer));
}

void PrintUsage(uint32_t used, uint32_t rangeSize) {
  // The ratio is a fraction: 512 of 2048 prints 0.25.
  vixprintf("Memory Usage: %d/%d : %g efficiency\n", static_cast<int>(used), static_cast<int>(rangeSize),
            static_cast<double>(used) / static_cast<double>(rangeSize));
}

} // namespace vix::zone_detail
