#include "platform/d3dx9/half.h"

#include <cstring>

namespace plat::dxx {

uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const uint32_t exponent = (bits >> 23) & 0xFFu;
  uint32_t mantissa = bits & 0x7FFFFFu;

  if (exponent == 0xFFu) {
    if (mantissa == 0)
      return static_cast<uint16_t>(sign | 0x7C00u);
    // NaN: keep the top mantissa bits and make sure the result stays a NaN.
    return static_cast<uint16_t>(sign | 0x7E00u | (mantissa >> 13));
  }

  // Unbiased exponent; halves cover 2^-24 (smallest subnormal) to 65504.
  const int e = static_cast<int>(exponent) - 127;
  if (e > 15)
    return static_cast<uint16_t>(sign | 0x7C00u);

  if (e >= -14) {
    // Normal half: 10 mantissa bits kept, 13 rounded away.
    uint32_t half = (static_cast<uint32_t>(e + 15) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
      ++half; // a carry into the exponent is correct, up to infinity
    return static_cast<uint16_t>(sign | half);
  }

  // Subnormal half (or zero): value = m × 2^-24 with m below 1024.
  if (e < -25)
    return sign; // below half of the smallest subnormal: rounds to zero
  mantissa |= 0x800000u; // implicit leading one (exponent is not zero here)
  // value / 2^-24 = mantissa × 2^(e + 1): drop -(e + 1) bits (14 to 24).
  const uint32_t dropped = static_cast<uint32_t>(-e - 1);
  uint32_t half = mantissa >> dropped;
  const uint32_t rest = mantissa & ((1u << dropped) - 1u);
  const uint32_t halfway = 1u << (dropped - 1u);
  if (rest > halfway || (rest == halfway && (half & 1u)))
    ++half; // may become the smallest normal, which is the right encoding
  return static_cast<uint16_t>(sign | half);
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  uint32_t mantissa = half & 0x3FFu;
  uint32_t bits;
  if (exponent == 0x1Fu) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    // Subnormal half: normalise into a float.
    int e = -1;
    do {
      ++e;
      mantissa <<= 1;
    } while ((mantissa & 0x400u) == 0);
    bits = sign | (static_cast<uint32_t>(112 - e) << 23) | ((mantissa & 0x3FFu) << 13);
  }
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint16_t* FloatToHalfArray(uint16_t* dst, const float* src, size_t count) {
  for (size_t i = 0; i < count; ++i)
    dst[i] = FloatToHalf(src[i]);
  return dst;
}

float* HalfToFloatArray(float* dst, const uint16_t* src, size_t count) {
  for (size_t i = 0; i < count; ++i)
    dst[i] = HalfToFloat(src[i]);
  return dst;
}

} // namespace plat::dxx
