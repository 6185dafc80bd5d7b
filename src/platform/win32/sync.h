// Recursive locks for this platform: both kinds may be entered again by the
// thread that holds them, and waits have no time-out.
#pragma once

#include <mutex>

namespace plat {

class RecursiveMutex {
public:
  void Wait() { mImpl.lock(); }
  bool TryWait() { return mImpl.try_lock(); }
  void Release() { mImpl.unlock(); }

private:
  std::recursive_mutex mImpl;
};

class CriticalSection {
public:
  void Enter() { mImpl.lock(); }
  bool TryEnter() { return mImpl.try_lock(); }
  void Leave() { mImpl.unlock(); }

private:
  std::recursive_mutex mImpl;
};

} // namespace plat
