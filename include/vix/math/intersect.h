// Point, sphere and circle tests against a view frustum, ray tests against
// triangles and spheres, the sphere-box test and the segment sweep.
#pragma once

#include "vix/math/box.h"
#include "vix/math/frustum.h"
#include "vix/math/plane.h"

namespace vix {

// In front of (distance >= 0) all six planes.
bool FrustumContainsPoint(const Frustum& frustum, const TVector3<float>& point);
// The centre's distance to every plane is greater than -radius.
bool FrustumContainsSphere(const Frustum& frustum, const Sphere& sphere);
// circle = (x, z, radius): the sphere at (x, the frustum centre's y, z).
bool FrustumContainsCircleXZ(const Frustum& frustum, const TVector3<float>& circle);

// Hit point of the ray on the triangle's plane (written in every case) and the
// barycentric weights of p1 (weight1) and p2 (weight2). True when the hit lies
// ahead of the origin and inside the triangle: both weights in [0, 1] and
// their sum at most 1.
bool RayTriangle(const Ray3& ray, const TVector3<float>& p0, const TVector3<float>& p1, const TVector3<float>& p2,
                 TVector3<float>& hitPoint, float& weight2, float& weight1);
bool RayIntersectsTriangle(const Ray3& ray, const TVector3<float>& p0, const TVector3<float>& p1,
                           const TVector3<float>& p2);

// A ray prepared for sphere tests: with the ray o + t*dir against a sphere of
// centre C and radius r, the quadratic a*t^2 + 2h*t + (c - r^2) = 0 holds
// a = dir.dir, h = dir.(o - C) and c = (o - C).(o - C).
struct SphereRay3 : Ray3 {
  float mA = 0.0f;
  float mH = 0.0f;
  float mC = 0.0f;

  SphereRay3() = default;
  SphereRay3(const TVector3<float>& origin, const TVector3<float>& direction) : Ray3(origin, direction) {}
  // Fills a, h and c for a sphere centred at center.
  void Prepare(const TVector3<float>& center);
};

// The first parameter t >= 0 where the ray meets the sphere (from inside, the
// exit); the sphere's centre is not read, it is in the prepared terms.
bool RaySphere(const SphereRay3& ray, const Sphere& sphere, float& t);

// True when the squared distance from the centre to the box is at most r^2.
bool SphereIntersectsBox(const Sphere& sphere, const AABoxShape& box);

// A convex shape that a segment is swept against.
class ISegmentTester {
public:
  enum ECode {
    kContact = 1,        // the segment touches the shape somewhere
    kNoContact = 2,      // no contact; the outputs hold the closest points
    kStartContact = 3,   // contact at the start
  };
  virtual int Test(const LineSegment3& segment, TVector3<float>& pointA, TVector3<float>& pointB) = 0;

protected:
  ~ISegmentTester() = default;
};

// First contact along the segment by bisection; t in [t0, t1], -1 without contact.
bool SweepSegment(ISegmentTester& tester, float t0, float t1, const LineSegment3& segment,
                  TVector3<float>& pointA, TVector3<float>& pointB, float& t);

} // namespace vix
