/*
 * Scalar helpers without state: limits, logarithms and powers, conversions between pitch or level
 * units and ratios, and polar coordinates. The logarithms and powers are computed in double and
 * narrowed at the end, and the logarithmic ones need positive input.
 */
#include "vix/math/functions.h"

#include <cmath>

namespace vix {

// The lower bound is tested first. A NaN fails both comparisons and comes back unchanged.
float Clamp(float v, float lo, float hi) {
  if (lo > v)
    return lo;
  if (v > hi)
    return hi;
  return v;
}

float Min(float a, float b) { return b > a ? a : b; }
float Max(float a, float b) { return a > b ? a : b; }

float LogBase(float base, float x) { return float(std::log(double(x)) / std::log(double(base))); }
float Pow(float base, float power) { return float(std::pow(double(base), double(power))); }
float Log(float x) { return float(std::log(double(x))); }
float Atan(float x) { return float(std::atan(double(x))); }

// Compares the truncated value with its neighbour away from zero and keeps the truncated one on a
// tie: 2.6 gives 3, but 2.5 gives 2 and -2.5 gives -2.
int RoundToNearest(float x) {
  int a = static_cast<int>(x);
  int b = x >= 0.0f ? a + 1 : a - 1;
  return std::fabs(float(a) - x) > std::fabs(float(b) - x) ? b : a;
}

float LinearIdentity(float x) { return x; }

// 1200 cents make an octave, so 1200 gives 2 and -1200 gives 0.5.
float CentsToRatio(float cents) { return float(std::pow(2.0, double(cents) / 1200.0)); }
float RatioToCents(float ratio) { return float(1200.0 * std::log(double(ratio)) / std::log(2.0)); }
float DecibelsToGain(float db) { return float(std::pow(10.0, double(db) / 20.0)); }
float GainToDecibels(float gain) { return float(20.0 * std::log(double(gain)) / std::log(10.0)); }
// A centibel is a tenth of a decibel, hence 200 in place of 20.
float CentibelsToGain(float cb) { return float(std::pow(10.0, double(cb) / 200.0)); }
float GainToCentibels(float gain) { return float(200.0 * std::log(double(gain)) / std::log(10.0)); }

float NoteToFrequency(float note) {
  // Each note is 100 cents above the last: note 69 gives 8.175799 * 2^5.75, about 440.
  return float(double(8.175799f) * std::pow(2.0, double(note * 100.0f) / 1200.0));
}

float FrequencyToNote(float hz) {
  return float((1200.0 * std::log(double(hz) / double(16.351599f)) / std::log(2.0)) / 100.0);
}

float PolarToX(float angle, float r) { return std::cos(angle) * r; }
float PolarToY(float angle, float r) { return std::sin(angle) * r; }
float PolarRadius(float x, float y) { return std::sqrt(y * y + x * x); }

float CalcPolarAngle(float x, float y) {
  const float kPi = 3.1415927f;
  if (x == 0.0f) {
    if (y == 0.0f)
      return 0.0f;
    return y > 0.0f ? 1.5707964f : 4.712389f;
  }
  if (y == 0.0f)
    return x < 0.0f ? kPi : 0.0f;
  if (x > 0.0f && y > 0.0f)
    return std::atan(y / x);
  // atan covers only the right half plane, so half a turn is added: (-1, 1) gives -0.785 + 3.142 =
  // 2.356.
  if (x < 0.0f)
    return std::atan(y / x) + kPi;
  if (x > 0.0f && y < 0.0f)
    return std::atan(y / x);
  return 0.0f;
}

} // namespace vix
