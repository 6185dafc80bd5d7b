#include "vix/math/gjk.h"

#include "math_frustum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vix;

namespace {

using V3 = TVector3<float>;

TEST(MathGJK, SupportPoints) {
  AABoxShape box(V3(-1, -2, -3), V3(4, 5, 6));
  EXPECT_EQ(BoxSupport(box, V3(1, 1, 1)), V3(4, 5, 6));
  EXPECT_EQ(BoxSupport(box, V3(-1, 1, -1)), V3(-1, 5, -3));
  // Ties keep the first corner visited (corner 0 is Min).
  EXPECT_EQ(BoxSupport(box, V3(0, 0, 0)), V3(-1, -2, -3));
  EXPECT_EQ(BoxSupport(box, V3(0, 1, 0)), V3(-1, 5, -3));

  Frustum f = mathtest::AlongZ();
  V3 far = FrustumSupport(f, V3(0, 0, 1));
  EXPECT_NEAR(far.z, 100, 1e-2);
  EXPECT_EQ(far, f.mFarCorners[0]);
  V3 nearest = FrustumSupport(f, V3(0, 0, -1));
  EXPECT_EQ(nearest, f.mNearCorners[0]);

  // Far from the origin, every dot product is negative: still the largest wins.
  Frustum away = mathtest::MakeFrustum(V3(1000, 1000, 1000), V3(1000, 1000, 1010));
  V3 s = FrustumSupport(away, V3(-1, -1, -1));
  for (int k = 0; k < 4; k++) {
    EXPECT_GE(s.Dot(V3(-1, -1, -1)), away.mNearCorners[k].Dot(V3(-1, -1, -1)));
    EXPECT_GE(s.Dot(V3(-1, -1, -1)), away.mFarCorners[k].Dot(V3(-1, -1, -1)));
  }
  EXPECT_LT(s.Dot(V3(-1, -1, -1)), 0);
}

TEST(MathGJK, SimplexClosestPoint) {
  GJKSimplex simplex;
  simplex.Reset();
  EXPECT_TRUE(simplex.AddVertex(V3(2, 1, -1)));
  EXPECT_EQ(simplex.GetV(), V3(2, 1, -1));
  EXPECT_FLOAT_EQ(simplex.GetMaxNorm(), 6);
  // The closest point of the segment to the origin.
  EXPECT_TRUE(simplex.AddVertex(V3(-2, 1, -1)));
  EXPECT_NEAR(simplex.GetV().x, 0, 1e-6);
  EXPECT_NEAR(simplex.GetV().y, 1, 1e-6);
  EXPECT_NEAR(simplex.GetV().z, -1, 1e-6);
  EXPECT_EQ(simplex.GetBits(), 3u);
  // A triangle whose closest point is inside it.
  EXPECT_TRUE(simplex.AddVertex(V3(0, 1, 2)));
  EXPECT_NEAR(simplex.GetV().y, 1, 1e-5);
  EXPECT_NEAR(simplex.GetV().z, 0, 1e-5);
  EXPECT_EQ(simplex.GetBits(), 7u);
  EXPECT_FALSE(simplex.IsFull());
  // A tetrahedron around the origin fills the simplex.
  EXPECT_TRUE(simplex.AddVertex(V3(0, -3, -1)));
  EXPECT_TRUE(simplex.IsFull());

  // A vertex that makes an earlier one redundant drops it.
  simplex.Reset();
  simplex.AddVertex(V3(5, 5, 0));
  simplex.AddVertex(V3(1, 0, 0));
  EXPECT_EQ(simplex.GetBits(), 2u);
  EXPECT_EQ(simplex.GetV(), V3(1, 0, 0));
}

TEST(MathGJK, FrustumAgainstBox) {
  Frustum f = mathtest::AlongZ();
  struct Case {
    V3 min, max;
    bool hit;
  } cases[] = {
      {V3(-1, -1, 40), V3(1, 1, 42), true},         // inside
      {V3(-1, -1, 105), V3(1, 1, 110), false},      // beyond the far plane
      {V3(-1, -1, -5), V3(1, 1, 0.5f), false},      // in front of the near plane
      {V3(-500, -500, -500), V3(500, 500, 500), true},  // encloses the frustum
      {V3(30, -1, 20), V3(40, 1, 25), false},       // beside the right side
      {V3(15, -1, 20), V3(40, 1, 25), true},        // straddles the side
      {V3(-1, -1, 99), V3(1, 1, 120), true},        // straddles the far plane
      {V3(-200, -1, 50), V3(200, 1, 51), true},     // a slab across the frustum
      {V3(-200, 60, 50), V3(200, 70, 51), false},   // the same slab above it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.min.x << "," << c.min.y << "," << c.min.z);
    EXPECT_EQ(FrustumIntersectsBox(f, AABoxShape(c.min, c.max)), c.hit);
  }
  // A box whose Min is the frustum's first near corner starts from Max.
  EXPECT_TRUE(FrustumIntersectsBox(f, AABoxShape(f.mNearCorners[0], f.mNearCorners[0] + V3(1, 1, 1))));
}

TEST(MathGJK, FrustumAgainstFrustum) {
  Frustum a = mathtest::AlongZ();
  EXPECT_TRUE(FrustumIntersectsFrustum(a, a));
  struct Case {
    V3 eye, target;
    bool hit;
  } cases[] = {
      {V3(0, 0, 50), V3(0, 0, 60), true},          // nested further along
      {V3(0, 0, -10), V3(0, 0, -20), false},       // looking away behind
      {V3(50, 0, 50), V3(-50, 0, 50), true},       // crossing
      {V3(500, 0, 0), V3(500, 0, 10), false},      // side by side far apart
      {V3(0, 0, 300), V3(0, 0, 200), false},       // facing, far plane short of it
      {V3(0, 0, 150), V3(0, 0, 140), true},        // facing, overlapping
      {V3(-1000, 800, 5000), V3(-1000, 800, 5010), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.eye.x << "," << c.eye.y << "," << c.eye.z);
    Frustum b = mathtest::MakeFrustum(c.eye, c.target);
    EXPECT_EQ(FrustumIntersectsFrustum(a, b), c.hit);
    EXPECT_EQ(FrustumIntersectsFrustum(b, a), c.hit);
  }
}

} // namespace

