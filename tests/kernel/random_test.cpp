/*
 * Tests the seeded generator: a known sequence for seed 1, the same numbers after reseeding, and
 * the output range.
 */
#include "vix/kernel/random.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(EngineRandom, KnownSequenceAndSeeding) {
  vix::SRand(1);
  // state 1: 1*214013+2531011 = 2745024 -> 41; then 18467, 6334, 26500, 19169.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  // The result is taken from bit 16 of the state upwards: 2745024 / 65536 gives 41.
  for (int value : expected)
    EXPECT_EQ(vix::Rand(), value);
  vix::SRand(12345);
  const int a = vix::Rand(), b = vix::Rand();
  vix::SRand(12345);
  EXPECT_EQ(vix::Rand(), a);
  EXPECT_EQ(vix::Rand(), b);
}

TEST(EngineRandom, StaysWithinFifteenBits) {
  vix::SRand(7);
  int highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const int value = vix::Rand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, vix::kRandMax);
    highest = std::max(highest, value);
  }
  // Guards against a generator that stays in bounds but covers only part of the range.
  EXPECT_GT(highest, 32000);
}

} // namespace
