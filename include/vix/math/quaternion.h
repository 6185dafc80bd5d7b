// Unit quaternions for stored and interpolated rotations, and their 8-byte
// packed form.
#pragma once

#include "vix/math/matrix4.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace vix {

// 8 bytes, little-endian. The first word holds the index of the dropped
// component (bits 0-1), its sign (bit 2: set when zero or positive) and the
// first stored component (bits 3-18); bits 19-31 belong to the owner and are
// never changed by packing or clearing.
struct PackedQuaternion {
  uint32_t miDropped : 2;
  uint32_t miSign : 1;
  int32_t miElem0 : 16;
  uint32_t miUser : 13;
  int16_t miElem1;
  int16_t miElem2;

  PackedQuaternion() : miDropped(0), miSign(0), miElem0(0), miUser(0), miElem1(0), miElem2(0) {}
  // Bits 0-18 of the first word and both 16-bit elements set to zero.
  void Clear() {
    miDropped = 0;
    miSign = 0;
    miElem0 = 0;
    miElem1 = 0;
    miElem2 = 0;
  }
};
static_assert(sizeof(PackedQuaternion) == 8);

template <typename T> class TQuaternion {
public:
  T x = T(0);
  T y = T(0);
  T z = T(0);
  T w = T(1);

  TQuaternion() = default;
  TQuaternion(T ix, T iy, T iz, T iw) : x(ix), y(iy), z(iz), w(iw) {}

  // Axis in x, y, z, angle in radians in w. A row vector times
  // ToMatrix(FromAxisAngle(axis, angle)) turns by angle about axis.
  void FromAxisAngle(const TVector4<T>& axisAngle);
  TVector4<T> ToAxisAngle() const;
  void FromMatrix(const TMatrix4<T>& m);
  TMatrix4<T> ToMatrix() const;
  // The rotation carrying one direction onto the other (opposite directions
  // divide by zero).
  void FromVectors(TVector4<T> u, TVector4<T> v);

  // The Hamilton product this (x) other.
  TQuaternion Multiply(const TQuaternion& q) const;
  TQuaternion Square() const;
  TQuaternion Conjugate() const { return TQuaternion(-x, -y, -z, w); }
  TQuaternion Negate() const { return TQuaternion(-x, -y, -z, -w); }
  T Norm() const { return x * x + y * y + z * z + w * w; }
  // No guard against zero.
  void Normalize();

  TQuaternion& operator+=(const TQuaternion& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
  TQuaternion& operator-=(const TQuaternion& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
  TQuaternion& operator*=(T s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  TQuaternion& operator/=(const TQuaternion& q) { x /= q.x; y /= q.y; z /= q.z; w /= q.w; return *this; }
  bool operator==(const TQuaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  bool operator!=(const TQuaternion& q) const { return !(*this == q); }

  T Dot(const TQuaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

  // Linear blend along the shorter arc; t not clamped, result not normalised.
  static TQuaternion Lerp(const TQuaternion& a, const TQuaternion& b, T t);
  // Spherical interpolation along the shorter arc.
  static TQuaternion Slerp(const TQuaternion& a, const TQuaternion& b, T t);

  // Prints "quat %f %f %f %f\n" through vixprintf.
  void Print() const;

  // Drops the component of largest magnitude; every other one must lie within
  // 1/sqrt(2) (a unit quaternion).
  void Pack(PackedQuaternion& uquat) const;
  void Unpack(const PackedQuaternion& uquat);
};

extern template class TQuaternion<float>;
extern template class TQuaternion<double>;

} // namespace vix
