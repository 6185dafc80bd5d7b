// Multi-segment curves: building, sampling, editing and splitting.
#include "vix/math/curve.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vix;
using vixtest::AssertCondition;

namespace {

using V2 = TVector2<float>;

// Sets a segment's type directly, for kinds no operation creates.
class TypedCurve : public MultiCurve1DShape {
public:
  // Writes the entry without an index check, so the index must be below the segment count set by
  // Init.
  void SetSegmentType(int index, int type) { mSegmentTypes[size_t(index)] = type; }
};

std::vector<V2> Vertices(const MultiCurve1DShape& curve) {
  std::vector<V2> out;
  for (int i = 0; i < curve.NumVertices(); i++)
    out.push_back(curve.Vertex(i));
  return out;
}

void ExpectAllLinear(const MultiCurve1DShape& curve) {
  for (int i = 0; i < curve.NumSegments(); i++)
    EXPECT_EQ(curve.SegmentType(i), MultiCurve1DShape::kLinearSegment) << i;
}

// (0, 0), (0.5, 1), (1, 0)
MultiCurve1DShape Peak() {
  // Init(2) puts the vertices at u = 0, 0.5 and 1 with value 0, so moving the middle one is
  // enough.
  MultiCurve1DShape curve;
  curve.Init(2);
  curve.SetPointAndCheck(1, 0.5f, 1.0f);
  return curve;
}

TEST(MathCurve, ANewCurveIsEmptyAndNotValid) {
  MultiCurve1DShape curve;
  EXPECT_EQ(curve.NumSegments(), 0);
  EXPECT_EQ(curve.NumVertices(), 0);
  EXPECT_FALSE(curve.IsOk());
  // 0.5 is within the allowed range of u, so what stops here is the segment search, which finds
  // nothing to hold it.
  EXPECT_DEATH(curve.Sample(0.5f), AssertCondition("isegb<inumv"));
}

TEST(MathCurve, InitSpreadsStraightSegmentsEvenly) {
  MultiCurve1DShape curve;
  curve.Init(4);
  // Multiples of 0.25 are exact in binary, so the vertices can be compared without a tolerance.
  EXPECT_EQ(Vertices(curve), (std::vector<V2>{V2(0, 0), V2(0.25f, 0), V2(0.5f, 0), V2(0.75f, 0), V2(1, 0)}));
  EXPECT_EQ(curve.NumSegments(), 4);
  ExpectAllLinear(curve);
  EXPECT_TRUE(curve.IsOk());

  // Initialising again replaces the curve.
  curve.Init(1);
  EXPECT_EQ(Vertices(curve), (std::vector<V2>{V2(0, 0), V2(1, 0)}));
  EXPECT_EQ(curve.NumSegments(), 1);
  EXPECT_TRUE(curve.IsOk());

  // A death test runs its statement in a child process, so the curve here keeps its single segment
  // for the next check.
  EXPECT_DEATH(curve.Init(0), AssertCondition("inumsegs>0"));
  EXPECT_DEATH(curve.Init(-3), AssertCondition("inumsegs>0"));
}

TEST(MathCurve, SamplesInterpolateStraightSegments) {
  MultiCurve1DShape curve = Peak();
  // u = 0.6 lies a fifth of the way from (0.5, 1) to (1, 0), which gives 1 - 0.2 = 0.8.
  struct Case {
    float u, value;
  } cases[] = {{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {0.6f, 0.8f}, {0.75f, 0.5f}, {1, 0}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(curve.Sample(c.u), c.value) << c.u;
}

TEST(MathCurve, AnInnerVertexBelongsToTheSegmentBeforeIt) {
  // A step at u = 0.5: from 1 up to 3, written as a segment of zero length.
  MultiCurve1DShape curve;
  curve.Init(3);
  curve.SetPoint(1, 0.5f, 1);
  curve.SetPoint(2, 0.5f, 3);
  curve.SetPointAndCheck(3, 1, 3);
  // Both the rising segment and the zero-length one hold u = 0.5. The earlier one answers, so the
  // result is 1 and not 3.
  EXPECT_FLOAT_EQ(curve.Sample(0.5f), 1);
  EXPECT_FLOAT_EQ(curve.Sample(0.25f), 0.5f);
  EXPECT_FLOAT_EQ(curve.Sample(0.75f), 3);

  // A zero-length segment that is the first to hold u gives its first value,
  // not a division by zero.
  MultiCurve1DShape start;
  start.Init(2);
  start.SetPoint(1, 0, 5);
  start.SetPointAndCheck(2, 1, 5);
  EXPECT_EQ(start.Sample(0), 0);
  EXPECT_FLOAT_EQ(start.Sample(0.5f), 5);
}

TEST(MathCurve, SamplingOutsideTheRangeOrAnUnknownSegmentStops) {
  MultiCurve1DShape curve = Peak();
  EXPECT_DEATH(curve.Sample(1.5f), AssertCondition("fu <= 1.0f"));
  EXPECT_DEATH(curve.Sample(-0.1f), AssertCondition("fu >= 0.0f"));

  // Only the second segment gets the unknown type. The first still samples normally, which shows
  // that the type is looked at only for the segment that holds u.
  TypedCurve typed;
  typed.Init(2);
  typed.SetSegmentType(1, 1);
  EXPECT_FLOAT_EQ(typed.Sample(0.25f), 0);
  EXPECT_DEATH(typed.Sample(0.75f), AssertCondition("false"));
}

TEST(MathCurve, AnInvalidCurveStillSamplesInsideItsSegments) {
  MultiCurve1DShape curve = Peak();
  curve.SetPoint(0, 0.2f, 0); // no longer starts at u = 0; SetPoint allows it
  EXPECT_FALSE(curve.IsOk());
  // The first segment now runs from u = 0.2 to 0.5, so 0.35 is its middle and gives half of the
  // peak. No segment holds 0.1 any more.
  EXPECT_FLOAT_EQ(curve.Sample(0.35f), 0.5f);
  EXPECT_DEATH(curve.Sample(0.1f), AssertCondition("isegb<inumv"));
}

TEST(MathCurve, SetPointChecksTheIndexAndOptionallyTheCurve) {
  MultiCurve1DShape curve = Peak();
  curve.SetPointAndCheck(1, 0.4f, -2);
  EXPECT_EQ(curve.Vertex(1), V2(0.4f, -2));
  EXPECT_DEATH(curve.SetPoint(-1, 0, 0), AssertCondition("ipoint >= 0"));
  EXPECT_DEATH(curve.SetPoint(3, 0, 0), AssertCondition("ipoint < inumv"));
  // Moving either end vertex off u = 0 or u = 1 makes the curve invalid. SetPoint alone would
  // accept both moves.
  EXPECT_DEATH(curve.SetPointAndCheck(0, 0.1f, 0), AssertCondition("IsOk() == true"));
  EXPECT_DEATH(curve.SetPointAndCheck(2, 0.9f, 0), AssertCondition("IsOk() == true"));
}

TEST(MathCurve, SplittingInsertsTheMidpoint) {
  MultiCurve1DShape curve = Peak();
  curve.SplitSegment(0);
  EXPECT_EQ(Vertices(curve), (std::vector<V2>{V2(0, 0), V2(0.25f, 0.5f), V2(0.5f, 1), V2(1, 0)}));
  EXPECT_EQ(curve.NumSegments(), 3);
  ExpectAllLinear(curve);
  EXPECT_TRUE(curve.IsOk());
  // The curve's values do not change on a straight segment.
  EXPECT_FLOAT_EQ(curve.Sample(0.125f), 0.25f);

  // The first split moved the later segments up by one, so index 2 is now the falling segment from
  // (0.5, 1) to (1, 0), whose midpoint is (0.75, 0.5).
  curve.SplitSegment(2);
  EXPECT_EQ(Vertices(curve),
            (std::vector<V2>{V2(0, 0), V2(0.25f, 0.5f), V2(0.5f, 1), V2(0.75f, 0.5f), V2(1, 0)}));
  EXPECT_EQ(curve.NumSegments(), 4);
  EXPECT_TRUE(curve.IsOk());

  EXPECT_DEATH(curve.SplitSegment(4), AssertCondition("iseg < inumseg"));
  EXPECT_DEATH(curve.SplitSegment(-1), AssertCondition("iseg >= 0"));
}

} // namespace
