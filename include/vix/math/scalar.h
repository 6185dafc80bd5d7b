// The small set of scalar functions every maths unit shares: sine, cosine and
// square root in float and double, the two length tolerances and the absolute
// values.
#pragma once

#include <cmath>

namespace vix {

// Length tolerance of double-precision tests (2 to the power -52).
constexpr double kEpsilonDouble = 2.220446e-16;
// The engine's general float tolerance.
constexpr float kEpsilonFloat = 0.005f;

inline float Sin(float x) { return std::sin(x); }
inline double Sin(double x) { return std::sin(x); }
inline float Cos(float x) { return std::cos(x); }
inline double Cos(double x) { return std::cos(x); }
inline float Sqrt(float x) { return std::sqrt(x); }
inline double Sqrt(double x) { return std::sqrt(x); }
inline double Abs(double x) { return std::fabs(x); }
inline float Abs(float x) { return x > -x ? x : -x; }

// The length tolerance that belongs to an element type.
template <typename T> constexpr T LengthEpsilon();
template <> constexpr float LengthEpsilon<float>() { return kEpsilonFloat; }
template <> constexpr double LengthEpsilon<double>() { return kEpsilonDouble; }

} // namespace vix
