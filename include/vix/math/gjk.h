// Convex overlap tests of frustums and boxes by the Gilbert-Johnson-Keerthi
// distance algorithm on the Minkowski difference of the two shapes, with
// Johnson's sub-algorithm solving the closest point of a simplex of up to four
// points through cached sub-determinants.
#pragma once

#include "vix/math/box.h"
#include "vix/math/frustum.h"

#include <cstdint>

namespace vix {

class GJKSimplex {
public:
  void Reset() {
    mBits = 0;
    mMaxNorm = 0.0f;
  }
  // Adds a support point and recomputes the closest point; false when no
  // subset of the simplex is valid.
  bool AddVertex(const TVector3<float>& w);
  bool IsFull() const { return mBits == 15; }
  float GetMaxNorm() const { return mMaxNorm; }
  const TVector3<float>& GetV() const { return mV; }
  uint32_t GetBits() const { return mBits; }

private:
  void ComputeDeterminants(int a);
  bool Valid(uint32_t s, uint32_t all) const;
  bool Closest(int a);
  void ComputeV(uint32_t s);

  TVector3<float> mV;
  float mDet[16][4] = {};
  float mEdgeLen2[4][4] = {};
  TVector3<float> mEdge[4][4];
  float mMaxNorm = 0.0f;
  uint32_t mBits = 0;
  TVector3<float> mY[4];
  float mYLen2[4] = {};
};

// The corner farthest along d: near corner 0, far corner 0, near corner 1, ...;
// the first visited wins ties.
TVector3<float> FrustumSupport(const Frustum& frustum, const TVector3<float>& d);
// The box corner farthest along d, corners 0 to 7; the first wins ties.
TVector3<float> BoxSupport(const AABoxShape& box, const TVector3<float>& d);

bool FrustumIntersectsBox(const Frustum& frustum, const AABoxShape& box);
bool FrustumIntersectsFrustum(const Frustum& a, const Frustum& b);

} // namespace vix
