/*
 * Checks the plane, frustum, ray, sphere, box and sweep routines against values worked out by
 * hand. The tests build shapes, call a predicate or an intersection routine, and compare its
 * return value and, for many calls, its output arguments, sometimes after a miss as well. Case
 * tables carry the inputs and expected answers where one routine has several edge cases. Small
 * ISegmentTester classes feed SweepSegment known contact answers, and the final test checks the
 * zeros of default-built objects.
 */
#include "vix/math/intersect.h"
#include "vix/math/plane.h"

#include "math_frustum.h"

#include "math_expect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vix;
using mathtest::ExpectNear3;

namespace {

using V3 = TVector3<float>;
using P = TPlane<float>;

TEST(MathPlane, ConstructionAndDistances) {
  // A plane keeps a normal and D, and a point's distance is normal dot point plus D. This one is y
  // = 2, so y = 5 gives 5 - 2 = 3.
  P y2(0, 1, 0, -2);
  EXPECT_FLOAT_EQ(y2.GetPointDistance(V3(0, 5, 0)), 3);
  // Distance 0 counts as in front and not as behind, so a point lying on the plane falls on one
  // side only.
  EXPECT_TRUE(y2.IsPointInFront(V3(0, 2, 0)));
  EXPECT_FALSE(y2.IsPointBehind(V3(0, 2, 0)));
  EXPECT_TRUE(y2.IsPointBehind(V3(0, 1, 0)));
  // The float tolerance lies between 0.004 and 0.006; the x and z values don't matter because the
  // normal has no part along them.
  EXPECT_TRUE(y2.IsPointOnPlane(V3(7, 2.004f, 1)));
  EXPECT_FALSE(y2.IsPointOnPlane(V3(7, 2.006f, 1)));

  P def;
  EXPECT_EQ(def.GetNormal(), V3(0, 0, 0));
  EXPECT_EQ(def.GetD(), 0);
  // D is minus the dot product of normal and point: -(0*4 + 1*2 + 0*9) = -2.
  P fromPoint(V3(0, 1, 0), V3(4, 2, 9));
  EXPECT_EQ(fromPoint.GetD(), -2);
  P fromVec(TVector4<float>(0, 1, 0, -2));
  EXPECT_TRUE(fromVec.IsEqual(y2));
  P other;
  // D becomes -2.005, and IsEqual still accepts a difference of 0.005. CalcD then moves the plane
  // to D = -2.5, which is too far off.
  other.CalcFromNormalAndOrigin(V3(0, 1, 0), V3(0, 2.005f, 0));
  EXPECT_TRUE(other.IsEqual(y2));
  other.CalcD(V3(0, 2.5f, 0));
  EXPECT_FALSE(other.IsEqual(y2));
  // The same D with the opposite normal is a different plane, so IsEqual has to look at the normal
  // too.
  EXPECT_FALSE(P(0, -1, 0, -2).IsEqual(y2));

  // The double plane uses the tighter tolerance.
  TPlane<double> d(0, 1, 0, -2);
  // An offset of 4e-7 passes and 1e-6 fails, which places the double tolerance between them.
  EXPECT_TRUE(d.IsPointOnPlane(TVector3<double>(0, 2.0000004, 0)));
  EXPECT_FALSE(d.IsPointOnPlane(TVector3<double>(0, 2.000001, 0)));
  EXPECT_TRUE(IsNear(1.0, 1.05, 0.1));
  double ox, oy, oz;
  CrossProduct(1, 0, 0, 0, 1, 0, ox, oy, oz);
  EXPECT_EQ(oz, 1.0);
}

TEST(MathPlane, PlanesThroughPoints) {
  P p;
  // The normal follows (second - first) cross (third - first): (1,0,0) x (0,1,0) = (0,0,1).
  p.CalcPlane(V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0));
  ExpectNear3(p.GetNormal(), V3(0, 0, 1));
  EXPECT_FLOAT_EQ(p.GetD(), 0);

