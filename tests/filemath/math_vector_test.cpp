/*
 * Checks the 2-, 3- and 4-component vector templates against small values worked out by hand, from
 * construction and arithmetic to matrix transforms, packed colours and geometric helpers. Exact
 * equality is used where the numbers allow it and a tolerance where trigonometry rounds. Much of
 * it pins how the fourth component behaves, since that differs between operations. The death tests
 * match the text of the asserted condition, so rewording an assert in the library breaks them.
 */
#include "vix/math/matrix4.h"
#include "vix/math/vector.h"

#include "math_expect.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vix;
using mathtest::ExpectNear3;

namespace {

using V2 = TVector2<float>;
using V3 = TVector3<float>;
using V4 = TVector4<float>;
using V3d = TVector3<double>;

TEST(MathVector, ConstructionDefaultsAndSizes) {
  EXPECT_EQ(V2(), V2(0, 0));
  EXPECT_EQ(V3(), V3(0, 0, 0));
  EXPECT_EQ(V4(), V4(0, 0, 0, 1));
  EXPECT_EQ(V4(1, 2, 3), V4(1, 2, 3, 1));
  EXPECT_EQ(V2(V3(1, 2, 3)), V2(1, 2));
  EXPECT_EQ(V3(V2(1, 2)), V3(1, 2, 0));
  EXPECT_EQ(V3(V4(1, 2, 3, 4)), V3(1, 2, 3));
  EXPECT_EQ(V4(V3(1, 2, 3), 9), V4(1, 2, 3, 9));
  EXPECT_EQ(V4(1, 2, 3, 4).GetXYZ(), V3(1, 2, 3));
  EXPECT_EQ(V3(1, 2, 3).GetXY(), V2(1, 2));
  // Zero() clears w too, unlike the default constructor, which leaves w at 1.
  EXPECT_EQ(TVector4<double>::Zero(), TVector4<double>(0, 0, 0, 0));
  EXPECT_EQ(V3d::UnitY(), V3d(0, 1, 0));
  EXPECT_EQ(V3::One(), V3(1, 1, 1));

  // Fresh values are zero-initialised even where storage held garbage.
  mathtest::OverGarbage<V3> v3;
  EXPECT_EQ(*v3.value, V3(0, 0, 0));
  mathtest::OverGarbage<V2> v2;
  EXPECT_EQ(*v2.value, V2(0, 0));
  mathtest::OverGarbage<V4> v4;
  EXPECT_EQ(*v4.value, V4(0, 0, 0, 1));
  mathtest::OverGarbage<TVector3<double>> d3;
  EXPECT_EQ(*d3.value, V3d(0, 0, 0));
}

// Binary operators give a result whose w is 1, compound assignments keep the w of the left side,
// and unary minus negates it. So a * 2 ends in 1 rather than 14, and b keeps its 7 although 100 is
// added.
TEST(MathVector, Vector4ArithmeticKeepsOrResetsW) {
  V4 a(1, 2, 3, 7);
  EXPECT_EQ(a * 2.0f, V4(2, 4, 6, 1));
  EXPECT_EQ(a + V4(1, 1, 1, 5), V4(2, 3, 4, 1));
  EXPECT_EQ(-a, V4(-1, -2, -3, -7));
  V4 b = a;
  b += V4(1, 1, 1, 100);
  EXPECT_EQ(b, V4(2, 3, 4, 7));
  b *= 2.0f;
  EXPECT_EQ(b, V4(4, 6, 8, 7));
  // Equality does look at w, which is what gives the checks above their force.
  EXPECT_NE(V4(1, 2, 3, 4), V4(1, 2, 3, 5));
  SCOPED_TRACE("3-vectors work on every component");
  EXPECT_EQ(V3(1, 2, 3) * V3(2, 3, 4), V3(2, 6, 12));
  EXPECT_EQ(2.0f * V3(1, 2, 3), V3(2, 4, 6));
  EXPECT_EQ(V2(4, 6) / 2.0f, V2(2, 3));
}

TEST(MathVector, DotCrossAndLengths) {
  EXPECT_FLOAT_EQ(V3(1, 2, 3).Dot(V3(4, 5, 6)), 32.0f);
  EXPECT_EQ(V3(1, 0, 0).Cross(V3(0, 1, 0)), V3(0, 0, 1));
  // Both w values of 5 are ignored by the cross product, and the result gets w = 1.
  EXPECT_EQ(V4(1, 0, 0, 5).Cross(V4(0, 1, 0, 5)), V4(0, 0, 1, 1));
  // 1 * 4 - 2 * 3 = -2, so swapping the operands would flip the sign.
  EXPECT_FLOAT_EQ(V2(1, 2).PerpDot(V2(3, 4)), -2.0f);
  EXPECT_FLOAT_EQ(V3(2, 3, 6).Mag(), 7.0f);
  // sqrt(4 + 9 + 36) = 7; a w of 100 adds nothing to the length.
  EXPECT_FLOAT_EQ(V4(2, 3, 6, 100).Mag(), 7.0f);
  EXPECT_FLOAT_EQ(V2(3, 4).MagSquared(), 25.0f);
}

// Vectors too short to divide by their length come back unchanged instead of blowing up. For float
// the limit lies between 0.001 and 0.01, for double between 1e-17 and 1e-10.
TEST(MathVector, NormalisationGuards) {
  V3 tiny(0.001f, 0, 0);
  tiny.Normalize();
  EXPECT_EQ(tiny, V3(0.001f, 0, 0));
  V3 small(0.01f, 0, 0);
  small.Normalize();
  ExpectNear3(small, V3(1, 0, 0));
  EXPECT_EQ(V2(0, 0).Normal(), V2(0, 0));
  EXPECT_EQ(V4(0, 0, 0, 5).Normal(), V4(0, 0, 0, 5));
  // The length of (3, 4) is 5, so y becomes 3 / 5 = 0.6 while w passes through unscaled.
  V4 n4 = V4(0, 3, 4, 9).Normal();
  EXPECT_FLOAT_EQ(n4.y, 0.6f);
  EXPECT_FLOAT_EQ(n4.w, 9.0f);
  V3d d(1e-17, 0, 0);
  d.Normalize();
  EXPECT_EQ(d.x, 1e-17);
  V3d e(1e-10, 0, 0);
  EXPECT_DOUBLE_EQ(e.Normal().x, 1.0);
}

TEST(MathVector, LerpClampsItsParameter) {
  V3 a(0, 0, 0), b(10, 20, 30), r;
  r.Lerp(a, b, 1.5f);
  EXPECT_EQ(r, b);
  r.Lerp(a, b, -1.0f);
  EXPECT_EQ(r, a);
  r.Lerp(a, b, 0.25f);
  ExpectNear3(r, V3(2.5f, 5, 7.5f));
  V4 c;
  // Lerp blends w like the other components, from 0 and 2 to 1, where operator+ would have reset
  // it.
  c.Lerp(V4(0, 0, 0, 0), V4(2, 2, 2, 2), 0.5f);
  EXPECT_EQ(c, V4(1, 1, 1, 1));
  V2 two;
  // At 0.5 each corner weighs a quarter: x is (0 + 4 + 0 + 4) / 4 = 2, and y likewise.
  two.TwoStageLerp(V2(0, 0), V2(4, 0), V2(0, 4), V2(4, 4), 0.5f);
  EXPECT_EQ(two, V2(2, 2));
}

TEST(MathVector, Rotations) {
  V2 v(1, 0);
  v.Rotate(0);
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);

