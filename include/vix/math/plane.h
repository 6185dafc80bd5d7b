// Planes: a normal n and d, with n.p + d = 0 for points p on the plane. The
// signed distance n.p + d is positive in front of the plane.
#pragma once

#include "vix/math/vector.h"

namespace vix {

struct Ray3 {
  TVector3<float> mOrigin;
  TVector3<float> mDirection;

  Ray3() = default;
  Ray3(const TVector3<float>& origin, const TVector3<float>& direction) : mOrigin(origin), mDirection(direction) {}
};

struct LineSegment3 {
  TVector3<float> mStart;
  TVector3<float> mEnd;

  LineSegment3() = default;
  LineSegment3(const TVector3<float>& start, const TVector3<float>& end) : mStart(start), mEnd(end) {}
};

struct Sphere {
  TVector3<float> mCenter;
  float mRadius = 0.0f;

  Sphere() = default;
  Sphere(const TVector3<float>& center, float radius) : mCenter(center), mRadius(radius) {}
};

// The tolerance of a plane's element type: 0.005 for float, 0.005 * 0.0001 for double.
template <typename T> constexpr T PlaneEpsilon();
template <> constexpr float PlaneEpsilon<float>() { return kEpsilonFloat; }
template <> constexpr double PlaneEpsilon<double>() { return double(kEpsilonFloat * 0.0001f); }

template <typename T> class TPlane {
public:
  TVector3<T> n;
  T d = T(0);

  TPlane() = default;
  TPlane(T a, T b, T c, T id) : n(a, b, c), d(id) {}
  TPlane(const TVector3<T>& normal, T id) : n(normal), d(id) {}
  explicit TPlane(const TVector4<T>& v) : n(v.x, v.y, v.z), d(v.w) {}
  TPlane(const TVector3<T>& normal, const TVector3<T>& point) : n(normal), d(-normal.Dot(point)) {}

  TVector3<T>& GetNormal() { return n; }
  const TVector3<T>& GetNormal() const { return n; }
  T& GetD() { return d; }
  const T& GetD() const { return d; }

  void CalcD(const TVector3<T>& point) { d = -n.Dot(point); }
  void CalcFromNormalAndOrigin(const TVector3<T>& normal, const TVector3<T>& origin) {
    n = normal;
    d = -n.Dot(origin);
  }
  // n = normalised (p1 - p0) x (p2 - p0), d through p2.
  void CalcPlane(const TVector3<T>& p0, const TVector3<T>& p1, const TVector3<T>& p2);
  // The plane through a triangle from its two shortest edges; a degenerate
  // triangle (every normal component below epsilon) leaves the plane unchanged.
  void CalcFromTriangle(const TVector3<T>& p0, const TVector3<T>& p1, const TVector3<T>& p2, T epsilon);

  T GetPointDistance(const TVector3<T>& p) const { return n.Dot(p) + d; }
  bool IsPointInFront(const TVector3<T>& p) const { return GetPointDistance(p) >= T(0); }
  bool IsPointBehind(const TVector3<T>& p) const { return GetPointDistance(p) < T(0); }
  bool IsPointOnPlane(const TVector3<T>& p) const { return Abs(GetPointDistance(p)) < PlaneEpsilon<T>(); }
  bool IsEqual(const TPlane& other) const {
    return Abs(n.Dot(other.n) - T(1)) < T(0.01f) && Abs(d - other.d) < T(0.01f);
  }

  // t in units of the direction's length; false (t untouched) when parallel.
  // A negative t still counts as a hit.
  bool Intersect(const Ray3& ray, T& t) const;
  bool Intersect(const Ray3& ray, T& t, TVector3<T>& point) const;
  // t is a distance along the segment; a hit needs 0 <= t < length.
  bool Intersect(const LineSegment3& segment, T& t, TVector3<T>& point) const;

  // The line where the two planes meet: a point on both and the direction
  // n x other.n (not normalised). False for parallel planes.
  bool PlaneIntersect(const TPlane& other, TVector3<T>& point, TVector3<T>& direction) const;
};

// |a - b| < epsilon
inline bool IsNear(double a, double b, double epsilon) { return Abs(a - b) < epsilon; }

// (ax, ay, az) x (bx, by, bz) into three outputs.
void CrossProduct(double ax, double ay, double az, double bx, double by, double bz, double& ox, double& oy,
                  double& oz);

extern template class TPlane<float>;
extern template class TPlane<double>;

} // namespace vix
