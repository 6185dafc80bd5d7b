// Closed Catmull-Rom splines through control points, with per-segment cubic
// polynomials for positions and tangents.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

namespace vix {

// c0*u^3 + c1*u^2 + c2*u + c3 (coefficients highest power first).
class CubicPolynomial {
public:
  CubicPolynomial() = default;
  CubicPolynomial(float c0, float c1, float c2, float c3) : mCoefs{c0, c1, c2, c3} {}

  float ValueAt(float u) const { return ((mCoefs[0] * u + mCoefs[1]) * u + mCoefs[2]) * u + mCoefs[3]; }
  CubicPolynomial Derivative() const { return CubicPolynomial(0.0f, 3.0f * mCoefs[0], 2.0f * mCoefs[1], mCoefs[2]); }

  // i counts from 1 (the u^3 coefficient) to 4 (the constant).
  void SetCoefficient(int i, float value) {
    VIX_ASSERT(i >= 1);
    VIX_ASSERT(i <= 4);
    mCoefs[i - 1] = value;
  }
  float GetCoefficient(int i) const {
    VIX_ASSERT(i >= 1);
    VIX_ASSERT(i <= 4);
    return mCoefs[i - 1];
  }

private:
  float mCoefs[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

template <typename T> struct VectorComponents;
template <> struct VectorComponents<TVector2<float>> { static constexpr int N = 2; };
template <> struct VectorComponents<TVector3<float>> { static constexpr int N = 3; };
template <> struct VectorComponents<TVector4<float>> { static constexpr int N = 4; };

template <typename T> inline float GetComponent(const T& v, int idx) {
  constexpr int NumComponents = VectorComponents<T>::N;
  VIX_ASSERT(idx<NumComponents);
  return v.GetArray()[idx];
}
template <typename T> inline void SetComponent(T& v, int idx, float value) {
  constexpr int NumComponents = VectorComponents<T>::N;
  VIX_ASSERT(idx<NumComponents);
  v.GetArray()[idx] = value;
}

// A real index split into its integer part, the next index, the span between
// them and the fraction.
struct SplitIndexResult {
  int miIndex;
  int miNext;
  float mfSpan;
  float mfFraction;
};
inline SplitIndexResult SplitIndex(float x) {
  SplitIndexResult r;
  r.miIndex = static_cast<int>(x);
  r.miNext = r.miIndex + 1;
  r.mfSpan = float(r.miNext) - float(r.miIndex);
  r.mfFraction = (x - float(r.miIndex)) / r.mfSpan;
  return r;
}

// T is TVector2<float>, TVector3<float> or TVector4<float>. The spline is a
// loop: segment i runs from point i to point i + 1, indices wrap around.
template <typename T> class TSpline {
public:
  static constexpr int N = VectorComponents<T>::N;

  // Appends the point and recomputes every segment.
  void AddPoint(const T& point);
  // Forgets the points; the coefficients stay as last computed.
  void Clear() { mPoints.clear(); }
  int NumCVs() const { return static_cast<int>(mPoints.size()); }
  void GetPoint(int index, T& out) const { out = mPoints[static_cast<size_t>(index)]; }
  bool IsClosed() const { return mbClosed; }

  // i wrapped into [0, count); stops when the spline has no points.
  int WrapIndex(int i) const;
  int ComponentIndex(int pt, int c) const { return WrapIndex(pt) * N + c; }
  void ComputeSegment(int pt);
  // Position and tangent (derivative with respect to the segment parameter)
  // at a real index.
  void Interpolate(float index, T& position, T& tangent) const;

private:
  vix::vector<T> mPoints;
  bool mbClosed = true;
  vix::vector<CubicPolynomial> mPositions;
  vix::vector<CubicPolynomial> mTangents;
};

template <typename T> void TSpline<T>::AddPoint(const T& point) {
  mPoints.push_back(point);
  size_t size = mPoints.size() * N;
  mPositions.resize(size);
  mTangents.resize(size);
  for (int pt = 0; pt < NumCVs(); pt++)
    ComputeSegment(pt);
}

template <typename T> int TSpline<T>::WrapIndex(int i) const {
  if (!mbClosed)
    VIX_ASSERT(false);
  int isiz = NumCVs();
  VIX_ASSERT(isiz>0);
  int out = i % isiz;
  if (out < 0)
    out += isiz;
  VIX_ASSERT(out!=-1);
  VIX_ASSERT(out<isiz);
  return out;
}

template <typename T> void TSpline<T>::ComputeSegment(int pt) {
  VIX_ASSERT(pt>=0);
  VIX_ASSERT(pt<NumCVs());
  const T& P0 = mPoints[WrapIndex(pt - 1)];
  const T& P1 = mPoints[WrapIndex(pt)];
  const T& P2 = mPoints[WrapIndex(pt + 1)];
  const T& P3 = mPoints[WrapIndex(pt + 2)];
  for (int c = 0; c < N; c++) {
    float p0 = GetComponent(P0, c), p1 = GetComponent(P1, c), p2 = GetComponent(P2, c), p3 = GetComponent(P3, c);
    CubicPolynomial poly(-p0 + 3.0f * p1 - 3.0f * p2 + p3, 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3, -p0 + p2,
                         2.0f * p1);
    int idx = ComponentIndex(pt, c);
    mPositions[idx] = poly;
    mTangents[idx] = poly.Derivative();
  }
}

template <typename T> void TSpline<T>::Interpolate(float index, T& position, T& tangent) const {
  int indexl = static_cast<int>(index);
  VIX_ASSERT(indexl >= 0);
  float u = (index - float(indexl)) / (float(indexl + 1) - float(indexl));
  int seg = WrapIndex(indexl);
  for (int c = 0; c < N; c++) {
    SetComponent(position, c, 0.5f * mPositions[seg * N + c].ValueAt(u));
    SetComponent(tangent, c, 0.5f * mTangents[seg * N + c].ValueAt(u));
  }
}

} // namespace vix
