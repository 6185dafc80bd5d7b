/*
 * Tests whether two convex shapes overlap, using the GJK algorithm on their Minkowski difference.
 * Each round of Overlap adds the difference's support point against the current vector to a
 * simplex of at most four vertices, whose point nearest the origin becomes the next vector. The
 * run ends with a separating direction, stalled progress or an enclosed origin. Each entry point
 * keeps a static simplex that is reset per run, so calls to the same one must not run
 * concurrently.
 */
#include "vix/math/gjk.h"

#include <cfloat>

namespace vix {
namespace {

constexpr float kProgressTolerance = 0.00001f;
constexpr float kEnclosedTolerance = 0.00004f;
constexpr float kStartTolerance = 0.00001f;

inline bool Has(uint32_t set, int slot) { return (set & (1u << slot)) != 0; }

} // namespace

bool GJKSimplex::AddVertex(const TVector3<float>& w) {
  // Takes the lowest free slot, so at least one of the four must be free. mBits still holds the
  // old set until Closest picks the new one.
  int a = 0;
  while (Has(mBits, a))
    a++;
  mY[a] = w;
  mYLen2[a] = w.MagSquared();
  for (int i = 0; i < 4; i++) {
    if (!Has(mBits, i))
      continue;
    mEdge[i][a] = mY[i] - w;
    mEdge[a][i] = w - mY[i];
    mEdgeLen2[i][a] = mEdgeLen2[a][i] = mEdge[i][a].MagSquared();
  }
  ComputeDeterminants(a);
  return Closest(a);
}

// Fills mDet for the subsets that contain the new vertex; those without it keep their values from
// earlier rounds. mDet[s][i] is the unscaled weight of vertex i in the point nearest the origin on
// the plane, line or point spanned by s.
void GJKSimplex::ComputeDeterminants(int a) {
  const uint32_t mask = 1u << a;
  mDet[mask][a] = 1.0f;
  for (int d = 0; d < 4; d++) {
    if (!Has(mBits, d))
      continue;
    const uint32_t s2 = mask | (1u << d);
    // For mY[a] = (2, 0, 0) and mY[d] = (-1, 0, 0) the weights are 6 for d and 3 for a, and (6 *
    // -1 + 3 * 2) / 9 puts the nearest point on the origin.
    mDet[s2][d] = mEdge[a][d].Dot(mY[a]);
    mDet[s2][a] = mEdge[d][a].Dot(mY[d]);
    for (int l = 0; l < d; l++) {
      if (!Has(mBits, l))
        continue;
      const uint32_t s3 = s2 | (1u << l);
      const uint32_t al = mask | (1u << l);
      const uint32_t dl = (1u << d) | (1u << l);
      // Either choice of k gives the same weight in exact arithmetic; the shorter edge loses less
      // to rounding.
      int k = (mEdgeLen2[a][l] > mEdgeLen2[d][l]) ? d : a;
      mDet[s3][l] = mDet[s2][d] * mEdge[k][l].Dot(mY[d]) + mDet[s2][a] * mEdge[k][l].Dot(mY[a]);
      k = (mEdgeLen2[a][d] > mEdgeLen2[l][d]) ? l : a;
      mDet[s3][d] = mDet[al][l] * mEdge[k][d].Dot(mY[l]) + mDet[al][a] * mEdge[k][d].Dot(mY[a]);
      k = (mEdgeLen2[l][a] > mEdgeLen2[d][a]) ? d : l;
      mDet[s3][a] = mDet[dl][l] * mEdge[k][a].Dot(mY[l]) + mDet[dl][d] * mEdge[k][a].Dot(mY[d]);
    }
  }
  if ((mBits | mask) == 15) {
    for (int i = 0; i < 4; i++) {
      // The shortest edge into i; among equal lengths the higher slot.
      int k = -1;
      for (int j = 0; j < 4; j++)
        if (j != i && (k < 0 || mEdgeLen2[j][i] <= mEdgeLen2[k][i]))
          k = j;
      const uint32_t rest = 15u & ~(1u << i);
      float sum = 0.0f;
      for (int j = 0; j < 4; j++)
        if (j != i)
          sum += mDet[rest][j] * mEdge[k][i].Dot(mY[j]);
      mDet[15][i] = sum;
    }
  }
}

// A subset holds the nearest point when its own weights are positive and no other vertex of the
// full set would get a positive weight if added. The negated comparison also rejects NaN.
bool GJKSimplex::Valid(uint32_t s, uint32_t all) const {
  for (int i = 0; i < 4; i++) {
    if (!Has(all, i))
      continue;
    if (Has(s, i)) {
      if (!(mDet[s][i] > 0.0f))
        return false;
    } else if (mDet[s | (1u << i)][i] > 0.0f) {
      return false;
    }
  }
  return true;
}

void GJKSimplex::ComputeV(uint32_t s) {
  float sum = 0.0f;
  TVector3<float> v;
  mMaxNorm = 0.0f;
  for (int i = 0; i < 4; i++) {
    if (!Has(s, i))
      continue;
    sum += mDet[s][i];
    v += mY[i] * mDet[s][i];
    if (mYLen2[i] > mMaxNorm)
      mMaxNorm = mYLen2[i];
  }
  // Valid has required positive weights, so the sum is above zero and the division turns them into
  // fractions of 1.
  mV = v * (1.0f / sum);
}

bool GJKSimplex::Closest(int a) {
  const uint32_t mask = 1u << a;
  const uint32_t old = mBits;
  const uint32_t all = old | mask;
  // Counts down through the bit patterns and skips those that are not subsets: old 5 tries 5, 4
  // and 1. The new vertex is part of each candidate.
  for (uint32_t s = old; s >= 1; s--) {
    if ((s & all) != s)
      continue;
    if (Valid(s | mask, all)) {
      mBits = s | mask;
      ComputeV(mBits);
      return true;
    }
  }
  if (Valid(mask, all)) {
    mBits = mask;
    mV = mY[a];
    mMaxNorm = mYLen2[a];
    return true;
  }
  // mBits and mV stay as they were, so Overlap sees no drop in the distance and stops.
  return false;
}

// Returns the corner furthest along d, which need not have unit length. On a tie the corner found
// first stays.
TVector3<float> FrustumSupport(const Frustum& frustum, const TVector3<float>& d) {
  TVector3<float> best = frustum.mNearCorners[0];
  float bestDot = best.Dot(d);
  for (int k = 0; k < 4; k++) {
    const TVector3<float>* pair[2] = {&frustum.mNearCorners[k], &frustum.mFarCorners[k]};
    for (const TVector3<float>* p : pair) {
      float dot = p->Dot(d);
      if (dot > bestDot) {
        bestDot = dot;
        best = *p;
      }
    }
  }
  return best;
}

TVector3<float> BoxSupport(const AABoxShape& box, const TVector3<float>& d) {
  TVector3<float> best = box.Corner(0);
  float bestDot = best.Dot(d);
  for (int i = 1; i < 8; i++) {
    TVector3<float> c = box.Corner(i);
    float dot = c.Dot(d);
    if (dot > bestDot) {
      bestDot = dot;
      best = c;
    }
  }
  return best;
}

namespace {

// The GJK loop over the Minkowski difference A - B from a first direction.
template <typename SupportA, typename SupportB>
bool Overlap(GJKSimplex& simplex, TVector3<float> v, SupportA supportA, SupportB supportB) {
  simplex.Reset();
  float dist = FLT_MAX;
  for (;;) {
    // The furthest point of A - B along -v is A's furthest point along -v minus B's furthest along
    // v.
    TVector3<float> w = supportA(-v) - supportB(v);
    // w is the extreme point towards the origin, so a positive product puts the whole difference
    // on one side of it and the shapes apart.
    if (v.Dot(w) > 0.0f)
      return false;
    simplex.AddVertex(w);
    v = simplex.GetV();
    float h = v.MagSquared();
    // Stops when the squared distance falls by no more than a small share of itself, which also
    // ends a round that gained nothing. The first round passes because dist starts at FLT_MAX.
    if (dist - h <= dist * kProgressTolerance)
      return false;
    // Four vertices in use enclose the origin. The other test accepts a distance that is tiny
    // against the largest vertex, so the limit scales with the size of the shapes.
    if (simplex.IsFull() || h < simplex.GetMaxNorm() * kEnclosedTolerance)
      return true;
    dist = h;
  }
}

} // namespace

bool FrustumIntersectsBox(const Frustum& frustum, const AABoxShape& box) {
  static GJKSimplex simplex;
  TVector3<float> v = frustum.mNearCorners[0] - box.mMin;
  // A start vector near zero gives no usable direction, so the opposite box corner is tried
  // instead.
  if (v.MagSquared() < kStartTolerance)
    v = frustum.mNearCorners[0] - box.mMax;
  return Overlap(
      simplex, v, [&](const TVector3<float>& d) { return FrustumSupport(frustum, d); },
      [&](const TVector3<float>& d) { return BoxSupport(box, d); });
}

bool FrustumIntersectsFrustum(const Frustum& a, const Frustum& b) {
  static GJKSimplex simplex;
  TVector3<float> v = a.mNearCorners[0] - b.mNearCorners[0];
  if (v.MagSquared() < kStartTolerance)
    v = a.mNearCorners[0] - b.mNearCorners[1];
  return Overlap(
      simplex, v, [&](const TVector3<float>& d) { return FrustumSupport(a, d); },
      [&](const TVector3<float>& d) { return FrustumSupport(b, d); });
}

} // namespace vix