  // The quarter turns fix the sense of each rotation: +x goes to +y about z, +y to +z about x, and
  // +x to +z about y. A flipped sine sign shows up here.
  const float q = float(M_PI / 2);
  V3 x(1, 0, 0);
  x.RotateZ(q);
  ExpectNear3(x, V3(0, 1, 0));
  V3 y(0, 1, 0);
  y.RotateX(q);
  ExpectNear3(y, V3(0, 0, 1));
  V3 z(1, 0, 0);
  z.RotateY(q);
  ExpectNear3(z, V3(0, 0, 1));
  V4 w(1, 0, 0, 7);
  w.RotateZ(q);
  EXPECT_EQ(w.w, 7.0f);
}

TEST(MathVector, TransformsByMatrix) {
  TMatrix4<float> m;
  m.SetRotateZ(float(M_PI / 2));
  // Setting the translation must leave the rotation in place: (1, 0, 0) turns to (0, 1, 0), then
  // moves to (10, 21, 30).
  m.SetTranslation(10, 20, 30);
  ExpectNear3(V3(1, 0, 0).Transform3x3(m), V3(0, 1, 0));
  V4 p = V3(1, 0, 0).Transform(m);
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 21, 1e-5);
  EXPECT_NEAR(p.z, 30, 1e-5);
  EXPECT_EQ(p.w, 1.0f);
  // With w = 0 the translation drops out, so a direction is only rotated.
  V4 dir = V4(1, 0, 0, 0).Transform(m);
  EXPECT_NEAR(dir.x, 0, 1e-6);
  EXPECT_NEAR(dir.y, 1, 1e-6);
  V4 h(2, 4, 6, 2);
  h.PerspectiveDivide();
  EXPECT_EQ(h, V4(1, 2, 3, 1));
}

