// Colour packing, named colours and the geometry routines of the vectors.
#include "vix/math/vector.h"

#include "vix/math/matrix4.h"

namespace vix {
namespace {

// 1/255 rounded to float.
constexpr float kByteToUnit = 0.003921568859368563f;

// Truncates 255 times a component toward zero; no clamping, no masking.
template <typename T> inline uint32_t ToByte(T c) { return static_cast<uint32_t>(static_cast<int32_t>(c * T(255))); }
// Truncates like ToByte, but to five bits: 1 gives 31 and 0.5 gives 15. Components must lie in
// 0..1, since a larger result would spill into the next field of Pack555.
template <typename T> inline uint32_t ToFive(T c) { return static_cast<uint32_t>(static_cast<int32_t>(c * T(31))); }
// The factor lies slightly above 1/255, so in double a byte n unpacks to no less than n/255 and
// ToByte's truncation brings back the same n.
template <typename T> inline T FromByte(uint32_t word, int shift) {
  return T((word >> shift) & 0xFF) * T(kByteToUnit);
}

// b3 ends up in bits 31 to 24 and b0 in bits 7 to 0. The parts are joined with OR, so inputs must
// be in 0..1: 2.0 would give 0x1FE and set a bit of the byte above.
template <typename T> inline uint32_t Pack4(T b3, T b2, T b1, T b0) {
  uint32_t r = ToByte(b3);
  r = (r << 8) | ToByte(b2);
  r = (r << 8) | ToByte(b1);
  r = (r << 8) | ToByte(b0);
  return r;
}

// Unpacks the four bytes of a word, most significant first.
template <typename T> inline void Unpack4(uint32_t word, T& b3, T& b2, T& b1, T& b0) {
  b3 = FromByte<T>(word, 24);
  b2 = FromByte<T>(word, 16);
  b1 = FromByte<T>(word, 8);
  b0 = FromByte<T>(word, 0);
}

// r takes bits 0 to 4, g bits 5 to 9 and b bits 10 to 14. Red (1, 0, 0) packs to 0x001F and blue
// to 0x7C00.
template <typename T> inline uint16_t Pack555(T r, T g, T b) {
  uint32_t v = ToFive(b);
  v = (v << 5) | ToFive(g);
  v = (v << 5) | ToFive(r);
  return static_cast<uint16_t>(v);
}

} // namespace

// 3-vectors pack the alpha byte 0xFF and ignore it when unpacking.
template <typename T> uint32_t TVector3<T>::GetARGBU32() const { return Pack4(T(1), x, y, z); }
// The names list components from the highest byte to the lowest: red (1, 0, 0) is 0xFF0000FF here
// and 0xFFFF0000 in the ARGB form.
template <typename T> uint32_t TVector3<T>::GetABGRU32() const { return Pack4(T(1), z, y, x); }
template <typename T> uint32_t TVector3<T>::GetRGBAU32() const { return Pack4(x, y, z, T(1)); }
template <typename T> uint32_t TVector3<T>::GetBGRAU32() const { return Pack4(z, y, x, T(1)); }
template <typename T> uint16_t TVector3<T>::GetRGBU16() const { return Pack555(x, y, z); }
template <typename T> void TVector3<T>::SetARGBU32(uint32_t c) {
  T a;
  Unpack4(c, a, x, y, z);
}
template <typename T> void TVector3<T>::SetABGRU32(uint32_t c) {
  T a;
  Unpack4(c, a, z, y, x);
}
template <typename T> void TVector3<T>::SetRGBAU32(uint32_t c) {
  T a;
  Unpack4(c, x, y, z, a);
}
template <typename T> void TVector3<T>::SetBGRAU32(uint32_t c) {
  T a;
  Unpack4(c, z, y, x, a);
}

template <typename T> uint32_t TVector4<T>::GetARGBU32() const { return Pack4(w, x, y, z); }
template <typename T> uint32_t TVector4<T>::GetABGRU32() const { return Pack4(w, z, y, x); }
template <typename T> uint32_t TVector4<T>::GetRGBAU32() const { return Pack4(x, y, z, w); }
template <typename T> uint32_t TVector4<T>::GetBGRAU32() const { return Pack4(z, y, x, w); }
template <typename T> uint16_t TVector4<T>::GetRGBU16() const { return Pack555(x, y, z); }
// A setter must name the components in the same order as the getter of its layout, or channels
// come back exchanged.
template <typename T> void TVector4<T>::SetARGBU32(uint32_t c) { Unpack4(c, w, x, y, z); }
template <typename T> void TVector4<T>::SetABGRU32(uint32_t c) { Unpack4(c, w, z, y, x); }
template <typename T> void TVector4<T>::SetRGBAU32(uint32_t c) { Unpack4(c, x, y, z, w); }
template <typename T> void TVector4<T>::SetBGRAU32(uint32_t c) { Unpack4(c, z, y, x, w); }

// Named colours: built on first use, kept until exit.
#define VIX_NAMED_COLOUR(NAME, R, G, B)                                                  \
  template <typename T> const TVector3<T>& TVector3<T>::NAME() {                         \
    static const TVector3<T> colour(T(R), T(G), T(B));                                   \
    return colour;                                                                       \
  }                                                                                      \
  template <typename T> const TVector4<T>& TVector4<T>::NAME() {                         \
    static const TVector4<T> colour(T(R), T(G), T(B), T(1));                             \
    return colour;                                                                       \
  }
VIX_NAMED_COLOUR(Black, 0, 0, 0)
VIX_NAMED_COLOUR(DarkGrey, 0.25, 0.25, 0.25)
VIX_NAMED_COLOUR(MediumGrey, 0.5, 0.5, 0.5)
VIX_NAMED_COLOUR(LightGrey, 0.75, 0.75, 0.75)
VIX_NAMED_COLOUR(White, 1, 1, 1)
VIX_NAMED_COLOUR(Red, 1, 0, 0)
VIX_NAMED_COLOUR(Green, 0, 1, 0)
VIX_NAMED_COLOUR(Blue, 0, 0, 1)
VIX_NAMED_COLOUR(Magenta, 1, 0, 1)
VIX_NAMED_COLOUR(Cyan, 0, 1, 1)
VIX_NAMED_COLOUR(Yellow, 1, 1, 0)
#undef VIX_NAMED_COLOUR

template <typename T>
T TVector4<T>::TriangleArea(const TVector4& a, const TVector4& b, const TVector4& c, const TVector4& normal) {
  // The triangle is projected along one axis, its flat area is summed there and then scaled back
  // by the tilt of the normal. For (0,0,0), (1,0,0), (0,1,0) and normal (0,0,1), z is dropped, the
  // sum is 1 and the result is 1 * 1 / (2 * 1) = 0.5.
  const TVector4* v[3] = {&a, &b, &c};
  T ax = normal.x < T(0) ? -normal.x : normal.x;
  T ay = normal.y < T(0) ? -normal.y : normal.y;
  T az = normal.z < T(0) ? -normal.z : normal.z;
  int drop = 2;
  // The dropped axis is one with the largest normal component, which keeps the divisor below as
  // large as possible. Ties fall through to a later axis: (1, 1, 0) drops y.
  if (ax > ay && ax > az)
    drop = 0;
  else if (ay > az)
    drop = 1;

  // The cyclic sum yields twice the signed projected area, hence the factor 2 in the divisors.
  T area = T(0);
  for (int i = 0; i < 3; i++) {
    const TVector4& pi = *v[i];
    const TVector4& pj = *v[(i + 1) % 3];
    const TVector4& pk = *v[(i + 2) % 3];
    switch (drop) {
    case 0: area += pi.y * (pj.z - pk.z); break;
    case 1: area += pi.x * (pj.z - pk.z); break;
    default: area += pi.x * (pj.y - pk.y); break;
    }
  }

  T len = normal.Mag();
  switch (drop) {
  case 0:
    VIX_ASSERT(ax != T(0));
    area *= len / (T(2) * ax);
    break;
  case 1:
    VIX_ASSERT(ay != T(0));
    area *= len / (T(2) * ay);
    break;
  default:
    // A zero normal arrives here, because the other two cases need a component strictly larger
    // than another.
    VIX_ASSERT(az != T(0));
    area *= len / (T(2) * az);
    break;
  }
  // The sign depends on the winding and on the dropped axis, so neither affects the result.
  return area < T(0) ? -area : area;
}

// The member bodies live in this source file, so other files can link only against the types
// instantiated here. These lines must follow the definitions they are to cover.
template class TVector2<float>;
template class TVector2<double>;
template class TVector3<float>;
template class TVector3<double>;
template class TVector4<float>;
template class TVector4<double>;

void NormalizeStrict(TVector3<double>& v) {
  float len = static_cast<float>(v.Mag());
  // The negated comparison also catches a NaN length, which len <= 1e-6f would let through.
  if (!(len > 1e-6f))
    VIX_ASSERT(false);
  v /= static_cast<double>(len);
}

TVector3<double> RotatePointAroundLine(const TVector3<double>& point, double angle,
                                       const TVector3<double>& linePoint1,
                                       const TVector3<double>& linePoint2) {
  // Moves the line through the origin, turns it onto the z axis, rotates there and undoes the
  // steps in reverse order. The angle is in radians, and swapping the two line points reverses the
  // turn. With the line from (0,0,0) to (0,0,1) and a quarter turn, (1,0,0) goes to (0,1,0).
  TVector3<double> p = point - linePoint1;
  TVector3<double> u = linePoint2 - linePoint1;
  NormalizeStrict(u);
  // As u has unit length, d and u.x serve as the cosine and sine of the turn about y.
  double d = std::sqrt(u.y * u.y + u.z * u.z);
  bool offAxis = d > 1e-6;

  // Into the x-z plane about x.
  double y = p.y, z = p.z, x = p.x;
  // A line along x has d near 0; the turn about x is then skipped because it would divide by d,
  // and the turn about y suffices.
  if (offAxis) {
    double ny = y * u.z / d - z * u.y / d;
    double nz = y * u.y / d + z * u.z / d;
    y = ny;
    z = nz;
  }
  // Onto the z axis about y.
  double x1 = d * x - u.x * z;
  double z1 = d * z + u.x * x;
  // By the angle about z.
  double c = std::cos(angle), s = std::sin(angle);
  double x2 = c * x1 - s * y;
  double y2 = s * x1 + c * y;
  // Undo the turn about y.
  double x3 = d * x2 + u.x * z1;
  double z3 = d * z1 - u.x * x2;
  // Undo the turn about x.
  double y4 = y2, z4 = z3;
  // This must depend on the same flag as the first turn. It is that turn's inverse, with the signs
  // of the u.y terms exchanged.
  if (offAxis) {
    y4 = y2 * u.z / d + z3 * u.y / d;
    z4 = z3 * u.z / d - y2 * u.y / d;
  }
  return TVector3<double>(x3, y4, z4) + linePoint1;
}

} // namespace vix