  P t;
  // CalcFromTriangle uses the opposite winding to CalcPlane. The edges (2,0,0) and (0,5,0) cross
  // to +z, yet the normal is -z, and D = -(-1 * 3) = 3.
  t.CalcFromTriangle(V3(0, 0, 3), V3(2, 0, 3), V3(0, 5, 3), 0.0001f);
  ExpectNear3(t.GetNormal(), V3(0, 0, -1));
  EXPECT_FLOAT_EQ(t.GetD(), 3);
  // Each choice of the longest edge gives the same plane.
  const V3 tri[3] = {V3(1, 2, 3), V3(4, -1, 2), V3(0, 6, -1)};
  P ref;
  ref.CalcFromTriangle(tri[0], tri[1], tri[2], 0.0001f);
  // Starting from another corner in cyclic order keeps the winding, so the normal must not change
  // sign.
  for (int rot = 1; rot < 3; rot++) {
    P r;
    r.CalcFromTriangle(tri[rot], tri[(rot + 1) % 3], tri[(rot + 2) % 3], 0.0001f);
    ExpectNear3(r.GetNormal(), ref.GetNormal());
    EXPECT_NEAR(r.GetD(), ref.GetD(), 1e-5);
  }
  for (const V3& v : tri)
    EXPECT_NEAR(ref.GetPointDistance(v), 0, 1e-5);

  // Collinear corners span no area and define no normal. The plane starts with values of its own
  // to show that the failed calculation leaves them untouched.
  P unchanged(1, 2, 3, 4);
  unchanged.CalcFromTriangle(V3(0, 0, 0), V3(1, 1, 1), V3(2, 2, 2), 0.0001f);
  EXPECT_EQ(unchanged.GetNormal(), V3(1, 2, 3));
  EXPECT_EQ(unchanged.GetD(), 4);

  TPlane<double> dp;
  dp.CalcPlane(TVector3<double>(0, 0, 0), TVector3<double>(0, 1, 0), TVector3<double>(0, 0, 1));
  EXPECT_DOUBLE_EQ(dp.GetNormal().x, 1);
}

TEST(MathPlane, RaysAndSegments) {
  P y2(0, 1, 0, -2);
  // The odd starting value of t reveals whether a call wrote to it.
  float t = -7;
  V3 point;
  EXPECT_TRUE(y2.Intersect(Ray3(V3(0, 0, 0), V3(0, 1, 0)), t, point));
  EXPECT_FLOAT_EQ(t, 2);
  EXPECT_EQ(point, V3(0, 2, 0));
  t = -7;
  // The direction's part along the normal is 0.001, small enough for the float plane to treat the
  // ray as parallel and leave t alone.
  EXPECT_FALSE(y2.Intersect(Ray3(V3(0, 0, 0), V3(1, 0.001f, 0)), t));
  EXPECT_EQ(t, -7);
  // Behind the origin still hits.
  EXPECT_TRUE(y2.Intersect(Ray3(V3(0, 5, 0), V3(0, 1, 0)), t));
  // From y = 5 going up, 5 + t = 2 gives t = -3; a ray is handled here as a full line.
  EXPECT_FLOAT_EQ(t, -3);
  // t counts direction lengths.
  EXPECT_TRUE(y2.Intersect(Ray3(V3(0, 0, 0), V3(0, 4, 0)), t));
  EXPECT_FLOAT_EQ(t, 0.5f);

  // A segment that ends exactly on the plane is a miss, while the downward one below that starts
  // on it hits with t = 0. The start is included and the end is not.
  EXPECT_FALSE(y2.Intersect(LineSegment3(V3(0, 0, 0), V3(0, 2, 0)), t, point));
  EXPECT_TRUE(y2.Intersect(LineSegment3(V3(0, 0, 0), V3(0, 3, 0)), t, point));
  // For segments t is a length and not a fraction: the crossing at y = 2 of a segment of length 3
  // gives 2, not 2/3.
  EXPECT_FLOAT_EQ(t, 2);
  EXPECT_FALSE(y2.Intersect(LineSegment3(V3(0, 3, 0), V3(0, 6, 0)), t, point));
  EXPECT_TRUE(y2.Intersect(LineSegment3(V3(0, 2, 0), V3(0, 0, 0)), t, point));
  EXPECT_FLOAT_EQ(t, 0);

  TPlane<double> dy2(0, 1, 0, -2);
  double dt;
  TVector3<double> dpoint;
  // A double plane accepts a float ray and writes its results in double.
  EXPECT_TRUE(dy2.Intersect(Ray3(V3(1, 0, 0), V3(0, 1, 0)), dt, dpoint));
  EXPECT_DOUBLE_EQ(dpoint.y, 2);
  // The double plane has a smaller parallel limit, so the slope of 0.001 that the float plane
  // refuses is a hit here.
  EXPECT_TRUE(dy2.Intersect(Ray3(V3(0, 0, 0), V3(1, 0.001f, 0)), dt));
}

