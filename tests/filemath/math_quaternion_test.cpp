/*
 * Checks quaternion construction, conversion, arithmetic, interpolation and packing. Rotations are
 * mostly judged by their effect, by turning row vectors through the quaternion's matrix or by
 * comparing with a quaternion built from a known axis and angle. Since q and -q are the same
 * rotation, round trips through a matrix align the sign before comparing. The packing tests look
 * at the stored fields and raw bytes as well as the unpacked result.
 */
#include "vix/math/quaternion.h"

#include "testing/death.h"

#include "math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vix;
using mathtest::ExpectNear3;

namespace {

using Q = TQuaternion<float>;
using V3 = TVector3<float>;
using V4 = TVector4<float>;
using M4 = TMatrix4<float>;

// Compares components, so q and -q count as different here even though they rotate alike.
void ExpectQuatNear(const Q& q, float x, float y, float z, float w, float tol = 1e-5f) {
  EXPECT_NEAR(q.x, x, tol);
  EXPECT_NEAR(q.y, y, tol);
  EXPECT_NEAR(q.z, z, tol);
  EXPECT_NEAR(q.w, w, tol);
}

TEST(MathQuaternion, FreshValues) {
  mathtest::OverGarbage<Q> q;
  // A fresh quaternion is the identity rotation, with w = 1, and not all zero.
  EXPECT_EQ(*q.value, Q(0, 0, 0, 1));
  mathtest::OverGarbage<M4> m;
  EXPECT_EQ(*m.value, M4());
  EXPECT_EQ(m.value->mElements[0][0], 1);
  EXPECT_EQ(m.value->mElements[2][1], 0);
  mathtest::OverGarbage<PackedQuaternion> p;
  EXPECT_EQ(p.value->miUser, 0u);
  EXPECT_EQ(p.value->miElem0, 0);
  EXPECT_EQ(p.value->miElem2, 0);
}

TEST(MathQuaternion, AxisAngleTurnsRowVectors) {
  Q q;
  // The half angle is stored negated: z = sin(-pi/4) = -0.7071 and w = cos(pi/4) = 0.7071. With
  // row vectors this still turns x towards y.
  q.FromAxisAngle(V4(0, 0, 1, float(M_PI / 2)));
  ExpectQuatNear(q, 0, 0, -0.70710677f, 0.70710677f);
  ExpectNear3(V3(1, 0, 0).Transform3x3(q.ToMatrix()), V3(0, 1, 0));
  // Any axis length: the axis is normalised.
  Q x;
  x.FromAxisAngle(V4(5, 0, 0, float(M_PI / 2)));
  ExpectNear3(V3(0, 1, 0).Transform3x3(x.ToMatrix()), V3(0, 0, 1));
  // The quaternion matrix agrees with the matrix's own Z rotation.
  M4 rz;
  rz.SetRotateZ(0.7f);
  Q z;
  z.FromAxisAngle(V4(0, 0, 1, 0.7f));
  M4 qm = z.ToMatrix();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      EXPECT_NEAR(qm.mElements[r][c], rz.mElements[r][c], 1e-6);

  Q tiny;
  // An axis only 0.004 long is too short to normalise, and the result is the identity.
  tiny.FromAxisAngle(V4(0.004f, 0, 0, 1.0f));
  EXPECT_EQ(tiny, Q());
}

TEST(MathQuaternion, ToAxisAngle) {
  V4 aa = Q().ToAxisAngle();
  EXPECT_EQ(aa, V4(0, 0, 0, -0.0f));
  Q q;
  q.FromAxisAngle(V4(0, 1, 0, 1.2f));
  V4 back = q.ToAxisAngle();
  // FromAxisAngle stores the negated half angle; ToAxisAngle negates back.
  EXPECT_NEAR(back.w * back.y, 1.2f, 1e-3);
  // Axis and angle may both come back with flipped signs, which is the same rotation, so the axis
  // is checked by size alone.
  EXPECT_NEAR(std::fabs(back.y), 1.0f, 1e-5);
  Q again;
  again.FromAxisAngle(back);
  ExpectQuatNear(again, q.x, q.y, q.z, q.w, 1e-4f);
}

TEST(MathQuaternion, MatrixConversions) {
  // The quaternion of length 0 maps to the identity; any length gives the
  // matrix of its unit quaternion.
  EXPECT_EQ(Q(0, 0, 0, 0).ToMatrix(), M4());
  Q unit;
  unit.FromAxisAngle(V4(1, 2, 3, 0.9f));
  // Doubling the components changes the length but not the rotation, so the matrix must come out
  // the same.
  Q doubled(unit.x * 2, unit.y * 2, unit.z * 2, unit.w * 2);
  M4 a = unit.ToMatrix(), b = doubled.ToMatrix();
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(a.GetArray()[i], b.GetArray()[i], 1e-6);

  // 180 degrees about x takes the second branch with i = 0.
  M4 flip;
  // The diagonal 1, -1, -1 sums to -1, which makes w zero. Dividing by w is impossible here, so
  // the conversion has to start from x.
  flip.mElements[1][1] = -1;
  flip.mElements[2][2] = -1;
  Q f;
  f.FromMatrix(flip);
  ExpectQuatNear(f, 1, 0, 0, 0);

  // Round trips through both branches.
  const V4 cases[] = {V4(1, 0, 0, 0.3f), V4(0, 1, 0, 2.5f), V4(0, 0, 1, 3.0f), V4(1, 1, 0, 3.1f),
                      V4(-1, 2, 0.5f, 2.9f)};
  // A rotation's diagonal sums to 1 + 2 cos(angle): about 2.9 for 0.3 and about -0.6 for 2.5, so
  // the angles reach both branches.
  for (const V4& c : cases) {
    Q q;
    q.FromAxisAngle(c);
    Q r;
    r.FromMatrix(q.ToMatrix());
    // The matrix can't tell q from -q; the sign of the dot product picks the one to compare with.
    float sign = r.Dot(q) < 0 ? -1.0f : 1.0f;
    ExpectQuatNear(r, sign * q.x, sign * q.y, sign * q.z, sign * q.w, 1e-5f);
  }
}

TEST(MathQuaternion, FromVectors) {
  Q q;
  // The lengths 2 and 3 must not affect the rotation, which depends on the directions.
  q.FromVectors(V4(2, 0, 0), V4(0, 3, 0));
  ExpectNear3(V3(1, 0, 0).Transform3x3(q.ToMatrix()), V3(0, 1, 0));
  Q same;
  same.FromVectors(V4(0, 0, 1), V4(0, 0, 1));
  ExpectQuatNear(same, 0, 0, 0, 1);
}

TEST(MathQuaternion, Algebra) {
  Q a, b;
  a.FromAxisAngle(V4(0, 0, 1, 0.4f));
  b.FromAxisAngle(V4(0, 0, 1, 0.5f));
  // Both turns are about z, so their angles add: 0.4 + 0.5 = 0.9. Squaring a likewise doubles 0.4
  // to 0.8.
  Q ab = a.Multiply(b);
  Q c;
  c.FromAxisAngle(V4(0, 0, 1, 0.9f));
  ExpectQuatNear(ab, c.x, c.y, c.z, c.w);
  Q sq = a.Square();
  Q twice;
  twice.FromAxisAngle(V4(0, 0, 1, 0.8f));
  ExpectQuatNear(sq, twice.x, twice.y, twice.z, twice.w);
  EXPECT_EQ(Q(1, 2, 3, 4).Conjugate(), Q(-1, -2, -3, 4));
  EXPECT_EQ(Q(1, 2, 3, 4).Negate(), Q(-1, -2, -3, -4));
  // Norm is the sum of squares, 1 + 4 + 9 + 16, without a square root.
  EXPECT_EQ(Q(1, 2, 3, 4).Norm(), 30.0f);
  Q n(0, 3, 0, 4);
  n.Normalize();
  ExpectQuatNear(n, 0, 0.6f, 0, 0.8f);
  Q m(1, 2, 3, 4);
  m += Q(1, 1, 1, 1);
  EXPECT_EQ(m, Q(2, 3, 4, 5));
  m -= Q(1, 1, 1, 1);
  m *= 2;
  EXPECT_EQ(m, Q(2, 4, 6, 8));
  // Division works component by component and is not a product with the inverse.
  m /= Q(2, 4, 6, 8);
  EXPECT_EQ(m, Q(1, 1, 1, 1));
  // The Hamilton product of the basis units.
  EXPECT_EQ(Q(1, 0, 0, 0).Multiply(Q(0, 1, 0, 0)), Q(0, 0, 1, 0));
}

TEST(MathQuaternion, Interpolation) {
  Q a, b;
  a.FromAxisAngle(V4(0, 1, 0, 0.2f));
  b.FromAxisAngle(V4(0, 1, 0, 1.4f));
  // Equal inputs have no angle between them, and weights divided by its sine would break down; the
  // result must be exactly a.
  for (float t : {0.0f, 0.3f, 1.0f})
    EXPECT_EQ(Q::Slerp(a, a, t), a);
  // Halfway between 0.2 and 1.4 about the same axis is 0.8.
  Q mid = Q::Slerp(a, b, 0.5f);
  Q expected;
  expected.FromAxisAngle(V4(0, 1, 0, 0.8f));
  ExpectQuatNear(mid, expected.x, expected.y, expected.z, expected.w);
  // The opposite quaternion is the same rotation: the linear branch gives a.
  Q half = Q::Slerp(a, a.Negate(), 0.5f);
  ExpectQuatNear(half, a.x, a.y, a.z, a.w);
  // Slerp takes the shorter arc.
  Q shortArc = Q::Slerp(a, b.Negate(), 0.5f);
  ExpectQuatNear(shortArc, expected.x, expected.y, expected.z, expected.w);

  // Lerp doesn't normalise: the result is only about 0.707 long.
  Q l = Q::Lerp(Q(0, 0, 0, 1), Q(0, 0, 1, 0), 0.5f);
  ExpectQuatNear(l, 0, 0, 0.5f, 0.5f);
  // The inputs have dot product -1, so the second is negated to (0, 0, 0.1, 1) before blending,
  // giving z = 0.05 and w = 1.
  Q neg = Q::Lerp(Q(0, 0, 0, 1), Q(0, 0, -0.1f, -1), 0.5f);
  ExpectQuatNear(neg, 0, 0, 0.05f, 1.0f);
}

TEST(MathQuaternion, Print) {
  testing::internal::CaptureStdout();
  Q(1, 2, 3, 4).Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "quat 1.000000 2.000000 3.000000 4.000000\n");
}

