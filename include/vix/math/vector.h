// Two-, three- and four-component vectors for geometry and colour.
//
// Vectors are row vectors: a point transforms as (x, y, z, 1) times a matrix
// whose fourth row holds the translation. A 4-vector doubles as an RGBA colour
// and a 3-vector as an RGB colour, components 0 to 1.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/math/scalar.h"

#include <concepts>
#include <cstdint>

namespace vix {

template <typename T> class TMatrix4;
template <typename T> class TVector3;
template <typename T> class TVector4;

// Interpolation parameters are clamped to [0, 1].
template <typename T> inline T ClampUnit(T t) { return t < T(0) ? T(0) : (t > T(1) ? T(1) : t); }

// Turns the pair (a, b) in place: a' = a*c - b*s, b' = a*s + b*c.
template <typename T> inline void RotatePair(T& a, T& b, T angle) {
  T c = Cos(angle), s = Sin(angle);
  T na = a * c - b * s;
  T nb = a * s + b * c;
  a = na;
  b = nb;
}

///////////////////////////////////////////////////////////////////////////////

template <typename T> class TVector2 {
public:
  T x = T(0);
  T y = T(0);

  TVector2() = default;
  TVector2(T ix, T iy) : x(ix), y(iy) {}
  explicit TVector2(const TVector3<T>& v);

  static TVector2 Zero() { return TVector2(); }

  T GetX() const { return x; }
  T GetY() const { return y; }
  void SetX(T v) { x = v; }
  void SetY(T v) { y = v; }
  T* GetArray() { return &x; }
  const T* GetArray() const { return &x; }
  T& operator[](unsigned i) {
    VIX_ASSERT(i<2);
    return (&x)[i];
  }
  const T& operator[](unsigned i) const {
    VIX_ASSERT(i<2);
    return (&x)[i];
  }

  TVector2 operator+(const TVector2& b) const { return TVector2(x + b.x, y + b.y); }
  TVector2 operator-(const TVector2& b) const { return TVector2(x - b.x, y - b.y); }
  TVector2 operator*(const TVector2& b) const { return TVector2(x * b.x, y * b.y); }
  TVector2 operator/(const TVector2& b) const { return TVector2(x / b.x, y / b.y); }
  TVector2 operator*(T s) const { return TVector2(x * s, y * s); }
  TVector2 operator/(T s) const { return TVector2(x / s, y / s); }
  TVector2 operator-() const { return TVector2(-x, -y); }
  TVector2& operator+=(const TVector2& b) { x += b.x; y += b.y; return *this; }
  TVector2& operator-=(const TVector2& b) { x -= b.x; y -= b.y; return *this; }
  TVector2& operator*=(const TVector2& b) { x *= b.x; y *= b.y; return *this; }
  TVector2& operator/=(const TVector2& b) { x /= b.x; y /= b.y; return *this; }
  TVector2& operator*=(T s) { x *= s; y *= s; return *this; }
  TVector2& operator/=(T s) { x /= s; y /= s; return *this; }
  bool operator==(const TVector2& b) const { return x == b.x && y == b.y; }
  bool operator!=(const TVector2& b) const { return !(*this == b); }

  T Dot(const TVector2& b) const { return x * b.x + y * b.y; }
  T PerpDot(const TVector2& b) const { return x * b.y - y * b.x; }
  T MagSquared() const { return x * x + y * y; }
  T Mag() const { return Sqrt(MagSquared()); }

  // Divides by the length, without a guard.
  void Normalize() {
    T inv = T(1) / Mag();
    x *= inv;
    y *= inv;
  }
  // A zero length is replaced by 0.005 first.
  TVector2 Normal() const {
    T len = Mag();
    if (len == T(0))
      len = T(kEpsilonFloat);
    T inv = T(1) / len;
    return TVector2(x * inv, y * inv);
  }

  void Lerp(const TVector2& a, const TVector2& b, T t) {
    t = ClampUnit(t);
    *this = a * (T(1) - t) + b * t;
  }
  void TwoStageLerp(const TVector2& a, const TVector2& b, const TVector2& c, const TVector2& d, T t) {
    TVector2 ab, cd;
    ab.Lerp(a, b, t);
    cd.Lerp(c, d, t);
    Lerp(ab, cd, t);
  }

  // A quarter turn minus the angle: x' = x*s - y*c, y' = x*c + y*s.
  void Rotate(T angle) {
    T c = Cos(angle), s = Sin(angle);
    T nx = x * s - y * c;
    T ny = x * c + y * s;
    x = nx;
    y = ny;
  }
};

///////////////////////////////////////////////////////////////////////////////

template <typename T> class TVector3 {
public:
  T x = T(0);
  T y = T(0);
  T z = T(0);

  TVector3() = default;
  TVector3(T ix, T iy, T iz) : x(ix), y(iy), z(iz) {}
  explicit TVector3(const TVector2<T>& v) : x(v.x), y(v.y), z(T(0)) {}
  explicit TVector3(const TVector4<T>& v);
  // Unpacks a 32-bit RGBA word (double vectors only).
  explicit TVector3(uint32_t rgba)
    requires std::same_as<T, double>
  {
    SetRGBAU32(rgba);
  }

  static TVector3 Zero() { return TVector3(); }
  static TVector3 One() { return TVector3(T(1), T(1), T(1)); }
  static TVector3 UnitX() { return TVector3(T(1), T(0), T(0)); }
  static TVector3 UnitY() { return TVector3(T(0), T(1), T(0)); }
  static TVector3 UnitZ() { return TVector3(T(0), T(0), T(1)); }

  T GetX() const { return x; }
  T GetY() const { return y; }
  T GetZ() const { return z; }
  void SetX(T v) { x = v; }
  void SetY(T v) { y = v; }
  void SetZ(T v) { z = v; }
  void SetXYZ(T ix, T iy, T iz) { x = ix; y = iy; z = iz; }
  void SetRGB(T r, T g, T b) { SetXYZ(r, g, b); }
  TVector2<T> GetXY() const { return TVector2<T>(x, y); }
  T* GetArray() { return &x; }
  const T* GetArray() const { return &x; }
  T& operator[](unsigned i) {
    VIX_ASSERT(i<3);
    return (&x)[i];
  }
  const T& operator[](unsigned i) const {
    VIX_ASSERT(i<3);
    return (&x)[i];
  }

  TVector3 operator+(const TVector3& b) const { return TVector3(x + b.x, y + b.y, z + b.z); }
  TVector3 operator-(const TVector3& b) const { return TVector3(x - b.x, y - b.y, z - b.z); }
  TVector3 operator*(const TVector3& b) const { return TVector3(x * b.x, y * b.y, z * b.z); }
  TVector3 operator/(const TVector3& b) const { return TVector3(x / b.x, y / b.y, z / b.z); }
  TVector3 operator*(T s) const { return TVector3(x * s, y * s, z * s); }
  TVector3 operator/(T s) const { return TVector3(x / s, y / s, z / s); }
  TVector3 operator-() const { return TVector3(-x, -y, -z); }
  TVector3& operator+=(const TVector3& b) { x += b.x; y += b.y; z += b.z; return *this; }
  TVector3& operator-=(const TVector3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  TVector3& operator*=(const TVector3& b) { x *= b.x; y *= b.y; z *= b.z; return *this; }
  TVector3& operator/=(const TVector3& b) { x /= b.x; y /= b.y; z /= b.z; return *this; }
  TVector3& operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
  TVector3& operator/=(T s) { x /= s; y /= s; z /= s; return *this; }
  bool operator==(const TVector3& b) const { return x == b.x && y == b.y && z == b.z; }
  bool operator!=(const TVector3& b) const { return !(*this == b); }

  T Dot(const TVector3& b) const { return x * b.x + y * b.y + z * b.z; }
  TVector3 Cross(const TVector3& b) const {
    return TVector3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  }
  T MagSquared() const { return x * x + y * y + z * z; }
  T Mag() const { return Sqrt(MagSquared()); }

  // Only a vector longer than the tolerance of its element type is scaled.
  void Normalize() {
    T len = Mag();
    if (len > LengthEpsilon<T>()) {
      T inv = T(1) / len;
      x *= inv;
      y *= inv;
      z *= inv;
    }
  }
  TVector3 Normal() const {
    TVector3 v(*this);
    v.Normalize();
    return v;
  }

  void Lerp(const TVector3& a, const TVector3& b, T t) {
    t = ClampUnit(t);
    *this = a * (T(1) - t) + b * t;
  }
  void TwoStageLerp(const TVector3& a, const TVector3& b, const TVector3& c, const TVector3& d, T t) {
    TVector3 ab, cd;
    ab.Lerp(a, b, t);
    cd.Lerp(c, d, t);
    Lerp(ab, cd, t);
  }

  void RotateX(T angle) { RotatePair(y, z, angle); }
  // Turns the other way from the Y rotation of the matrix.
  void RotateY(T angle) { RotatePair(x, z, angle); }
  void RotateZ(T angle) { RotatePair(x, y, angle); }

  // Row vector times the upper-left 3x3 of the matrix.
  TVector3 Transform3x3(const TMatrix4<T>& m) const;
  // The point (x, y, z, 1) times the matrix; w is not divided.
  TVector4<T> Transform(const TMatrix4<T>& m) const;

  // Colour packing: 255 times each component, truncated; alpha byte 0xFF.
  uint32_t GetARGBU32() const;
  uint32_t GetABGRU32() const;
  uint32_t GetRGBAU32() const;
  uint32_t GetBGRAU32() const;
  // Bits 14-10 blue, 9-5 green, 4-0 red.
  uint16_t GetRGBU16() const;
  // Unpacking sets r, g and b; the alpha byte is ignored.
  void SetARGBU32(uint32_t c);
  void SetABGRU32(uint32_t c);
  void SetRGBAU32(uint32_t c);
  void SetBGRAU32(uint32_t c);

  static const TVector3& Black();
  static const TVector3& DarkGrey();
  static const TVector3& MediumGrey();
  static const TVector3& LightGrey();
  static const TVector3& White();
  static const TVector3& Red();
  static const TVector3& Green();
  static const TVector3& Blue();
  static const TVector3& Magenta();
  static const TVector3& Cyan();
  static const TVector3& Yellow();
};

///////////////////////////////////////////////////////////////////////////////

template <typename T> class TVector4 {
public:
  T x = T(0);
  T y = T(0);
  T z = T(0);
  T w = T(1);

  TVector4() = default;
  TVector4(T ix, T iy, T iz, T iw) : x(ix), y(iy), z(iz), w(iw) {}
  TVector4(T ix, T iy, T iz) : x(ix), y(iy), z(iz), w(T(1)) {}
  TVector4(const TVector3<T>& v, T iw) : x(v.x), y(v.y), z(v.z), w(iw) {}
  // Unpacks a 32-bit RGBA word (double vectors only).
  explicit TVector4(uint32_t rgba)
    requires std::same_as<T, double>
  {
    SetRGBAU32(rgba);
  }

  // All four components zero.
  static TVector4 Zero() { return TVector4(T(0), T(0), T(0), T(0)); }

  T GetX() const { return x; }
  T GetY() const { return y; }
  T GetZ() const { return z; }
  T GetW() const { return w; }
  void SetX(T v) { x = v; }
  void SetY(T v) { y = v; }
  void SetZ(T v) { z = v; }
  void SetW(T v) { w = v; }
  void SetXYZ(T ix, T iy, T iz) { x = ix; y = iy; z = iz; }
  void SetRGB(T r, T g, T b) { SetXYZ(r, g, b); }
  TVector3<T> GetXYZ() const { return TVector3<T>(x, y, z); }
  T* GetArray() { return &x; }
  const T* GetArray() const { return &x; }
  T& operator[](unsigned i) {
    VIX_ASSERT(i<4);
    return (&x)[i];
  }
  const T& operator[](unsigned i) const {
    VIX_ASSERT(i<4);
    return (&x)[i];
  }

  // Binary arithmetic works on x, y and z; the result's w is 1.
  TVector4 operator+(const TVector4& b) const { return TVector4(x + b.x, y + b.y, z + b.z); }
  TVector4 operator-(const TVector4& b) const { return TVector4(x - b.x, y - b.y, z - b.z); }
  TVector4 operator*(const TVector4& b) const { return TVector4(x * b.x, y * b.y, z * b.z); }
  TVector4 operator/(const TVector4& b) const { return TVector4(x / b.x, y / b.y, z / b.z); }
  TVector4 operator*(T s) const { return TVector4(x * s, y * s, z * s); }
  TVector4 operator/(T s) const { return TVector4(x / s, y / s, z / s); }
  // Negates all four components.
  TVector4 operator-() const { return TVector4(-x, -y, -z, -w); }
  // Compound forms leave w unchanged.
  TVector4& operator+=(const TVector4& b) { x += b.x; y += b.y; z += b.z; return *this; }
  TVector4& operator-=(const TVector4& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  TVector4& operator*=(const TVector4& b) { x *= b.x; y *= b.y; z *= b.z; return *this; }
  TVector4& operator/=(const TVector4& b) { x /= b.x; y /= b.y; z /= b.z; return *this; }
  TVector4& operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
  TVector4& operator/=(T s) { x /= s; y /= s; z /= s; return *this; }
  bool operator==(const TVector4& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
  bool operator!=(const TVector4& b) const { return !(*this == b); }

  T Dot(const TVector4& b) const { return x * b.x + y * b.y + z * b.z; }
  TVector4 Cross(const TVector4& b) const {
    return TVector4(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  }
  T MagSquared() const { return x * x + y * y + z * z; }
  T Mag() const { return Sqrt(MagSquared()); }

  // x, y and z divided by their length, without a guard; w unchanged.
  void Normalize() {
    T inv = T(1) / Mag();
    x *= inv;
    y *= inv;
    z *= inv;
  }
  // A zero length is replaced by 0.00001; w is copied.
  TVector4 Normal() const {
    T len = Mag();
    if (len == T(0))
      len = T(0.00001);
    T inv = T(1) / len;
    return TVector4(x * inv, y * inv, z * inv, w);
  }

  // Interpolates all four components.
  void Lerp(const TVector4& a, const TVector4& b, T t) {
    t = ClampUnit(t);
    T u = T(1) - t;
    *this = TVector4(a.x * u + b.x * t, a.y * u + b.y * t, a.z * u + b.z * t, a.w * u + b.w * t);
  }
  void TwoStageLerp(const TVector4& a, const TVector4& b, const TVector4& c, const TVector4& d, T t) {
    TVector4 ab, cd;
    ab.Lerp(a, b, t);
    cd.Lerp(c, d, t);
    Lerp(ab, cd, t);
  }

  // w unchanged.
  void RotateX(T angle) { RotatePair(y, z, angle); }
  void RotateY(T angle) { RotatePair(x, z, angle); }
  void RotateZ(T angle) { RotatePair(x, y, angle); }

  // (x, y, z, w) times the matrix.
  TVector4 Transform(const TMatrix4<T>& m) const;

  // x, y and z times 1/w, then w = 1; w = 0 is not guarded.
  void PerspectiveDivide() {
    T inv = T(1) / w;
    x *= inv;
    y *= inv;
    z *= inv;
    w = T(1);
  }

  // Area of a planar triangle by projection onto the plane of the two
  // coordinates that the normal's largest component leaves.
  static T TriangleArea(const TVector4& a, const TVector4& b, const TVector4& c, const TVector4& normal);

  uint32_t GetARGBU32() const;
  uint32_t GetABGRU32() const;
  uint32_t GetRGBAU32() const;
  uint32_t GetBGRAU32() const;
  uint16_t GetRGBU16() const;
  void SetARGBU32(uint32_t c);
  void SetABGRU32(uint32_t c);
  void SetRGBAU32(uint32_t c);
  void SetBGRAU32(uint32_t c);

  // Named colours with alpha 1.
  static const TVector4& Black();
  static const TVector4& DarkGrey();
  static const TVector4& MediumGrey();
  static const TVector4& LightGrey();
  static const TVector4& White();
  static const TVector4& Red();
  static const TVector4& Green();
  static const TVector4& Blue();
  static const TVector4& Magenta();
  static const TVector4& Cyan();
  static const TVector4& Yellow();
};

///////////////////////////////////////////////////////////////////////////////

template <typename T> inline TVector2<T>::TVector2(const TVector3<T>& v) : x(v.x), y(v.y) {}
template <typename T> inline TVector3<T>::TVector3(const TVector4<T>& v) : x(v.x), y(v.y), z(v.z) {}

template <typename T> inline TVector2<T> operator*(T s, const TVector2<T>& v) { return v * s; }
template <typename T> inline TVector3<T> operator*(T s, const TVector3<T>& v) { return v * s; }

// The matrix is complete wherever these are instantiated with one.
template <typename T> inline TVector3<T> TVector3<T>::Transform3x3(const TMatrix4<T>& m) const {
  TVector3 r;
  for (int j = 0; j < 3; j++)
    r[j] = x * m.mElements[0][j] + y * m.mElements[1][j] + z * m.mElements[2][j];
  return r;
}

template <typename T> inline TVector4<T> TVector3<T>::Transform(const TMatrix4<T>& m) const {
  return TVector4<T>(x, y, z, T(1)).Transform(m);
}

template <typename T> inline TVector4<T> TVector4<T>::Transform(const TMatrix4<T>& m) const {
  const auto& e = m.mElements;
  return TVector4(x * e[0][0] + y * e[1][0] + z * e[2][0] + w * e[3][0],
                  x * e[0][1] + y * e[1][1] + z * e[2][1] + w * e[3][1],
                  x * e[0][2] + y * e[1][2] + z * e[2][2] + w * e[3][2],
                  x * e[0][3] + y * e[1][3] + z * e[2][3] + w * e[3][3]);
}

// Divides v by its length rounded to float; stops unless that length is
// greater than 1e-6.
void NormalizeStrict(TVector3<double>& v);

// The point rotated by angle (radians) about the line through the two points.
TVector3<double> RotatePointAroundLine(const TVector3<double>& point, double angle,
                                       const TVector3<double>& linePoint1,
                                       const TVector3<double>& linePoint2);

} // namespace vix
