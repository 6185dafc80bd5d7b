/*
 * Yes/no geometry tests between rays, spheres, boxes, triangles and frustum planes, some of which
 * also return where the hit lies. The frustum tests take the front of a plane as its inner side.
 * RaySphere works only from dot products cached in the ray, so SphereRay3::Prepare has to run
 * first with the same sphere's centre. SweepSegment drives a caller's tester, halving the segment
 * until a contact is pinned down.
 */
#include "vix/math/intersect.h"

namespace vix {

bool FrustumContainsPoint(const Frustum& frustum, const TVector3<float>& point) {
  bool inside = true;
  for (const TPlane<float>& plane : frustum.mPlanes)
    if (!plane.IsPointInFront(point))
      inside = false;
  return inside;
}

bool FrustumContainsSphere(const Frustum& frustum, const Sphere& sphere) {
  // A sphere fails only when it is wholly behind one plane: with radius 2, a centre at distance
  // -1.5 passes and one at -2 fails.
  for (const TPlane<float>& plane : frustum.mPlanes)
    if (!(plane.GetPointDistance(sphere.mCenter) > -sphere.mRadius))
      return false;
  return true;
}

bool FrustumContainsCircleXZ(const Frustum& frustum, const TVector3<float>& circle) {
  // The circle carries its x and z position in x and y and its radius in z; the height is borrowed
  // from the frustum centre.
  return FrustumContainsSphere(frustum, Sphere(TVector3<float>(circle.x, frustum.mCenter.y, circle.y), circle.z));
}

bool RayTriangle(const Ray3& ray, const TVector3<float>& p0, const TVector3<float>& p1, const TVector3<float>& p2,
                 TVector3<float>& hitPoint, float& weight2, float& weight1) {
  const TVector3<float>& origin = ray.mOrigin;
  TVector3<float> n = (p1 - p0).Cross(p2 - p0);
  float t = -(origin - p0).Dot(n) / ray.mDirection.Dot(n);
  // Written before the test on t, so a hit behind the origin still changes hitPoint but leaves the
  // weights alone.
  hitPoint = origin + ray.mDirection * t;
  if (t < 0.0f)
    return false;

  TVector3<float> e0 = p0 - origin, e1 = p1 - origin, e2 = p2 - origin;
  // Each plane holds the ray origin and one edge at p0. Distance to it is 0 along that edge, so
  // dividing by the opposite corner's distance gives a weight that reaches 1 at that corner.
  TPlane<float> planeA(e2.Cross(e0).Normal(), origin);
  TPlane<float> planeB(e0.Cross(e1).Normal(), origin);
  weight1 = planeA.GetPointDistance(hitPoint) / planeA.GetPointDistance(p1);
  weight2 = planeB.GetPointDistance(hitPoint) / planeB.GetPointDistance(p2);
  return weight1 >= 0.0f && weight1 <= 1.0f && weight2 >= 0.0f && weight2 <= 1.0f && weight1 + weight2 <= 1.0f;
}

bool RayIntersectsTriangle(const Ray3& ray, const TVector3<float>& p0, const TVector3<float>& p1,
                           const TVector3<float>& p2) {
  TVector3<float> hit;
  float w1, w2;
  return RayTriangle(ray, p0, p1, p2, hit, w2, w1);
}

void SphereRay3::Prepare(const TVector3<float>& center) {
  TVector3<float> oc = mOrigin - center;
  mA = mDirection.Dot(mDirection);
  mH = mDirection.Dot(oc);
  mC = oc.Dot(oc);
}

bool RaySphere(const SphereRay3& ray, const Sphere& sphere, float& t) {
  float b = 2.0f * ray.mH;
  // The radius enters only here, so one Prepare serves concentric spheres of different sizes.
  float c = ray.mC - sphere.mRadius * sphere.mRadius;
  float disc = b * b - 4.0f * ray.mA * c;
  if (disc < 0.0f)
    return false;
  float s = Sqrt(disc);
  float q = (b >= 0.0f) ? (s - b) * 0.5f : (-b - s) * 0.5f;
  float t0 = q / ray.mA;
  float t1 = c / q;
  if (t0 > t1) {
    float tmp = t0;
    t0 = t1;
    t1 = tmp;
  }
  if (t1 < 0.0f)
    return false;
  // The nearer root wins unless it is behind the origin, which means the ray starts inside. Centre
  // 5 ahead, radius 1, unit direction: roots 4 and 6, t is 4.
  t = (t0 >= 0.0f) ? t0 : t1;
  return true;
}

bool SphereIntersectsBox(const Sphere& sphere, const AABoxShape& box) {
  // Sums the squared gap to the nearest box point; an axis on which the centre is within the box
  // adds nothing.
  float dist2 = 0.0f;
  for (int i = 0; i < 3; i++) {
    float c = sphere.mCenter[i];
    if (c < box.mMin[i]) {
      float d = box.mMin[i] - c;
      dist2 += d * d;
    } else if (c > box.mMax[i]) {
      float d = c - box.mMax[i];
      dist2 += d * d;
    }
  }
  return dist2 <= sphere.mRadius * sphere.mRadius;
}

bool SweepSegment(ISegmentTester& tester, float t0, float t1, const LineSegment3& segment,
                  TVector3<float>& pointA, TVector3<float>& pointB, float& t) {
  t = -1.0f;
  TVector3<float> a, b;
  int code = tester.Test(segment, a, b);
  switch (code) {
  case ISegmentTester::kNoContact:
    pointA = a;
    pointB = b;
    t = 0.0f;
    return false;
  case ISegmentTester::kStartContact:
    pointA = a;
    pointB = b;
    t = 0.0f;
    return true;
  case ISegmentTester::kContact:
    break;
  default:
    return false;
  }

  // Halving stops at a length of about 0.003, so a segment of length 1 is split nine times at most
  // before its interval's midpoint is reported.
  if ((segment.mEnd - segment.mStart).MagSquared() < 0.00001f) {
    t = (t0 + t1) * 0.5f;
    pointA = a;
    pointB = b;
    return true;
  }

  TVector3<float> mid = (segment.mStart + segment.mEnd) * 0.5f;
  float tm = (t0 + t1) * 0.5f;
  // The earlier half goes first so that the first contact along the segment is the one returned.
  if (SweepSegment(tester, t0, tm, LineSegment3(segment.mStart, mid), pointA, pointB, t))
    return true;
  return SweepSegment(tester, tm, t1, LineSegment3(mid, segment.mEnd), pointA, pointB, t);
}

} // namespace vix
