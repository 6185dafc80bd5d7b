#include "vix/kernel/debug.h"
#include "vix/kernel/mutex.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vix {
namespace {

char gCheckpoints[kgchkpointcount][kgchkpointbuffersize];
int giCheckpointIndex = 0;

// The ring's lock and its holder live for the whole process: they are built on
// first use and never destroyed, so a checkpoint written during static
// destruction still finds them.
MutexLock& CheckpointLock() {
  static mutex* sMutex = new mutex("yo");
  static MutexLock* sLock = new MutexLock(*sMutex);
  return *sLock;
}

} // namespace

void SetCheckpoint(const char* setstring) {
  MutexLock& lock = CheckpointLock();
  lock.Lock();
  VIX_ASSERT(strlen( setstring ) < kgchkpointbuffersize);
  std::memcpy(gCheckpoints[giCheckpointIndex], setstring, std::strlen(setstring) + 1);
  giCheckpointIndex = (giCheckpointIndex + 1) % kgchkpointcount;
  lock.UnLock();
}

const char* CheckpointSlot(int index) {
  VIX_ASSERT(index >= 0 && index < kgchkpointcount);
  return gCheckpoints[index];
}

int CheckpointWriteIndex() { return giCheckpointIndex; }

CheckpointScope::CheckpointScope(const char* format, ...) {
  std::memcpy(mTagAndText, "beg ", 4);
  va_list args;
  va_start(args, format);
  std::vsnprintf(mTagAndText + 4, sizeof(mTagAndText) - 4, format, args);
  va_end(args);
  SetCheckpoint(mTagAndText);
}

CheckpointScope::~CheckpointScope() {
  std::memcpy(mTagAndText, "end ", 4);
  SetCheckpoint(mTagAndText);
}

} // namespace vix
