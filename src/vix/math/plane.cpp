/*
 * Builds planes in the form n.p + d = 0 and intersects them with rays, segments and other planes.
 * The ray test does the arithmetic; the version returning a point calls it, and the segment test
 * calls that with a unit-length ray and then limits the distance.
 */
#include "vix/math/plane.h"

namespace vix {
namespace {

template <typename T> inline TVector3<T> Widen(const TVector3<float>& v) { return TVector3<T>(T(v.x), T(v.y), T(v.z)); }

} // namespace

template <typename T> void TPlane<T>::CalcPlane(const TVector3<T>& p0, const TVector3<T>& p1, const TVector3<T>& p2) {
  n = (p1 - p0).Cross(p2 - p0);
  n.Normalize();
  d = -n.Dot(p2);
}

template <typename T>
void TPlane<T>::CalcFromTriangle(const TVector3<T>& p0, const TVector3<T>& p1, const TVector3<T>& p2, T epsilon) {
  // The two shorter edges are used, meeting at the corner opposite the longest. For the same
  // corner order the normal points opposite to CalcPlane's.
  T e01 = (p1 - p0).Mag();
  T e12 = (p2 - p1).Mag();
  T e20 = (p0 - p2).Mag();
  TVector3<T> a, b;
  if (e01 >= e12 && e01 >= e20) {
    a = p0 - p2;
    b = p1 - p2;
  } else if (e12 >= e01 && e12 >= e20) {
    a = p1 - p0;
    b = p2 - p0;
  } else {
    a = p2 - p1;
    b = p0 - p1;
  }
  TVector3<T> normal = b.Cross(a);
  // A sliver or collapsed triangle leaves the plane as it was. The cross product is not normalised
  // yet, so epsilon scales with area.
  if (Abs(normal.x) < epsilon && Abs(normal.y) < epsilon && Abs(normal.z) < epsilon)
    return;
  normal.Normalize();
  n = normal;
  d = -n.Dot(p0);
}

template <typename T> bool TPlane<T>::Intersect(const Ray3& ray, T& t) const {
  TVector3<T> origin = Widen<T>(ray.mOrigin);
  TVector3<T> dir = Widen<T>(ray.mDirection);
  T denom = n.Dot(dir);
  if (Abs(denom) < PlaneEpsilon<T>())
    return false;
  // Negative t is allowed and means the plane lies behind the ray's origin.
  t = -(n.Dot(origin) + d) / denom;
  return true;
}

template <typename T> bool TPlane<T>::Intersect(const Ray3& ray, T& t, TVector3<T>& point) const {
  if (!Intersect(ray, t))
    return false;
  point = Widen<T>(ray.mOrigin) + Widen<T>(ray.mDirection) * t;
  return true;
}

template <typename T> bool TPlane<T>::Intersect(const LineSegment3& segment, T& t, TVector3<T>& point) const {
  TVector3<float> delta = segment.mEnd - segment.mStart;
  float len = delta.Mag();
  Ray3 ray(segment.mStart, delta * (1.0f / len));
  if (!Intersect(ray, t, point))
    return false;
  // Here t is a distance, not a fraction: halfway along a length of 4 it is 2. The end point is
  // excluded, so joined segments do not both claim it.
  return t >= T(0) && t < T(len);
}

template <typename T>
bool TPlane<T>::PlaneIntersect(const TPlane& other, TVector3<T>& point, TVector3<T>& direction) const {
  direction = n.Cross(other.n);
  T len2 = direction.MagSquared();
  if (!(len2 > T(0)))
    return false;
  // Planes x = 1 and y = 2 have d of -1 and -2; direction is (0, 0, 1) and the point comes out as
  // (1, 2, 0).
  point = (n * other.d - other.n * d).Cross(direction) / len2;
  return true;
}

void CrossProduct(double ax, double ay, double az, double bx, double by, double bz, double& ox, double& oy,
                  double& oz) {
  // Inputs are passed by value, so the outputs may be the same variables.
  ox = ay * bz - az * by;
  oy = az * bx - ax * bz;
  oz = ax * by - ay * bx;
}

template class TPlane<float>;
template class TPlane<double>;

} // namespace vix
