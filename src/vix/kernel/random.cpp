/*
 * Yields pseudo-random numbers from 0 to 32767 from one shared, seedable state.
 */
#include "vix/kernel/random.h"

namespace vix {

namespace {
uint32_t gRandState = 1;
}

int Rand() {
  gRandState = gRandState * 214013u + 2531011u;
  return int((gRandState >> 16) & 0x7FFFu);
}

void SRand(uint32_t seed) { gRandState = seed; }

} // namespace vix
