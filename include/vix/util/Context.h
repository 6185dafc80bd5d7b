// Current-context template: each T keeps one pointer to its innermost live
// instance; instances must end in the reverse order of their start.
#pragma once

#include "vix/kernel/assert.h"

namespace vix::util {

template <typename T> class Context {
public:
  Context() : mpPrevious(sCurrentContext) { sCurrentContext = static_cast<T*>(this); }
  ~Context() {
    VIX_ASSERT(this == sCurrentContext);
    sCurrentContext = mpPrevious;
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  static T* GetContext() { return sCurrentContext; }
  T* GetPrevious() const { return mpPrevious; }

protected:
  // Unlinks this instance again (used when construction fails part-way).
  void Unlink() { sCurrentContext = mpPrevious; }

private:
  T* mpPrevious;
  static inline T* sCurrentContext = nullptr;
};

} // namespace vix::util
