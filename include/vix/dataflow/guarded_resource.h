// A value that several threads share, paired with its own critical section
// ("ResourceMutex"). Reading and writing both enter the critical section; the
// lock holder records that it is held, and the resource refuses to be
// destroyed while it is.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/kernel/mutex.h"

#include <utility>

namespace vix {

template <typename T> class GuardedResource {
public:
  template <typename... Args>
  explicit GuardedResource(Args&&... args) : mResource(std::forward<Args>(args)...) {}
  ~GuardedResource() { VIX_ASSERT(mResourceLock.IsLocked() == false); }
  GuardedResource(const GuardedResource&) = delete;
  GuardedResource& operator=(const GuardedResource&) = delete;

  const T& LockForRead() {
    mResourceLock.Lock();
    return mResource;
  }
  T& LockForWrite() {
    mResourceLock.Lock();
    return mResource;
  }
  void UnLock() { mResourceLock.UnLock(); }

  bool IsLocked() const { return mResourceLock.IsLocked(); }

private:
  T mResource;
  critsect mCritSect{"ResourceMutex"};
  CritSectLock mResourceLock{mCritSect};
};

} // namespace vix
