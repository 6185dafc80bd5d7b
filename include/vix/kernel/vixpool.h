// A pool of N objects that live inside it, handed out and taken back; the
// most recently returned object is the next one handed out.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/kernel/fixedvector.h"

#include <cstdint>

namespace vix {

template <typename T, int N> class vixpool {
public:
  vixpool() {
    for (int i = 0; i < N; ++i)
      mItems.push_back(T());
    for (int i = N - 1; i >= 0; --i)
      mFree.push_back(&mItems[i]);
    VIX_ASSERT(count() > 0);
  }
  // Handed-out objects point into the pool: it is never copied.
  vixpool(const vixpool&) = delete;
  vixpool& operator=(const vixpool&) = delete;

  // An object of the pool, or null when every one is handed out.
  T* allocate() {
    if (mFree.size() == 0)
      return nullptr;
    T* p = mFree[mFree.size() - 1];
    mFree.pop_back();
    m_used.push_back(p);
    return p;
  }

  // Takes back an object handed out by this pool.
  void deallocate(T* p) {
    VIX_ASSERT(owned(p));
    mFree.push_back(p);
    auto it = m_used.begin();
    while (it != m_used.end() && *it != p)
      ++it;
    VIX_ASSERT(it!=m_used.end());
    m_used.erase(it);
  }

  // Whether p is the address of one of the pool's objects.
  bool owned(const T* p) const {
    uintptr_t first = reinterpret_cast<uintptr_t>(&mItems[0]);
    uintptr_t last = reinterpret_cast<uintptr_t>(&mItems[N - 1]);
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    return at >= first && at <= last && (at - first) % sizeof(T) == 0;
  }

  // Objects that can still be handed out.
  int count() const { return mFree.size(); }

private:
  fixedvector<T, N> mItems;
  fixedvector<T*, N> mFree;
  fixedvector<T*, N> m_used;
};

} // namespace vix