TEST(MathPlane, PlaneIntersectGivesAPointOnBoth) {
  // The third pair has normals that are not perpendicular (dot product 0.8 * 0.6 = 0.48), so the
  // two plane equations can't be solved independently. The last pair meets at the origin.
  struct Case {
    P a, b;
  } cases[] = {
      {P(1, 0, 0, -1), P(0, 1, 0, -2)},
      {P(V3(0, 0, 1), -5), P(V3(1, 0, 0), 3)},
      {P(V3(0.6f, 0.8f, 0), 4), P(V3(0, 0.6f, 0.8f), -2)},
      {P(V3(0, 1, 0), 0), P(V3(0, 0, 1), 0)},
  };
  for (const Case& c : cases) {
    V3 point, dir;
    // Without an intersection the outputs mean nothing, so the test stops here instead of checking
    // them.
    ASSERT_TRUE(c.a.PlaneIntersect(c.b, point, dir));
    EXPECT_NEAR(c.a.GetPointDistance(point), 0, 1e-5);
    EXPECT_NEAR(c.b.GetPointDistance(point), 0, 1e-5);
    // The direction is the plain cross product, not a unit vector: the third pair gives (0.64,
    // -0.48, 0.36), about 0.877 long.
    ExpectNear3(dir, c.a.GetNormal().Cross(c.b.GetNormal()));
    // The line stays on both planes.
    EXPECT_NEAR(c.a.GetPointDistance(point + dir * 3.0f), 0, 1e-4);
    EXPECT_NEAR(c.b.GetPointDistance(point + dir * 3.0f), 0, 1e-4);
  }
  V3 point, dir;
  // The planes y = 2 and y = -5 are parallel, so they share no line.
  EXPECT_FALSE(P(0, 1, 0, -2).PlaneIntersect(P(0, 1, 0, 5), point, dir));
}

