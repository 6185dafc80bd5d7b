// Conversion between 32-bit floats and 16-bit half floats (1 sign bit,
// 5 exponent bits, 10 mantissa bits). Conversion to half rounds to the nearest
// representable value, ties to even; values beyond the half range become
// infinities, values below its smallest subnormal become signed zeros, and NaN
// stays NaN (quiet, keeping the sign and the top mantissa bits). Conversion to
// float is exact.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::dxx {

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

// Array forms; source and destination must not overlap. Both return dst.
uint16_t* FloatToHalfArray(uint16_t* dst, const float* src, size_t count);
float* HalfToFloatArray(float* dst, const uint16_t* src, size_t count);

} // namespace plat::dxx
