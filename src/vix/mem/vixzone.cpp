/*
 * Holds the parts zones share: alignment arithmetic, the assertion reports, and a log that goes to
 * a replaceable handler or, without one, to a file named after the log.
 */
#include "vix/mem/vixzone.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace vix {

bool IZone::sbZoneStatistics = false;

namespace zone_detail {
void StopWithCondition(const char* file, int line, const char* condition) {
  VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: Assertion %s failed]", file, line,
                    condition);
}
} // namespace zone_detail

// The sign is ignored, since a negative alignment is a valid request (VRAMManager passes one for
// temporary blocks). So -16 passes, 24 fails because 24 & 23 is 16, and 0 fails.
bool IsPowerOfTwo(int64_t alignment) {
  const int64_t a = alignment < 0 ? -alignment : alignment;
  return a != 0 && a <= (int64_t(1) << 31) && (a & (a - 1)) == 0;
}

namespace zone_detail {
void StopAlignment(int line) {
  VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: Assertion %s failed]", __FILE__, line,
                    "IsPowerOfTwo(alignment)");
}
void StopWrapped(bool upwards) {
  VixAssertFunction("Assert At: [File %s] [Line %d] [Reason: Assertion %s failed]", __FILE__, __LINE__,
                    upwards ? "iptr >= original" : "iptr <= original");
}
} // namespace zone_detail

uintptr_t AlignZoneAddressAndShrink(uintptr_t address, uint32_t headerSize, int32_t alignment,
                                    uint32_t& bytes) {
  const uintptr_t aligned = AlignZoneAddress(address, headerSize, alignment);
  // The address may move either way, so the distance is taken without a sign. A move of 12 turns
  // 100 bytes into 88, and 8 bytes into 0 instead of wrapping.
  const uintptr_t moved = aligned > address ? aligned - address : address - aligned;
  bytes = moved >= bytes ? 0 : static_cast<uint32_t>(bytes - moved);
  return aligned;
}

namespace {

void AppendToLogFile(const char* logName, const char* text) {
  char path[512];
  std::snprintf(path, sizeof(path), "%s.Log", logName);
  if (FILE* f = std::fopen(path, "ab")) {
    std::fputs(text, f);
    std::fclose(f);
  } else {
    vixprintf("ERROR: cannot open log file %s\n", path);
  }
}

std::atomic<ZoneLogHandler> gZoneLogHandler{nullptr};

} // namespace

void ZoneLog(const char* logName, const char* format, ...) {
  char text[kSharedMessageBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // Loaded once, so a handler swapped on another thread cannot change between the test and the
  // call.
  ZoneLogHandler handler = gZoneLogHandler.load();
  (handler ? handler : &AppendToLogFile)(logName, text);
}

// Returns the previous handler so a caller can restore it; null brings back the file log.
ZoneLogHandler SetZoneLogHandler(ZoneLogHandler handler) { return gZoneLogHandler.exchange(handler); }

} // namespace vix