TEST(MathIntersect, FrustumContainment) {
  Frustum f = mathtest::AlongZ();
  // The frustum's corners and planes as constructed.
  ExpectNear3(f.mCenter, V3(0, 0, (1 + 100) / 2.0f), 1e-3f);
  for (const V3& c : f.mNearCorners)
    EXPECT_NEAR(c.z, 1, 1e-4);
  // The far corners lie at |x| = 100 for z = 100, so the half width at a given depth equals the
  // depth. The point checks below rely on this.
  for (const V3& c : f.mFarCorners) {
    EXPECT_NEAR(c.z, 100, 1e-2);
    EXPECT_NEAR(std::fabs(c.x), 100, 1e-2);
  }
  // Plane normals point into the frustum: near faces +z with D = -1, far faces -z. Points inside
  // therefore have positive distances to both.
  ExpectNear3(f.mPlanes[Frustum::kNear].GetNormal(), V3(0, 0, 1));
  EXPECT_NEAR(f.mPlanes[Frustum::kNear].GetD(), -1, 1e-4);
  ExpectNear3(f.mPlanes[Frustum::kFar].GetNormal(), V3(0, 0, -1));

  EXPECT_TRUE(FrustumContainsPoint(f, V3(0, 0, 50)));
  EXPECT_TRUE(FrustumContainsPoint(f, V3(9, -9, 10)));
  // At z = 10 the sides are at x = -10 and x = 10, so 9 is inside and 11 is outside.
  EXPECT_FALSE(FrustumContainsPoint(f, V3(11, 0, 10)));
  EXPECT_FALSE(FrustumContainsPoint(f, V3(0, 0, 0.5f)));
  EXPECT_FALSE(FrustumContainsPoint(f, V3(0, 0, 101)));
  EXPECT_FALSE(FrustumContainsPoint(f, V3(0, -20, 10)));

  EXPECT_TRUE(FrustumContainsSphere(f, Sphere(V3(0, 0, 50), 1)));
  // Overlap is enough for a sphere: its centre is 1 beyond the far plane but its radius is 2. At z
  // = 110 it is 10 beyond and misses.
  EXPECT_TRUE(FrustumContainsSphere(f, Sphere(V3(0, 0, 101), 2)));
  EXPECT_FALSE(FrustumContainsSphere(f, Sphere(V3(0, 0, 110), 2)));
  // A centre exactly radius behind the near plane (z = 1) is outside.
  EXPECT_FALSE(FrustumContainsSphere(f, Sphere(V3(0, 0, -1), 2)));
  // The distance to the near plane is -0.9 - 1 = -1.9, just within the radius of 2.
  EXPECT_TRUE(FrustumContainsSphere(f, Sphere(V3(0, 0, -0.9f), 2)));

  // Circles take the frustum centre's height.
  EXPECT_TRUE(FrustumContainsCircleXZ(f, V3(0, 50, 1)));
  EXPECT_FALSE(FrustumContainsCircleXZ(f, V3(0, 200, 1)));
  // The vector holds x, z and radius. At z = 50 the side is at x = 50, so x = 60 is 10 / sqrt(2) =
  // 7.1 outside, within radius 15; x = 80 is 21.2 outside, beyond radius 5.
  EXPECT_TRUE(FrustumContainsCircleXZ(f, V3(60, 50, 15)));
  EXPECT_FALSE(FrustumContainsCircleXZ(f, V3(80, 50, 5)));

  // A frustum looking elsewhere.
  Frustum g = mathtest::MakeFrustum(V3(10, 5, 10), V3(10, 5, 0), 60, 0.5f, 50);
  // This frustum looks from z = 10 towards z = 0, so z = 20 lies behind it. The sphere centred at
  // x = 30 reaches back to the view axis at x = 10.
  EXPECT_TRUE(FrustumContainsPoint(g, V3(10, 5, 0)));
  EXPECT_FALSE(FrustumContainsPoint(g, V3(10, 5, 20)));
  EXPECT_TRUE(FrustumContainsSphere(g, Sphere(V3(30, 5, -5), 20)));
}

TEST(MathIntersect, RayTriangleCountsOnlyPointsInside) {
  const V3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
  // The triangle's legs are the unit x and y axes, so w1 is the hit's x and w2 its y. A hit needs
  // both to be at least 0 and their sum at most 1: 0.6 + 0.5 = 1.1 misses, while 0.5 + 0.5 = 1 on
  // the edge hits. The second ray comes from below, so both faces count.
  struct Case {
    V3 origin, dir;
    bool hit;
    float w1, w2;
  } cases[] = {
      {V3(0.25f, 0.5f, 1), V3(0, 0, -1), true, 0.25f, 0.5f},
      {V3(0.1f, 0.1f, -3), V3(0, 0, 2), true, 0.1f, 0.1f},
      // Outside the triangle but inside the parallelogram of the two edges.
      {V3(0.9f, 0.9f, 1), V3(0, 0, -1), false, 0.9f, 0.9f},
      {V3(0.6f, 0.5f, 1), V3(0, 0, -1), false, 0.6f, 0.5f},
      {V3(-0.1f, 0.5f, 1), V3(0, 0, -1), false, -0.1f, 0.5f},
      {V3(0.5f, 0.5f, 1), V3(0, 0, -1), true, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.origin.x << "," << c.origin.y);
    V3 hit;
    float w1 = 0, w2 = 0;
    // The outputs take w2 before w1. They are checked for misses too, since the weights and the
    // plane point are written before the inside test decides.
    EXPECT_EQ(RayTriangle(Ray3(c.origin, c.dir), p0, p1, p2, hit, w2, w1), c.hit);
    EXPECT_NEAR(w1, c.w1, 1e-5);
    EXPECT_NEAR(w2, c.w2, 1e-5);
    ExpectNear3(hit, V3(c.origin.x, c.origin.y, 0));
    EXPECT_EQ(RayIntersectsTriangle(Ray3(c.origin, c.dir), p0, p1, p2), c.hit);
  }
  // Pointing away: the hit point is still written.
  V3 hit;
  float w1, w2;
  // The ray's line meets the plane at t = -1, so the result is a miss although the point is known.
  EXPECT_FALSE(RayTriangle(Ray3(V3(0.2f, 0.2f, 1), V3(0, 0, 1)), p0, p1, p2, hit, w2, w1));
  ExpectNear3(hit, V3(0.2f, 0.2f, 0));
  // Parallel to the triangle.
  EXPECT_FALSE(RayIntersectsTriangle(Ray3(V3(0.2f, 0.2f, 1), V3(1, 0, 0)), p0, p1, p2));
}

