/*
 * Swaps 16-bit and 32-bit values in place when the current context asks for it, and leaves them
 * alone when there is no context. Contexts form a chain: constructing one makes it current,
 * destroying it restores the one before.
 */
#include "vix/file/endian.h"

#include "vix/kernel/assert.h"

#include <cstring>

namespace vix {

namespace {
EndianContext* sCurrentContext = nullptr;

bool SwapRequested() { return sCurrentContext != nullptr && sCurrentContext->mbSwap; }

template <typename T> void SwapBytes(T& value) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  // Exchanges the outer bytes and moves inwards: 11 22 33 44 becomes 44 33 22 11 in two steps.
  for (size_t i = 0; i < sizeof(T) / 2; ++i) {
    unsigned char c = bytes[i];
    bytes[i] = bytes[sizeof(T) - 1 - i];
    bytes[sizeof(T) - 1 - i] = c;
  }
  std::memcpy(&value, bytes, sizeof(T));
}

template <typename T> void SwapIfRequested(T& value) {
  if (SwapRequested())
    SwapBytes(value);
}
} // namespace

EndianContext::EndianContext() : mpPrevious(sCurrentContext) { sCurrentContext = this; }

EndianContext::~EndianContext() {
  // Contexts must end in reverse order of creation, or the chain would be restored wrongly.
  VIX_ASSERT(this == sCurrentContext);
  sCurrentContext = mpPrevious;
}

EndianContext* EndianContext::GetContext() { return sCurrentContext; }

void SwapIfNeeded16(uint16_t& value) { SwapIfRequested(value); }
void SwapIfNeeded16(int16_t& value) { SwapIfRequested(value); }
void SwapIfNeeded32(uint32_t& value) { SwapIfRequested(value); }
void SwapIfNeeded32(int32_t& value) { SwapIfRequested(value); }
void SwapIfNeeded32(float& value) { SwapIfRequested(value); }

} // namespace vix
