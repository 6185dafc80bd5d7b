#include "vix/kernel/mutex.h"

#include "vix/kernel/assert.h"

namespace vix {

MutexLock::~MutexLock() { VIX_ASSERT(mblocked == false); }

void MutexLock::Lock() {
  mpMutex->Handle().Wait();
  mblocked = true;
}

void MutexLock::UnLock() {
  mpMutex->Handle().Release();
  mblocked = false;
}

CritSectLock::~CritSectLock() { VIX_ASSERT(mblocked == false); }

void CritSectLock::Lock() {
  mpCritSect->Handle().Enter();
  mblocked = true;
}

void CritSectLock::UnLock() {
  mpCritSect->Handle().Leave();
  mblocked = false;
}

} // namespace vix
