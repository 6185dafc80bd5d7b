#include "vix/kernel/mutex.h"

#include "vix/kernel/assert.h"

namespace vix {

MutexLock::~MutexLock() { VIX_ASSERT(mblocked == false); }

void MutexLock::Lock() {
  mpMutex->Handle().Wait();
  mblocked = true;
}

// The flag is cleared while the lock is still held, so that another thread
// that takes it next cannot have its own flag cleared afterwards.
void MutexLock::UnLock() {
  mblocked = false;
  mpMutex->Handle().Release();
}

CritSectLock::~CritSectLock() { VIX_ASSERT(mblocked == false); }

void CritSectLock::Lock() {
  mpCritSect->Handle().Enter();
  mblocked = true;
}

void CritSectLock::UnLock() {
  mblocked = false;
  mpCritSect->Handle().Leave();
}

} // namespace vix
