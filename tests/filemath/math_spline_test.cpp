/*
 * Checks cubic polynomials and closed splines that pass through their points. Most spline tests
 * add points, interpolate at a real index, whose whole part picks the segment and whose fraction
 * the place within it, and compare position and tangent. Indices wrap around the loop, and the
 * death tests pin down the asserts that guard empty splines and bad indices.
 */
#include "vix/math/spline.h"

#include "testing/death.h"

#include "math_expect.h"

#include <gtest/gtest.h>

using namespace vix;
using mathtest::ExpectNear3;

namespace {

using V2 = TVector2<float>;
using V3 = TVector3<float>;
using V4 = TVector4<float>;

// Four corners of a unit square in order; the loop closes from the last back to the first without
// repeating a point.
TSpline<V3> Square() {
  TSpline<V3> s;
  s.AddPoint(V3(0, 0, 0));
  s.AddPoint(V3(1, 0, 0));
  s.AddPoint(V3(1, 1, 0));
  s.AddPoint(V3(0, 1, 0));
  return s;
}

TEST(MathSpline, CubicPolynomial) {
  mathtest::OverGarbage<CubicPolynomial> fresh;
  // Coefficients are numbered from 1, highest power first, so number 4 is the constant.
  for (int i = 1; i <= 4; i++)
    EXPECT_EQ(fresh.value->GetCoefficient(i), 0);
  CubicPolynomial p(1, -2, 3, 4);
  EXPECT_FLOAT_EQ(p.ValueAt(2), 8 - 8 + 6 + 4);
  EXPECT_FLOAT_EQ(p.ValueAt(0), 4);
  // The derivative 3x^2 - 4x + 3 is kept in cubic form with a leading 0.
  CubicPolynomial d = p.Derivative();
  EXPECT_FLOAT_EQ(d.GetCoefficient(1), 0);
  EXPECT_FLOAT_EQ(d.GetCoefficient(2), 3);
  EXPECT_FLOAT_EQ(d.GetCoefficient(3), -4);
  EXPECT_FLOAT_EQ(d.GetCoefficient(4), 3);
  p.SetCoefficient(4, 0);
  EXPECT_FLOAT_EQ(p.ValueAt(0), 0);
  CubicPolynomial copy = p;
  EXPECT_FLOAT_EQ(copy.ValueAt(1), 2);
  EXPECT_DEATH(p.GetCoefficient(0), vixtest::AssertCondition("i >= 1"));
  EXPECT_DEATH(p.SetCoefficient(5, 1), vixtest::AssertCondition("i <= 4"));
}

TEST(MathSpline, PassesThroughItsPointsWithCatmullRomTangents) {
  TSpline<V3> s = Square();
  EXPECT_EQ(s.NumCVs(), 4);
  EXPECT_TRUE(s.IsClosed());
  // The tangent at a point is half the step from its previous to its next neighbour: at point 1,
  // ((1,1) - (0,0)) / 2 = (0.5, 0.5). At index 0.5 the outer neighbours pull y to -(1 + 1) / 16 =
  // -0.125.
  struct Case {
    float index;
    V3 position, tangent;
  } cases[] = {
      {1.0f, V3(1, 0, 0), V3(0.5f, 0.5f, 0)},
      {0.0f, V3(0, 0, 0), V3(0.5f, -0.5f, 0)},
      {2.0f, V3(1, 1, 0), V3(-0.5f, 0.5f, 0)},
      {3.0f, V3(0, 1, 0), V3(-0.5f, -0.5f, 0)},
      {0.5f, V3(0.5f, -0.125f, 0), V3(1.25f, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    V3 pos, tan;
    s.Interpolate(c.index, pos, tan);
    ExpectNear3(pos, c.position);
    ExpectNear3(tan, c.tangent);
  }
  // The loop closes: the end of the last segment is the first point.
  V3 end, endTan, start, startTan;
  s.Interpolate(3.999999f, end, endTan);
  s.Interpolate(0.0f, start, startTan);
  ExpectNear3(end, start, 1e-4f);
  ExpectNear3(endTan, startTan, 1e-4f);
}

TEST(MathSpline, IndicesWrap) {
  TSpline<V3> s = Square();
  V3 a, at, b, bt;
  // With four points, 4.5 is the same place as 0.5.
  s.Interpolate(4.5f, a, at);
  s.Interpolate(0.5f, b, bt);
  ExpectNear3(a, b);
  ExpectNear3(at, bt);
  EXPECT_EQ(s.WrapIndex(-1), 3);
  // Wrapping gives a result from 0 to 3 for negative input too: -9 + 12 = 3.
  EXPECT_EQ(s.WrapIndex(-9), 3);
  EXPECT_EQ(s.WrapIndex(11), 3);
  EXPECT_EQ(s.WrapIndex(4), 0);
  EXPECT_EQ(s.ComponentIndex(5, 2), 5);
  // A negative real index truncates to 0 and evaluates segment 0 at u = -0.5.
  V3 neg, negTan;
  s.Interpolate(-0.5f, neg, negTan);
  ExpectNear3(neg, V3(0.25f, 0.375f, 0));
  // Here truncation gives -1 instead of 0, and the assert stops it.
  EXPECT_DEATH(s.Interpolate(-1.5f, neg, negTan), vixtest::AssertCondition("indexl >= 0"));
  EXPECT_DEATH(s.ComputeSegment(-1), vixtest::AssertCondition("pt>=0"));
  EXPECT_DEATH(s.ComputeSegment(4), vixtest::AssertCondition("pt<NumCVs()"));
}

TEST(MathSpline, OnePointAndNoPoints) {
  TSpline<V3> s;
  V3 pos, tan;
  // Without points, wrapping stops instead of looping.
  EXPECT_DEATH(s.Interpolate(0.5f, pos, tan), vixtest::AssertCondition("isiz>0"));
  EXPECT_DEATH(s.WrapIndex(3), vixtest::AssertCondition("isiz>0"));
  s.AddPoint(V3(3, 4, 5));
  // The one point is its own neighbour on both sides, so the position is constant and the tangent
  // zero.
  s.Interpolate(0.3f, pos, tan);
  ExpectNear3(pos, V3(3, 4, 5));
  ExpectNear3(tan, V3(0, 0, 0));
  V3 p;
  s.GetPoint(0, p);
  EXPECT_EQ(p, V3(3, 4, 5));
  s.Clear();
  EXPECT_EQ(s.NumCVs(), 0);
  EXPECT_DEATH(s.Interpolate(0.0f, pos, tan), vixtest::AssertCondition("isiz>0"));
  // A cleared spline can be filled and used again.
  s.AddPoint(V3(1, 1, 1));
  s.Interpolate(0.0f, pos, tan);
  ExpectNear3(pos, V3(1, 1, 1));
}

TEST(MathSpline, OtherVectorSizes) {
  TSpline<V2> s2;
  s2.AddPoint(V2(0, 0));
  s2.AddPoint(V2(2, 0));
  V2 p2, t2;
  s2.Interpolate(1.0f, p2, t2);
  EXPECT_NEAR(p2.x, 2, 1e-6);
  EXPECT_NEAR(t2.x, 0, 1e-6);  // both neighbours are the point (0, 0)
  TSpline<V4> s4;
  s4.AddPoint(V4(0, 0, 0, 0));
  s4.AddPoint(V4(1, 2, 3, 4));
  s4.AddPoint(V4(2, 4, 6, 8));
  V4 p4, t4;
  // The tangent is ((2,4,6,8) - (0,0,0,0)) / 2 = (1,2,3,4), which happens to equal the position.
  s4.Interpolate(1.0f, p4, t4);
  EXPECT_EQ(p4, V4(1, 2, 3, 4));
  EXPECT_EQ(t4, V4(1, 2, 3, 4));
  EXPECT_FLOAT_EQ(GetComponent(p4, 3), 4);
  SetComponent(p4, 0, 9);
  EXPECT_EQ(p4.x, 9);
  // A two-component vector has indices 0 and 1, so 2 is the first one refused.
  EXPECT_DEATH(GetComponent(V2(), 2), vixtest::AssertCondition("idx<NumComponents"));
  SplitIndexResult r = SplitIndex(2.25f);
  EXPECT_EQ(r.miIndex, 2);
  EXPECT_EQ(r.miNext, 3);
  EXPECT_FLOAT_EQ(r.mfSpan, 1);
  EXPECT_FLOAT_EQ(r.mfFraction, 0.25f);
}

} // namespace
