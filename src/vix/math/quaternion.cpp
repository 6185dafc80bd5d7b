/*
 * Converts quaternions to and from axis-angle, matrix, vector-pair and packed forms, and
 * multiplies and blends them. The half angle is negated when building from axis-angle, which makes
 * ToMatrix agree with the row-vector rotations of TMatrix4. ToMatrix accepts any length, while
 * Slerp, Pack and ToAxisAngle expect unit quaternions.
 */
#include "vix/math/quaternion.h"

#include "vix/kernel/debug.h"

namespace vix {

template <typename T> void TQuaternion<T>::FromAxisAngle(const TVector4<T>& axisAngle) {
  float len = static_cast<float>(axisAngle.Mag());
  if (len < kEpsilonFloat) {
    *this = TQuaternion();
    return;
  }
  // Negated because ToMatrix puts -w * z in cell [0][1]: 90 degrees about z gives z = -0.707 and w
  // = 0.707, so that cell is 1, as in SetRotateZ.
  float half = static_cast<float>(axisAngle.w * T(-0.5f));
  T s = T(Sin(half) / len);
  x = axisAngle.x * s;
  y = axisAngle.y * s;
  z = axisAngle.z * s;
  w = T(Cos(half));
}

template <typename T> TVector4<T> TQuaternion<T>::ToAxisAngle() const {
  float a = static_cast<float>(std::acos(w));
  T s = T(Sin(a));
  // With no rotation the sine is zero and there is no axis to recover, so the components pass
  // through unscaled.
  T k = (s != T(0)) ? T(1) / s : T(1);
  return TVector4<T>(x * k, y * k, z * k, -(T(a) * T(1.9999665f)));
}

template <typename T> TMatrix4<T> TQuaternion<T>::ToMatrix() const {
  TMatrix4<T> m;
  T n = x * x + y * y + z * z + w * w;
  // Dividing by the squared length gives a pure rotation from an unnormalised quaternion; near
  // zero length the factor 1 yields almost the identity.
  T f = (Abs(n) < T(0.0001f)) ? T(1) : T(2) / n;
  auto& e = m.mElements;
  e[0][0] = T(1) - f * (z * z + y * y);
  e[0][1] = f * (x * y - w * z);
  e[0][2] = f * (x * z + w * y);
  e[1][0] = f * (x * y + w * z);
  e[1][1] = T(1) - f * (z * z + x * x);
  e[1][2] = f * (y * z - w * x);
  e[2][0] = f * (x * z - w * y);
  e[2][1] = f * (y * z + w * x);
  e[2][2] = T(1) - f * (y * y + x * x);
  return m;
}

template <typename T> void TQuaternion<T>::FromMatrix(const TMatrix4<T>& mat) {
  const auto& m = mat.mElements;
  T trace = (m[1][1] + m[0][0]) + m[2][2];
  if (trace > T(0)) {
    // For a rotation matrix this root is 2w. The identity has trace 3, giving s = 2 and w = 1.
    T s = Sqrt(trace + T(1));
    w = s / T(2);
    T r = T(0.5f) / s;
    x = (m[2][1] - m[1][2]) * r;
    y = (m[0][2] - m[2][0]) * r;
    z = (m[1][0] - m[0][1]) * r;
    return;
  }
  // When w is small, dividing by it would lose precision, so the largest diagonal cell picks the
  // component to solve first. Half a turn about x has diagonal (1, -1, -1): i is 0, s is 2 and x
  // is 1.
  int i = 0;
  if (m[0][0] < m[1][1])
    i = 1;
  if (m[i][i] < m[2][2])
    i = 2;
  int j = (i + 1) % 3;
  int k = (j + 1) % 3;
  T s = Sqrt(m[i][i] - (m[j][j] + m[k][k]) + T(1));
  if (Abs(s) < T(0.0001f)) {
    *this = TQuaternion();
    return;
  }
  T q[3];
  q[i] = s / T(2);
  T r = T(0.5f) / s;
  w = (m[k][j] - m[j][k]) * r;
  q[j] = (m[i][j] + m[j][i]) * r;
  q[k] = (m[i][k] + m[k][i]) * r;
  x = q[0];
  y = q[1];
  z = q[2];
}

template <typename T> void TQuaternion<T>::FromVectors(TVector4<T> u, TVector4<T> v) {
  u.Normalize();
  v.Normalize();
  TVector4<T> c = v.Cross(u);
  T d = v.Dot(u);
  // This is twice the cosine of half the angle between the vectors: 2 when they agree, 1.414 at a
  // right angle. They must not be opposite, as s would be zero and no single axis exists.
  T s = Sqrt((d + T(1)) * T(2));
  x = c.x / s;
  y = c.y / s;
  z = c.z / s;
  w = s / T(2);
}

// The order matters: ToMatrix of the result equals this one's matrix times q's, so for row vectors
// this rotation acts first.
template <typename T> TQuaternion<T> TQuaternion<T>::Multiply(const TQuaternion& q) const {
  return TQuaternion(w * q.x + x * q.w + y * q.z - z * q.y,  //
                     w * q.y - x * q.z + y * q.w + z * q.x,  //
                     w * q.z + x * q.y - y * q.x + z * q.w,  //
                     w * q.w - (x * q.x + y * q.y + z * q.z));
}

template <typename T> TQuaternion<T> TQuaternion<T>::Square() const {
  T tw = T(2) * w;
  return TQuaternion(tw * x, tw * y, tw * z, w * w - (x * x + y * y + z * z));
}

template <typename T> void TQuaternion<T>::Normalize() {
  T inv = T(1) / Sqrt(Norm());
  x *= inv;
  y *= inv;
  z *= inv;
  w *= inv;
}

template <typename T> TQuaternion<T> TQuaternion<T>::Lerp(const TQuaternion& a, const TQuaternion& b, T t) {
  T c = a.Dot(b);
  // q and -q are the same rotation, so b is negated when it lies on the far side. Between w = 1
  // and w = -1, halfway gives 1 rather than 0. The result is not normalised.
  T tb = c < T(0) ? -t : t;
  T ta = T(1) - t;
  return TQuaternion(ta * a.x + tb * b.x, ta * a.y + tb * b.y, ta * a.z + tb * b.z, ta * a.w + tb * b.w);
}

template <typename T> TQuaternion<T> TQuaternion<T>::Slerp(const TQuaternion& a, const TQuaternion& b, T t) {
  if (a == b)
    return a;
  T c = a.Dot(b);
  T ac = Abs(c);
  T k0, k1;
  // Close to parallel, the sine below would approach zero, so plain linear weights are used. This
  // also keeps acos from seeing values just above 1.
  if (T(1) - ac < T(kEpsilonFloat)) {
    k0 = T(1) - t;
    k1 = t;
  } else {
    T omega = T(static_cast<float>(std::acos(ac)));
    T so = Sin(omega);
    k0 = Sin((T(1) - t) * omega) / so;
    k1 = Sin(t * omega) / so;
  }
  if (c < T(0))
    k1 = -k1;
  return TQuaternion(k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w);
}

template <typename T> void TQuaternion<T>::Print() const {
  vixprintf("quat %f %f %f %f\n", double(x), double(y), double(z), double(w));
}

template <typename T> void TQuaternion<T>::Pack(PackedQuaternion& uquat) const {
  const T q[4] = {x, y, z, w};
  // The largest component is left out, since unit length lets Unpack rebuild it. No other can then
  // exceed 0.7071, the value two equal components would share.
  int dropped = 0;
  for (int i = 1; i < 4; i++)
    if (Abs(q[i]) > Abs(q[dropped]))
      dropped = i;

  const float fsqr2d2 = 0.70710677f;
  int iq3[3];
  for (int i = 0, n = 0; i < 4; i++) {
    if (i == dropped)
      continue;
    float fqi = Abs(static_cast<float>(q[i]));
    VIX_ASSERT(fqi <= fsqr2d2);
    // Maps +-0.7071 to +-1 and then to +-511, cut towards zero: 0.5 is stored as 361 and unpacks
    // to about 0.4995.
    float scaled = static_cast<float>(q[i]) * fsqr2d2 * 2.0f;
    iq3[n++] = static_cast<int>(static_cast<double>(scaled) * 511.0);
  }

  uquat.miDropped = static_cast<uint32_t>(dropped);
  uquat.miSign = q[dropped] >= T(0) ? 1u : 0u;
  uquat.miElem0 = iq3[0];
  // Reading the field back shows whether it was wide enough for the value.
  VIX_ASSERT(uquat.miElem0 == iq3[0]);
  uquat.miElem1 = static_cast<int16_t>(iq3[1]);
  VIX_ASSERT(uquat.miElem1 == iq3[1]);
  uquat.miElem2 = static_cast<int16_t>(iq3[2]);
  VIX_ASSERT(uquat.miElem2 == iq3[2]);
}

template <typename T> void TQuaternion<T>::Unpack(const PackedQuaternion& uquat) {
  static const float scale = (std::sqrt(2.0f) * 0.5f) / 511.0f;
  const float stored[3] = {float(uquat.miElem0) * scale, float(uquat.miElem1) * scale, float(uquat.miElem2) * scale};
  float q[4];
  int dropped = static_cast<int>(uquat.miDropped);
  for (int i = 0, n = 0; i < 4; i++)
    if (i != dropped)
      q[i] = stored[n++];
  float sum = stored[0] * stored[0] + stored[1] * stored[1] + stored[2] * stored[2];
  // For data from Pack the three squares add up to at most 3/4, so the root stays real; only the
  // sign had to be stored.
  float d = Sqrt(1.0f - sum);
  q[dropped] = uquat.miSign ? d : -d;
  x = T(q[0]);
  y = T(q[1]);
  z = T(q[2]);
  w = T(q[3]);
}

template class TQuaternion<float>;
template class TQuaternion<double>;

} // namespace vix