TEST(MathIntersect, RaySphere) {
  // t is the nearest crossing that is not behind the origin: from z = -10 the near side of a
  // sphere of radius 2 is at 10 - 2 = 8.
  struct Case {
    V3 origin, dir, center;
    float radius;
    bool hit;
    float t;
  } cases[] = {
      {V3(0, 0, -10), V3(0, 0, 1), V3(0, 0, 0), 2, true, 8},
      {V3(0, 0, 0), V3(0, 0, 1), V3(0, 0, 0), 2, true, 2},     // inside: the exit
      {V3(0, 0, 10), V3(0, 0, 1), V3(0, 0, 0), 2, false, 0},   // sphere behind
      {V3(0, 5, -10), V3(0, 0, 1), V3(0, 0, 0), 2, false, 0},  // passes by
      {V3(0, 0, -10), V3(0, 0, 2), V3(0, 0, 0), 2, true, 4},   // t in direction lengths
      {V3(3, 0, 10), V3(0, 0, -1), V3(3, 0, 0), 1, true, 9},
  };
  for (const Case& c : cases) {
    SphereRay3 ray(c.origin, c.dir);
    // The ray is prepared with the centre of the sphere it is about to be tested against, before
    // RaySphere runs.
    ray.Prepare(c.center);
    float t = -1;
    EXPECT_EQ(RaySphere(ray, Sphere(c.center, c.radius), t), c.hit);
    // The t values listed for misses are fillers and are not compared.
    if (c.hit) {
      EXPECT_NEAR(t, c.t, 1e-5);
    }
  }
}

