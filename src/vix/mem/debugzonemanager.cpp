/*
 * Formats the diagnostics of zones that keep a debug header in front of each block: double
 * deletes, damaged guards, failed validation, refused or empty requests, and memory use. The
 * functions only report and leave the headers and links unchanged. In the last two, a positive
 * sign selects the permanent policy's log and other values the temporary policy's console text.
 */
#include "vix/mem/debugzonemanager.h"

#include "vix/kernel/debug.h"
#include "vix/kernel/format.h"

namespace vix::inline_zone_debug {

namespace detail {

using zone_detail::PrintablePointer;

void PrintDoubleDelete(const CInlineDebugHeader* header) {
  FormatToConsole("***************************************************\n");
  FormatToConsole("****** Double Delete Detected! %p = %.32s:%d (%d)\n", PrintablePointer(header->mpFile),
                  header->mpFile, header->miLine, static_cast<int32_t>(header->muSize));
  FormatToConsole("***************************************************\n");
}

void StopInvalidGuard(const void* guard) {
  // The buffer fits exactly: 23 characters of text, 8 hex digits and the terminator make 32.
  char reason[32];
  FormatToBuffer(reason, sizeof(reason), "Header Guard Invalid : %08x", PrintablePointer(guard));
  VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: %s]", __FILE__, __LINE__, reason);
}

// The text is passed as an argument, so a percent sign in it is not read as a format.
void PrintInvalid(const char* what) { FormatToConsole("%s", what); }

void PrintValidateFailure(const char* zoneName, const CInlineDebugHeader* failed,
                          const CInlineDebugLink* link, const CInlineDebugLink* sentinel) {
  FormatToConsole(" ======== validate failed! %s ========\n", zoneName);
  FormatToConsole("%s:%d %p %.32s : validate failed!\n", failed->mpFile, failed->miLine,
                  PrintablePointer(failed->Data()), reinterpret_cast<const char*>(failed->Data()));
  const CInlineDebugLink* before = link->mPrev;
  // Lists up to 20 predecessors, nearest first. The sentinel ends the walk because it stands for
  // no block, and the limit also ends it if the chain is damaged into a loop.
  for (int i = 0; i < 20 && before != sentinel; ++i, before = before->mPrev) {
    // The header lies directly behind its link, so stepping over the link reaches it.
    const CInlineDebugHeader* h = reinterpret_cast<const CInlineDebugHeader*>(
        reinterpret_cast<const uint8_t*>(before) + sizeof(CInlineDebugLink));
    FormatToConsole("%s:%d %p %.32s : before it!\n", h->mpFile, h->miLine, PrintablePointer(h->Data()),
                    reinterpret_cast<const char*>(h->Data()));
  }
}

void PrintEfficiency(uint32_t used, uint32_t rangeSize, int32_t blocks) {
  // Zero divisors become 1. For 3072 bytes used of 4096 in 4 blocks, the line shows 3K/4K, 768
  // average, 75% and 256 bytes overhead per block; that overhead includes space not yet used.
  const double range = rangeSize == 0 ? 1.0 : double(rangeSize);
  const double count = blocks == 0 ? 1.0 : double(blocks);
  vixprintf("Memory Efficiency: %dK/%dK = %d blocks @ %g avg\n       : %d%% utilization, %g bytes "
            "overhead per block\n",
            static_cast<int>(used / 1024), static_cast<int>(rangeSize / 1024), blocks,
            double(used) / count, static_cast<int>(double(used) * 100.0 / range),
            (double(rangeSize) - double(used)) / count);
}

void ReportZeroAllocation(int32_t sign, const char* file, int32_t line) {
  if (sign > 0)
    ZoneLog("TDebugPermanentAllocationPolicy", "%s:%d: 0 byte allocation\n", file ? file : "(null)",
            line);
  else
    FormatToConsole("TDebugTemporaryAllocationPolicy::%s:%d: 0 byte allocation\n", file, line);
}

void ReportDeallocateRefused(int32_t sign, const char* zoneName, const void* pointer) {
  if (sign > 0)
    ZoneLog("TDebugPermanentAllocationPolicy", "%s::Deallocate(%p) failed", zoneName, pointer);
  else
    FormatToConsole("TDebugTemporaryAllocationPolicy::%s::Deallocate(%p) failed\n", zoneName,
                    PrintablePointer(pointer));
}

} // namespace detail
} // namespace vix::inline_zone_debug
