// Byte-order contexts: readers pass each multi-byte value through
// SwapIfNeeded16/32, which swap only while the innermost open context asks
// for it. Contexts nest on the stack; none is open by default.
#pragma once

#include <cstdint>

namespace vix {

class EndianContext {
public:
  EndianContext();
  ~EndianContext();
  EndianContext(const EndianContext&) = delete;
  EndianContext& operator=(const EndianContext&) = delete;

  static EndianContext* GetContext();

  EndianContext* mpPrevious;
  bool mbSwap = false;
};

void SwapIfNeeded16(uint16_t& value);
void SwapIfNeeded16(int16_t& value);
void SwapIfNeeded32(uint32_t& value);
void SwapIfNeeded32(int32_t& value);
void SwapIfNeeded32(float& value);

} // namespace vix