TEST(MathQuaternion, PackingDropsTheLargestComponent) {
  PackedQuaternion p;
  // With four equal components the first is dropped, and sign 1 records that it was positive.
  Q(0.5f, 0.5f, 0.5f, 0.5f).Pack(p);
  EXPECT_EQ(p.miDropped, 0u);
  EXPECT_EQ(p.miSign, 1u);
  EXPECT_EQ(p.miElem0, 361);
  EXPECT_EQ(p.miElem1, 361);
  EXPECT_EQ(p.miElem2, 361);
  Q u;
  u.Unpack(p);
  EXPECT_NEAR(u.y, 0.49954f, 1e-5);
  EXPECT_NEAR(u.z, 0.49954f, 1e-5);
  EXPECT_NEAR(u.w, 0.49954f, 1e-5);
  // The dropped x is rebuilt from the unit length: sqrt(1 - 3 * 0.49954^2) = 0.50137. It absorbs
  // the rounding of the other three.
  EXPECT_NEAR(u.x, 0.50137f, 1e-5);

  // The byte layout: index in bits 0-1, sign in bit 2, element 0 in bits 3-18.
  uint8_t bytes[8];
  std::memcpy(bytes, &p, 8);
  uint32_t word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  EXPECT_EQ(word & 3u, 0u);
  EXPECT_EQ((word >> 2) & 1u, 1u);
  // The cast back to 16 signed bits is what lets a negative element be read correctly.
  EXPECT_EQ(int16_t((word >> 3) & 0xFFFF), 361);
  EXPECT_EQ(int16_t(bytes[4] | bytes[5] << 8), 361);

  // Negative dropped components clear the sign; the later component must be
  // strictly larger to win.
  const Q cases[] = {Q(0.1f, -0.9f, 0.3f, 0.3f), Q(0, 0, 0.6f, -0.8f), Q(0.2f, 0.2f, 0.2f, 0.938083f),
                     Q(-0.7071f, 0, 0, 0.7071f)};
  for (const Q& q : cases) {
    PackedQuaternion pq;
    q.Pack(pq);
    Q back;
    back.Unpack(pq);
    ExpectQuatNear(back, q.x, q.y, q.z, q.w, 3e-3f);
  }
  PackedQuaternion neg;
  Q(0, 0, 0.6f, -0.8f).Pack(neg);
  EXPECT_EQ(neg.miDropped, 3u);
  EXPECT_EQ(neg.miSign, 0u);
  PackedQuaternion tie;
  // x and w have equal size, so the earlier x stays the dropped one.
  Q(-0.7071f, 0, 0, 0.7071f).Pack(tie);
  EXPECT_EQ(tie.miDropped, 0u);
  EXPECT_EQ(tie.miSign, 0u);
}

TEST(MathQuaternion, PackingKeepsTheOwnerBitsAndClears) {
  PackedQuaternion p;
  // The value needs 13 bits. Pack and Clear must write their own fields without touching these.
  p.miUser = 0x1ABC;
  Q(0.5f, 0.5f, 0.5f, 0.5f).Pack(p);
  EXPECT_EQ(p.miUser, 0x1ABCu);
  p.Clear();
  EXPECT_EQ(p.miUser, 0x1ABCu);
  EXPECT_EQ(p.miDropped, 0u);
  EXPECT_EQ(p.miSign, 0u);
  EXPECT_EQ(p.miElem0, 0);
  EXPECT_EQ(p.miElem1, 0);
  EXPECT_EQ(p.miElem2, 0);
}

TEST(MathQuaternion, PackingANonUnitQuaternionStops) {
  PackedQuaternion p;
  // Dropping 0.9 leaves 0.8, above sqrt(2)/2 = 0.707. In a unit quaternion no component but the
  // largest can exceed that, so the stored range doesn't cover it.
  EXPECT_DEATH(Q(0.9f, 0.8f, 0, 0).Pack(p), vixtest::AssertCondition("fqi <= fsqr2d2"));
}

} // namespace
