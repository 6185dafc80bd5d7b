// Makes a given memory manager current for the lifetime of the scope. Keep
// test assertions outside such scopes: their own allocations would otherwise
// land in the test's manager.
#pragma once

#include "vix/mem/memmanager.h"

namespace memtest {

class CurrentManagerScope {
public:
  explicit CurrentManagerScope(vix::CMemoryManager& manager) : mpPreviousManager(spCurrent) {
    spCurrent = &manager;
    mPrevious = vix::SetCurrentMemoryManagerResolver(&Current);
  }
  ~CurrentManagerScope() {
    vix::SetCurrentMemoryManagerResolver(mPrevious);
    spCurrent = mpPreviousManager;
  }
  CurrentManagerScope(const CurrentManagerScope&) = delete;
  CurrentManagerScope& operator=(const CurrentManagerScope&) = delete;

private:
  static vix::CMemoryManager* Current() { return spCurrent; }
  static inline vix::CMemoryManager* spCurrent = nullptr;
  vix::CMemoryManager* mpPreviousManager;
  vix::MemoryManagerResolver mPrevious;
};

// A manager over a block of its own: 256 KiB frame zone, 512 KiB list zone.
struct OwnManager {
  explicit OwnManager(bool debug = false)
      : mBlock(new unsigned char[kBlock]), mManager(mBlock, kBlock, kFrame, kList, debug) {}
  ~OwnManager() { delete[] mBlock; }
  static constexpr size_t kBlock = 1 << 20;
  static constexpr size_t kFrame = 256 << 10;
  static constexpr size_t kList = 512 << 10;
  unsigned char* mBlock;
  vix::CMemoryManager mManager;
};

} // namespace memtest