namespace {

// The engine's 15-bit generator.
struct Random15 {
  uint32_t state = 12345;
  int Next() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * float(Next()) / 32767.0f; }
};

// Separating-axis reference for two convex point sets given their face
// normals and edge directions: the largest gap over all axes (positive when
// separated, negative when they overlap).
float SeparationGap(const V3* a, int na, const V3* b, int nb, const std::vector<V3>& axes) {
  float best = -1e30f;
  for (const V3& axis0 : axes) {
    if (axis0.MagSquared() < 1e-8f)
      continue;
    V3 axis = axis0 * (1.0f / axis0.Mag());
    float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
    for (int i = 0; i < na; i++) {
      float d = a[i].Dot(axis);
      amin = std::min(amin, d);
      amax = std::max(amax, d);
    }
    for (int i = 0; i < nb; i++) {
      float d = b[i].Dot(axis);
      bmin = std::min(bmin, d);
      bmax = std::max(bmax, d);
    }
    best = std::max(best, std::max(bmin - amax, amin - bmax));
  }
  return best;
}

TEST(MathGJK, AgreesWithSeparatingAxesOnRandomBoxes) {
  Frustum f = mathtest::MakeFrustum(V3(3, -2, 1), V3(10, 4, 30), 70, 1, 60);
  V3 fc[8];
  for (int k = 0; k < 4; k++) {
    fc[k] = f.mNearCorners[k];
    fc[4 + k] = f.mFarCorners[k];
  }
  std::vector<V3> frustumDirs = {fc[1] - fc[0], fc[3] - fc[0]};
  for (int k = 0; k < 4; k++)
    frustumDirs.push_back(fc[4 + k] - fc[k]);
  std::vector<V3> axes;
  const V3 boxDirs[3] = {V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1)};
  for (const TPlane<float>& p : f.mPlanes)
    axes.push_back(p.GetNormal());
  for (const V3& b : boxDirs) {
    axes.push_back(b);
    for (const V3& e : frustumDirs)
      axes.push_back(b.Cross(e));
  }

  Random15 rnd;
  int hits = 0, misses = 0;
  for (int i = 0; i < 400; i++) {
    V3 c(rnd.Range(-60, 60), rnd.Range(-60, 60), rnd.Range(-20, 80));
    V3 h(rnd.Range(0.5f, 10), rnd.Range(0.5f, 10), rnd.Range(0.5f, 10));
    AABoxShape box(c - h, c + h);
    V3 bc[8];
    for (int k = 0; k < 8; k++)
      bc[k] = box.Corner(k);
    float gap = SeparationGap(fc, 8, bc, 8, axes);
    // The enclosure test is relative: a squared distance below 0.00004 times
    // the largest squared length of the simplex points counts as touching, so
    // near-touching shapes may answer either way.
    float reach = 0;
    for (const V3& p : fc)
      for (const V3& q : bc)
        reach = std::max(reach, (p - q).Mag());
    if (std::fabs(gap) < 0.05f + std::sqrt(0.00004f) * reach)
      continue;
    bool expected = gap < 0;
    EXPECT_EQ(FrustumIntersectsBox(f, box), expected) << "box " << i << " gap " << gap;
    (expected ? hits : misses)++;
  }
  EXPECT_GT(hits, 40);
  EXPECT_GT(misses, 40);
}

} // namespace
