// The engine's random numbers: a 15-bit linear congruential generator that
// gives the same sequence on every machine (state = state * 214013 + 2531011,
// result bits 16-30 of the state).
#pragma once

#include <cstdint>

namespace vix {

constexpr int kRandMax = 32767;

// The next number, 0 to kRandMax.
int Rand();
// Restarts the sequence; the state before any seeding is 1.
void SRand(uint32_t seed);

} // namespace vix
