// Lock wrappers. Both primitives are re-entrant for the owning thread; each
// holder records whether it holds its lock and refuses to be destroyed while
// it does.
#pragma once

#include "platform/win32/sync.h"

namespace vix {

class mutex {
public:
  explicit mutex(const char* name) : mpName(name) {}
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;

  const char* GetName() const { return mpName; }
  plat::RecursiveMutex& Handle() { return mHandle; }

private:
  plat::RecursiveMutex mHandle;
  const char* mpName; // for debugging only
};

class MutexLock {
public:
  explicit MutexLock(mutex& m) : mpMutex(&m) {}
  ~MutexLock();
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Lock();
  void UnLock();
  bool IsLocked() const { return mblocked; }

private:
  mutex* mpMutex;
  bool mblocked = false;
};

class critsect {
public:
  explicit critsect(const char* name) : mpName(name) {}
  critsect(const critsect&) = delete;
  critsect& operator=(const critsect&) = delete;

  const char* GetName() const { return mpName; }
  plat::CriticalSection& Handle() { return mHandle; }

private:
  plat::CriticalSection mHandle;
  const char* mpName;
};

class CritSectLock {
public:
  explicit CritSectLock(critsect& c) : mpCritSect(&c) {}
  ~CritSectLock();
  CritSectLock(const CritSectLock&) = delete;
  CritSectLock& operator=(const CritSectLock&) = delete;

  void Lock();
  void UnLock();
  bool IsLocked() const { return mblocked; }

private:
  critsect* mpCritSect;
  bool mblocked = false;
};

} // namespace vix
