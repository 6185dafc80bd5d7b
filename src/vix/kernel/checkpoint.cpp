#include "vix/kernel/debug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vix {
namespace {

char gCheckpoints[kgchkpointcount][kgchkpointbuffersize];
// The number of records ever written; the next slot is this modulo the ring
// size (a power of two, so the wrap of the counter keeps the order). Each
// writer claims its slot with one atomic step and writes its whole entry
// there: no lock per record.
std::atomic<unsigned> guCheckpointCount{0};
static_assert((kgchkpointcount & (kgchkpointcount - 1)) == 0, "the ring size is a power of two");

unsigned ClaimSlot() {
  return guCheckpointCount.fetch_add(1, std::memory_order_relaxed) % kgchkpointcount;
}

void WriteCheckpoint(const char* text, size_t length) {
  std::memcpy(gCheckpoints[ClaimSlot()], text, length + 1);
}

// A scope's text lies in a buffer longer than an entry: the whole entry is
// copied in one fixed-size write.
void WriteWholeEntry(const char* buffer) {
  std::memcpy(gCheckpoints[ClaimSlot()], buffer, kgchkpointbuffersize);
}

} // namespace

void SetCheckpoint(const char* setstring) {
  VIX_ASSERT(strlen( setstring ) < kgchkpointbuffersize);
  WriteCheckpoint(setstring, std::strlen(setstring));
}

const char* CheckpointSlot(int index) {
  VIX_ASSERT(index >= 0 && index < kgchkpointcount);
  return gCheckpoints[index];
}

int CheckpointWriteIndex() {
  return int(guCheckpointCount.load(std::memory_order_relaxed) % kgchkpointcount);
}

CheckpointScope::CheckpointScope(const char* format, ...) {
  std::memcpy(mTagAndText, "beg ", 4);
  char* name = mTagAndText + 4;
  const size_t room = sizeof(mTagAndText) - 5;
  // A plain name (no conversion) is copied as it stands, in one pass.
  size_t length = 0;
  while (length < room && format[length] != '\0' && format[length] != '%') {
    name[length] = format[length];
    ++length;
  }
  if (format[length] == '%') {
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, room + 1, format, args);
    va_end(args);
    length = std::strlen(name);
  } else {
    name[length] = '\0';
  }
  muLength = unsigned(length + 4);
  VIX_ASSERT_MSG(muLength < kgchkpointbuffersize,
                 "Assertion strlen( setstring ) < kgchkpointbuffersize failed");
  WriteWholeEntry(mTagAndText);
}

CheckpointScope::~CheckpointScope() {
  std::memcpy(mTagAndText, "end ", 4);
  WriteWholeEntry(mTagAndText);
}

} // namespace vix