TEST(MathVector, IndexingStopsOutOfRange) {
  V3 v(1, 2, 3);
  EXPECT_EQ(v[2], 3.0f);
  v[1] = 5;
  EXPECT_EQ(v.y, 5.0f);
  EXPECT_DEATH(V2()[2], vixtest::AssertCondition("i<2"));
  EXPECT_DEATH(v[3], vixtest::AssertCondition("i<3"));
  const V4 c;
  EXPECT_DEATH(c[4], vixtest::AssertCondition("i<4"));
}

// The letters name the bytes from highest to lowest. Channels are scaled and truncated, not
// rounded: 0.5 * 255 = 127.5 gives 0x7F. The 16-bit word has five bits per channel with red lowest
// and blue highest, so (1, 0, 0.5) gives 31, 0 and 15, which is 0x3C1F.
TEST(MathVector, ColourPackingToEveryWord) {
  struct Case {
    V4 colour;
    uint32_t argb, abgr, rgba, bgra;
    uint16_t rgb16;
  } cases[] = {
      {V4(1, 0, 0.5f, 1), 0xFFFF007F, 0xFF7F00FF, 0xFF007FFF, 0x7F00FFFF, 0x3C1F},
      {V4(0.25f, 0.5f, 0.75f, 0), 0x003F7FBF, 0x00BF7F3F, 0x3F7FBF00, 0xBF7F3F00, 0x5DE7},
      {V4(1, 1, 1, 1), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFF},
      {V4(1, 0, 0, 1), 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0x0000FFFF, 0x001F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.argb);
    EXPECT_EQ(c.colour.GetARGBU32(), c.argb);
    EXPECT_EQ(c.colour.GetABGRU32(), c.abgr);
    EXPECT_EQ(c.colour.GetRGBAU32(), c.rgba);
    EXPECT_EQ(c.colour.GetBGRAU32(), c.bgra);
    EXPECT_EQ(c.colour.GetRGBU16(), c.rgb16);
    TVector4<double> d(c.colour.x, c.colour.y, c.colour.z, c.colour.w);
    EXPECT_EQ(d.GetARGBU32(), c.argb);
    EXPECT_EQ(d.GetRGBU16(), c.rgb16);
    // 3-vectors have an opaque alpha byte.
    V3 rgb = c.colour.GetXYZ();
    // The row with alpha 0 is the one that matters here: 0x003F7FBF has to become 0xFF3F7FBF.
    EXPECT_EQ(rgb.GetARGBU32(), c.argb | 0xFF000000u);
    EXPECT_EQ(rgb.GetABGRU32(), c.abgr | 0xFF000000u);
    EXPECT_EQ(rgb.GetRGBAU32(), c.rgba | 0xFFu);
    EXPECT_EQ(rgb.GetBGRAU32(), c.bgra | 0xFFu);
    EXPECT_EQ(TVector3<double>(rgb.x, rgb.y, rgb.z).GetRGBAU32(), c.rgba | 0xFFu);
  }
  EXPECT_EQ(V3(1, 0, 0.5f).GetRGBAU32(), 0xFF007FFFu);
}

TEST(MathVector, ColourUnpacking) {
  // This is 1/255 as a float. Expected values are built with the same multiplication so that exact
  // comparison holds.
  const float k = 0.003921568859368563f;
  V4 c;
  // The four bytes are 128, 64, 32 and 16, all different, so any swapped channel is noticed.
  c.SetRGBAU32(0x80402010);
  EXPECT_EQ(c, V4(128 * k, 64 * k, 32 * k, 16 * k));
  c.SetARGBU32(0x80402010);
  EXPECT_EQ(c, V4(64 * k, 32 * k, 16 * k, 128 * k));
  c.SetABGRU32(0x80402010);
  EXPECT_EQ(c, V4(16 * k, 32 * k, 64 * k, 128 * k));
  c.SetBGRAU32(0x80402010);
  EXPECT_EQ(c, V4(32 * k, 64 * k, 128 * k, 16 * k));
  V3 rgb(9, 9, 9);
  rgb.SetRGBAU32(0x80402010);
  EXPECT_EQ(rgb, V3(128 * k, 64 * k, 32 * k));
  TVector4<double> d(0x80402010u);
  // The double version scales by the float constant widened to double, so the result is not
  // exactly 128 / 255.
  EXPECT_DOUBLE_EQ(d.x, 128 * double(k));
  EXPECT_DOUBLE_EQ(d.w, 16 * double(k));
  TVector3<double> d3(0xFF000000u);
  EXPECT_DOUBLE_EQ(d3.x, 255 * double(k));
  // Round trip of every byte value through a word.
  for (uint32_t b = 0; b < 256; b++) {
    // Multiplying by 0x01010101 copies b into all four bytes. As packing truncates, a product
    // falling just under b would come back as b - 1.
    V4 v;
    v.SetARGBU32(b * 0x01010101u);
    EXPECT_EQ(v.GetARGBU32(), b * 0x01010101u) << b;
  }
}

