// Zone basics shared by every zone: the common fields, the address helpers
// that place a block so that the data behind its header is aligned, the
// process-wide statistics flag and the named-log channel of the zones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vix {

namespace zone_detail {
// Stops the program with the condition-form assertion message and the given
// condition text (used where the checked expression is written differently
// from the text the zones report).
[[noreturn]] void StopWithCondition(const char* file, int line, const char* condition);
} // namespace zone_detail

#define VIX_ZONE_CHECK(cond, text)                                                         \
  do {                                                                                     \
    if (!(cond))                                                                           \
      ::vix::zone_detail::StopWithCondition(__FILE__, __LINE__, (text));                   \
  } while (0)

// A zone carves and releases address ranges. Addresses are kept as integers
// because a zone may manage addresses that are not memory of this process
// (video memory ranges).
class IZone {
public:
  IZone() = default;
  IZone(uintptr_t base, uint32_t size) : mBase(base), mSize(size) {}

  uintptr_t GetBase() const { return mBase; }
  uint32_t GetSize() const { return mSize; }
  uintptr_t GetEnd() const { return mBase + mSize; }
  uint32_t GetLowestFree() const { return mLowestFree; }

  // Within [base, base + size). Zones hide this with their own test, which
  // also rejects their free middle.
  bool InsideZone(uintptr_t address) const { return address >= mBase && address < mBase + mSize; }
  bool InsideZone(const void* address) const { return InsideZone(reinterpret_cast<uintptr_t>(address)); }

  static uintptr_t Offset(uintptr_t address, ptrdiff_t bytes) { return address + bytes; }
  static ptrdiff_t Difference(uintptr_t a, uintptr_t b) { return static_cast<ptrdiff_t>(a - b); }

  // Lowest free byte counts are recorded only while this is set; the game
  // clears it when a scene starts and ends, nothing sets it.
  static bool sbZoneStatistics;

protected:
  void NoteFreeBytes(uintptr_t freeBytes) {
    if (sbZoneStatistics && freeBytes < mLowestFree)
      mLowestFree = static_cast<uint32_t>(freeBytes);
  }

  uintptr_t mBase = 0;
  uint32_t mSize = 0;
  uint32_t mLowestFree = 0x40000000;
};

// True for +-1, +-2, +-4, ... +-2^31. A negative alignment means "downwards".
bool IsPowerOfTwo(int64_t alignment);

namespace zone_detail {
[[noreturn]] void StopAlignment(int line);
[[noreturn]] void StopWrapped(bool upwards);
} // namespace zone_detail

// The block start nearest to `address` (at or above it for a positive
// alignment, at or below it for a negative one) whose start + headerSize is a
// multiple of the alignment.
inline uintptr_t AlignZoneAddress(uintptr_t address, uint32_t headerSize, int32_t alignment) {
  const int64_t signedA = alignment;
  const uint64_t a = static_cast<uint64_t>(signedA < 0 ? -signedA : signedA);
  if (a == 0 || (a & (a - 1)) != 0)
    zone_detail::StopAlignment(__LINE__);
  if (alignment > 0) {
    const uintptr_t iptr = ((address + headerSize + a - 1) & ~(a - 1)) - headerSize;
    if (iptr < address)
      zone_detail::StopWrapped(true);
    return iptr;
  }
  const uintptr_t iptr = ((address + headerSize) & ~(a - 1)) - headerSize;
  if (iptr > address)
    zone_detail::StopWrapped(false);
  return iptr;
}

// Aligns like AlignZoneAddress and takes the distance moved off `bytes`.
uintptr_t AlignZoneAddressAndShrink(uintptr_t address, uint32_t headerSize, int32_t alignment,
                                    uint32_t& bytes);

// True when the alignment is 0 or the value is a multiple of it.
inline bool IsAligned(uint32_t alignment, uintptr_t value) {
  return alignment == 0 || value % alignment == 0;
}

// Named logs of the zones ("CSystemZone", "TDebugPermanentAllocationPolicy").
// The text is formatted with the C runtime into the shared message buffer
// size and handed to the log handler; the default handler appends it to the
// file named by the log name followed by ".Log".
using ZoneLogHandler = void (*)(const char* logName, const char* text);
void ZoneLog(const char* logName, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Replaces the handler (null restores the default); returns the previous one.
ZoneLogHandler SetZoneLogHandler(ZoneLogHandler handler);

} // namespace vix
