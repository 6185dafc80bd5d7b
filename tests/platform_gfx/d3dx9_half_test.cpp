#include "platform/d3dx9/half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using plat::dxx::FloatToHalf;
using plat::dxx::HalfToFloat;

namespace {

float Bits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

TEST(D3dx9Half, FloatToHalfTable) {
  struct Case {
    float in;
    uint16_t out;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      {65504.0f, 0x7BFF},          // largest half
      {65519.99f, 0x7BFF},         // rounds down to the largest
      {65520.0f, 0x7C00},          // halfway to the next power: rounds to even = infinity
      {1e9f, 0x7C00},
      {-1e9f, 0xFC00},
      {inf, 0x7C00},
      {-inf, 0xFC00},
      {6.103515625e-05f, 0x0400},  // smallest normal
      {5.9604645e-08f, 0x0001},    // smallest subnormal
      {2.98023224e-08f, 0x0000},   // exactly half of it: ties to even (zero)
      {2.9802326e-08f, 0x0001},    // just above half: rounds up
      {-1e-10f, 0x8000},           // underflow keeps the sign
      {6.097555e-05f, 0x03FF},     // largest subnormal
      {1.0f + 1.0f / 2048, 0x3C00},    // tie, even stays
      {1.0f + 3.0f / 2048, 0x3C02},    // tie, odd rounds up
      {1.0f + 1.0f / 2048 + 1.0f / 65536, 0x3C01}, // above the tie
      {0.333333343f, 0x3555},
      {6.1032e-05f, 0x0400},       // rounds up from subnormal into the smallest normal
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToHalf(c.in), c.out) << "input " << c.in;
}

TEST(D3dx9Half, NaNStaysNaN) {
  const uint32_t nans[] = {0x7FC00000u, 0x7F800001u, 0xFFC00000u, 0x7FA00000u};
  for (uint32_t n : nans) {
    const uint16_t h = FloatToHalf(Bits(n));
    EXPECT_EQ(h & 0x7C00, 0x7C00);
    EXPECT_NE(h & 0x3FF, 0);
    EXPECT_EQ(h & 0x8000, (n >> 16) & 0x8000);
    EXPECT_TRUE(std::isnan(HalfToFloat(h)));
  }
}

TEST(D3dx9Half, EveryHalfRoundTripsExactly) {
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    const float f = HalfToFloat(static_cast<uint16_t>(h));
    if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0) {
      EXPECT_TRUE(std::isnan(f));
      EXPECT_EQ(FloatToHalf(f), h | 0x200) << h; // quieted, payload kept
      continue;
    }
    ASSERT_EQ(FloatToHalf(f), h) << "half " << h;
  }
}

TEST(D3dx9Half, HalfToFloatValues) {
  EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
  EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
  EXPECT_EQ(HalfToFloat(0x03FF), std::ldexp(1023.0f, -24));
  EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
  EXPECT_TRUE(std::isinf(HalfToFloat(0xFC00)) && HalfToFloat(0xFC00) < 0);
  EXPECT_TRUE(std::signbit(HalfToFloat(0x8000)));
}

// Rounding at every boundary: for each pair of neighbouring finite halves
// (and the largest half against the first value that rounds to infinity),
// the exact midpoint goes to the even one, the floats just below and above it
// to the nearer one; both signs. Floats below the half range go to zero.
TEST(D3dx9Half, EveryRoundingBoundary) {
  const float inf = std::numeric_limits<float>::infinity();
  for (uint32_t h = 0; h < 0x7C00; ++h) {
    const float lo = HalfToFloat(static_cast<uint16_t>(h));
    const float hi = h + 1 < 0x7C00 ? HalfToFloat(static_cast<uint16_t>(h + 1)) : 65536.0f;
    const float mid = (lo + hi) / 2; // exact: floats have the bits to spare
    const uint32_t even = (h & 1) ? h + 1 : h;
    for (uint32_t sign : {0u, 0x8000u}) {
      const float s = sign ? -1.0f : 1.0f;
      ASSERT_EQ(FloatToHalf(s * mid), sign | even) << "midpoint above half " << h;
      ASSERT_EQ(FloatToHalf(s * std::nextafter(mid, 0.0f)), sign | h) << "below midpoint " << h;
      ASSERT_EQ(FloatToHalf(s * std::nextafter(mid, inf)), sign | (h + 1)) << "above midpoint " << h;
      ASSERT_EQ(FloatToHalf(s * lo), sign | h);
    }
  }
  for (uint32_t bits : {0x00000001u, 0x007FFFFFu, 0x00800000u, 0x33000000u, 0x32FFFFFFu}) {
    EXPECT_EQ(FloatToHalf(Bits(bits)), 0x0000) << bits;
    EXPECT_EQ(FloatToHalf(Bits(bits | 0x80000000u)), 0x8000) << bits;
  }
  EXPECT_EQ(FloatToHalf(Bits(0x33000001u)), 0x0001); // just above half the smallest subnormal
  EXPECT_EQ(FloatToHalf(Bits(0x7F7FFFFFu)), 0x7C00); // largest float
}

TEST(D3dx9Half, ArrayForms) {
  const float in[3] = {1.0f, -0.5f, 2.0f};
  uint16_t h[3];
  float back[3];
  EXPECT_EQ(plat::dxx::FloatToHalfArray(h, in, 3), h);
  EXPECT_EQ(plat::dxx::HalfToFloatArray(back, h, 3), back);
  EXPECT_EQ(h[1], 0xB800);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(back[i], in[i]);
}

} // namespace