TEST(MathVector, NamedColours) {
  EXPECT_EQ(V4::MediumGrey(), V4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(V4::Magenta(), V4(1, 0, 1, 1));
  EXPECT_EQ(V3::DarkGrey(), V3(0.25f, 0.25f, 0.25f));
  EXPECT_EQ(TVector3<double>::Yellow(), TVector3<double>(1, 1, 0));
  EXPECT_EQ(TVector4<double>::Cyan(), TVector4<double>(0, 1, 1, 1));
  // Both calls must refer to one shared object, not to fresh copies.
  EXPECT_EQ(&V4::White(), &V4::White());
  EXPECT_EQ(V4::LightGrey().GetRGBAU32(), 0xBFBFBFFFu);
}

TEST(MathVector, TriangleArea) {
  EXPECT_FLOAT_EQ(V4::TriangleArea(V4(0, 0, 0), V4(1, 0, 0), V4(0, 1, 0), V4(0, 0, 1)), 0.5f);
  // A tilted triangle: area of (0,0,0) (2,0,0) (0,2,2) is 2*sqrt(2).
  V4 n = V4(2, 0, 0).Cross(V4(0, 2, 2));
  EXPECT_NEAR(V4::TriangleArea(V4(0, 0, 0), V4(2, 0, 0), V4(0, 2, 2), n), 2 * std::sqrt(2.0f), 1e-5);
  // The normal points against the winding, yet the area stays positive: 3 * 2 / 2 = 3.
  EXPECT_FLOAT_EQ(V4::TriangleArea(V4(0, 0, 0), V4(0, 3, 0), V4(0, 0, 2), V4(-1, 0, 0)), 3.0f);
  EXPECT_DEATH(V4::TriangleArea(V4(0, 0, 0), V4(1, 0, 0), V4(0, 1, 0), V4(0, 0, 0)),
               vixtest::AssertCondition("az != T(0)"));
}

// The axis runs from a to b. In the last row the point lies (1, 0) away from an axis through x =
// 1; that offset turns to (0, 1), giving (1, 1, 5) with z untouched.
TEST(MathVector, RotatePointAroundLine) {
  const double q = M_PI / 2;
  struct Case {
    V3d point, a, b, expected;
  } cases[] = {
      {V3d(1, 0, 0), V3d(0, 0, 0), V3d(0, 0, 1), V3d(0, 1, 0)},
      {V3d(0, 1, 0), V3d(0, 0, 0), V3d(1, 0, 0), V3d(0, 0, 1)},
      {V3d(2, 0, 5), V3d(1, 0, 0), V3d(1, 0, 1), V3d(1, 1, 5)},
  };
  for (const Case& c : cases) {
    V3d r = RotatePointAroundLine(c.point, q, c.a, c.b);
    EXPECT_NEAR(r.x, c.expected.x, 1e-6);
    EXPECT_NEAR(r.y, c.expected.y, 1e-6);
    EXPECT_NEAR(r.z, c.expected.z, 1e-6);
  }
  // A point on the axis stays put; distances to the axis are kept.
  V3d on = RotatePointAroundLine(V3d(1, 1, 1), 1.0, V3d(0, 0, 0), V3d(2, 2, 2));
  EXPECT_NEAR(on.x, 1, 1e-6);
  V3d off = RotatePointAroundLine(V3d(1, 0, 0), 0.7, V3d(0, 0, 0), V3d(1, 1, 1));
  // An unchanged dot product means no shift along the axis; with the length kept as well, the
  // distance to the axis is kept.
  EXPECT_NEAR(off.Dot(V3d(1, 1, 1)), 1.0, 1e-6);
  EXPECT_NEAR(off.Mag(), 1.0, 1e-6);
  // Two equal points give no axis direction, so the call stops.
  EXPECT_DEATH(RotatePointAroundLine(V3d(1, 0, 0), 1.0, V3d(1, 1, 1), V3d(1, 1, 1)),
               vixtest::AssertCondition("false"));
}

} // namespace