TEST(MathIntersect, SphereAgainstBox) {
  AABoxShape box(V3(-1, -2, -3), V3(1, 2, 3));
  // The distance is taken to the box's nearest point, and touching counts. For (2, 3, 0) that
  // point is (1, 2, 0), sqrt(2) = 1.414 away, so 1.4 misses and 1.42 hits; for the corner case it
  // is sqrt(27) = 5.196.
  struct Case {
    V3 center;
    float radius;
    bool hit;
  } cases[] = {
      {V3(0, 0, 0), 0.1f, true},   {V3(3, 0, 0), 2, true},      {V3(3.01f, 0, 0), 2, false},
      {V3(2, 3, 0), 1.4f, false},  {V3(2, 3, 0), 1.42f, true},  {V3(0, 0, -5), 2, true},
      {V3(4, 5, 6), 5.19f, false}, {V3(4, 5, 6), 5.2f, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SphereIntersectsBox(Sphere(c.center, c.radius), box), c.hit) << c.center.x << "," << c.center.y;
}

// A unit sphere at the origin tested against segments as a convex shape.
class SphereTester : public ISegmentTester {
public:
  // Projects the origin onto the segment's line and clamps the result to the segment, which gives
  // the point nearest the sphere's centre. The start is tested before the general contact, so a
  // segment that begins inside is reported as a start contact.
  int Test(const LineSegment3& s, V3& a, V3& b) override {
    calls++;
    V3 d = s.mEnd - s.mStart;
    float len2 = d.MagSquared();
    // A segment of zero length would divide by zero, so its start is used as the nearest point.
    float u = len2 > 0 ? -s.mStart.Dot(d) / len2 : 0;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    V3 closest = s.mStart + d * u;
    a = closest;
    // A nearest point at the centre has no direction to normalise, so the x axis is used.
    b = closest.Mag() > 0 ? closest.Normal() : V3(1, 0, 0);
    if (s.mStart.Mag() <= 1)
      return kStartContact;
    return closest.Mag() <= 1 ? kContact : kNoContact;
  }
  // Counts calls so the test can see that the sweep asks repeatedly instead of once.
  int calls = 0;
};

class BrokenTester : public ISegmentTester {
public:
  // SweepSegment treats the answer 7 as an error: it returns false with t = -1, unlike an ordinary
  // miss, which sets t to 0.
  int Test(const LineSegment3&, V3&, V3&) override { return 7; }
};

TEST(MathIntersect, SweepSegmentFindsTheFirstContact) {
  SphereTester sphere;
  V3 a, b;
  float t = 5;
  // From x = -4 to x = 4: the first contact is at x = -1, 3/8 of the way.
  EXPECT_TRUE(SweepSegment(sphere, 0, 1, LineSegment3(V3(-4, 0, 0), V3(4, 0, 0)), a, b, t));
  // The tolerance is wide because the contact is narrowed down by repeated tests and is not solved
  // exactly.
  EXPECT_NEAR(t, 3.0f / 8.0f, 1e-3);
  EXPECT_NEAR(a.x, -1, 1e-2);
  EXPECT_GT(sphere.calls, 3);

  t = 5;
  // The line y = 2 stays at least 2 from the centre. A miss still overwrites t and leaves the
  // tester's nearest point in a.
  EXPECT_FALSE(SweepSegment(sphere, 0, 1, LineSegment3(V3(-4, 2, 0), V3(4, 2, 0)), a, b, t));
  EXPECT_EQ(t, 0);
  ExpectNear3(a, V3(0, 2, 0));

  // The start is 0.5 from the centre, already inside, so contact is immediate.
  EXPECT_TRUE(SweepSegment(sphere, 0, 1, LineSegment3(V3(0, 0.5f, 0), V3(4, 2, 0)), a, b, t));
  EXPECT_EQ(t, 0);

  BrokenTester broken;
  t = 5;
  EXPECT_FALSE(SweepSegment(broken, 0, 1, LineSegment3(V3(0, 0, 0), V3(1, 0, 0)), a, b, t));
  EXPECT_EQ(t, -1);
}

} // namespace

namespace {

using mathtest::OverGarbage;

TEST(MathIntersect, FreshValuesStartZero) {
  // A member without an initial value would hold whatever the memory contained, so these checks
  // depend on construction writing the zeros.
  OverGarbage<P> plane;
  EXPECT_EQ(plane.value->GetNormal(), V3(0, 0, 0));
  EXPECT_EQ(plane.value->GetD(), 0);
  OverGarbage<Frustum> frustum;
  for (const P& p : frustum.value->mPlanes) {
    EXPECT_EQ(p.GetNormal(), V3(0, 0, 0));
    EXPECT_EQ(p.GetD(), 0);
  }
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(frustum.value->mNearCorners[k], V3(0, 0, 0));
    EXPECT_EQ(frustum.value->mFarCorners[k], V3(0, 0, 0));
  }
  EXPECT_EQ(frustum.value->mCenter, V3(0, 0, 0));
  OverGarbage<AABoxShape> box;
  EXPECT_EQ(box.value->Min(), V3(0, 0, 0));
  EXPECT_EQ(box.value->Max(), V3(0, 0, 0));
  OverGarbage<Sphere> sphere;
  EXPECT_EQ(sphere.value->mRadius, 0);
  OverGarbage<SphereRay3> ray;
  EXPECT_EQ(ray.value->mA, 0);
  EXPECT_EQ(ray.value->mDirection, V3(0, 0, 0));
}

} // namespace
