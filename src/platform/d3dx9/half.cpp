#include "platform/d3dx9/half.h"

#include <array>
#include <cstring>

namespace plat::dxx {

namespace {

// Half to float: the float's bits are
//   mantissa[(h & 0x3FF) + 1024 when the exponent is not 0] + exponent[h >> 10]
// where h >> 10 is the sign and the exponent. The mantissa table holds the
// exact float of every subnormal half (entries 1 to 1023) and the mantissa
// bits with the exponent bias change of the normal ones (1024 to 2047); the
// exponent table adds the exponent and the sign (an all-ones exponent becomes
// the float's, so infinities and NaNs keep their payload).
struct HalfToFloatTables {
  std::array<uint32_t, 2048> mantissa{};
  std::array<uint32_t, 64> exponent{};
};

constexpr uint32_t SubnormalHalfBits(uint32_t m) {
  // m × 2^-24 as a float: shift the leading one into the hidden bit.
  uint32_t mantissa = m << 13;
  uint32_t exponent = 0;
  while ((mantissa & 0x800000u) == 0) {
    exponent -= 0x800000u;
    mantissa <<= 1;
  }
  return (mantissa & ~0x800000u) | (exponent + 0x38800000u);
}

constexpr HalfToFloatTables MakeHalfToFloatTables() {
  HalfToFloatTables t;
  t.mantissa[0] = 0;
  for (uint32_t i = 1; i < 1024; ++i)
    t.mantissa[i] = SubnormalHalfBits(i);
  for (uint32_t i = 1024; i < 2048; ++i)
    t.mantissa[i] = 0x38000000u + ((i - 1024) << 13);
  for (uint32_t e = 0; e < 64; ++e) {
    const uint32_t sign = e >= 32 ? 0x80000000u : 0;
    const uint32_t field = e & 31;
    t.exponent[e] = sign + (field == 31 ? 0x47800000u : field << 23);
  }
  return t;
}

constexpr HalfToFloatTables kToFloat = MakeHalfToFloatTables();

// Float to half, indexed by the float's sign and exponent (9 bits): with M the
// 24-bit mantissa including the hidden one, the half is
//   base + ((M + rounding) >> shift)
// where rounding = half the dropped range minus one, plus the lowest kept
// bit: ties go to even, and a carry out of the kept mantissa correctly moves
// the result to the next exponent (up to infinity). A shift of 31 drops
// everything: zero (below half the smallest subnormal) or infinity.
struct FloatToHalfEntry {
  uint32_t bias; // half the dropped range minus one
  uint16_t base;
  uint8_t shift;
};

struct FloatToHalfTables {
  std::array<FloatToHalfEntry, 512> entry{};
};

constexpr FloatToHalfTables MakeFloatToHalfTables() {
  FloatToHalfTables t;
  for (uint32_t i = 0; i < 256; ++i) {
    const int e = int(i) - 127;
    uint16_t base;
    uint8_t shift;
    if (i == 0 || e < -25) {
      base = 0;
      shift = 31;
    } else if (e < -14) {
      base = 0; // subnormal half: value / 2^-24 = M × 2^(e + 1)
      shift = uint8_t(-e - 1);
    } else if (e <= 15) {
      base = uint16_t((e + 14) << 10); // the hidden one adds the last 1 << 10
      shift = 13;
    } else {
      base = 0x7C00;
      shift = 31;
    }
    const uint32_t bias = (1u << (shift - 1)) - 1u;
    t.entry[i] = FloatToHalfEntry{bias, base, shift};
    t.entry[i | 256] = FloatToHalfEntry{bias, uint16_t(base | 0x8000u), shift};
  }
  return t;
}

constexpr FloatToHalfTables kToHalf = MakeFloatToHalfTables();

inline uint16_t ToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if ((bits & 0x7FFFFFFFu) > 0x7F800000u) [[unlikely]] {
    // NaN: keep the sign and the top mantissa bits, and stay a (quiet) NaN.
    return static_cast<uint16_t>(((bits >> 16) & 0x8000u) | 0x7E00u | ((bits & 0x7FFFFFu) >> 13));
  }
  const FloatToHalfEntry& e = kToHalf.entry[bits >> 23];
  const uint32_t m = (bits & 0x7FFFFFu) | 0x800000u;
  const uint32_t rounding = e.bias + ((m >> e.shift) & 1u);
  return static_cast<uint16_t>(e.base + ((m + rounding) >> e.shift));
}

inline float ToFloat(uint16_t half) {
  const uint32_t top = half >> 10u;
  const uint32_t normal = (half & 0x7C00u) != 0 ? 1024u : 0u;
  const uint32_t bits = kToFloat.mantissa[normal + (half & 0x3FFu)] + kToFloat.exponent[top];
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

} // namespace

uint16_t FloatToHalf(float value) { return ToHalf(value); }

float HalfToFloat(uint16_t half) { return ToFloat(half); }

uint16_t* FloatToHalfArray(uint16_t* dst, const float* src, size_t count) {
  for (size_t i = 0; i < count; ++i)
    dst[i] = ToHalf(src[i]);
  return dst;
}

float* HalfToFloatArray(float* dst, const uint16_t* src, size_t count) {
  for (size_t i = 0; i < count; ++i)
    dst[i] = ToFloat(src[i]);
  return dst;
}

} // namespace plat::dxx
