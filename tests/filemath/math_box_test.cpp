// The geometry of axis-aligned boxes: corners and bounding planes.
#include "vix/math/box.h"

#include "testing/death.h"

#include "math_expect.h"

#include <gtest/gtest.h>

using namespace vix;

namespace {

using V3 = TVector3<float>;

TEST(MathBox, AFreshBoxHasZeroCornersAndPlanes) {
  mathtest::OverGarbage<AABoxShape> box;
  EXPECT_EQ(box.value->Min(), V3(0, 0, 0));
  EXPECT_EQ(box.value->Max(), V3(0, 0, 0));
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(box.value->Plane(i).GetNormal(), V3(0, 0, 0)) << i;
    EXPECT_EQ(box.value->Plane(i).GetD(), 0) << i;
  }
}

TEST(MathBox, PlanesComeInPairsPerAxisWithInwardNormals) {
  AABoxShape box;
  box.mMin = V3(-1, -2, -3);
  box.mMax = V3(4, 5, 6);
  // The planes are stored apart from the corners, so they must be computed again after mMin or
  // mMax is assigned directly.
  box.ComputePlanes();
  struct Case {
    V3 normal;
    float d;
  } expected[] = {
      {V3(1, 0, 0), 1},  {V3(-1, 0, 0), 4}, {V3(0, 1, 0), 2},
      {V3(0, -1, 0), 5}, {V3(0, 0, 1), 3},  {V3(0, 0, -1), 6},
  };
  // Planes 2n and 2n + 1 belong to axis n, the Min face first. A point's distance is its product
  // with the normal plus d: on the face x = 4 with normal (-1, 0, 0) that is -4 + 4 = 0.
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(box.Plane(i).GetNormal(), expected[i].normal) << i;
    EXPECT_EQ(box.Plane(i).GetD(), expected[i].d) << i;
  }
}

TEST(MathBox, EveryCornerLiesOnItsThreeFacesAndInFrontOfTheOthers) {
  AABoxShape box(V3(-1, -2, -3), V3(1, 2, 3));
  for (int corner = 0; corner < 8; corner++) {
    V3 p = box.Corner(corner);
    for (int axis = 0; axis < 3; axis++) {
      // Bit n of the corner number selects Min or Max on axis n, and the same bit picks the face
      // within the axis pair. Corner 5 is binary 101, so it lies on planes 1, 2 and 5.
      int touching = (corner >> axis) & 1; // 1: the corner is on the Max face
      EXPECT_NEAR(box.Plane(axis * 2 + touching).GetPointDistance(p), 0, 1e-6) << corner << " " << axis;
      EXPECT_TRUE(box.Plane(axis * 2 + touching).IsPointOnPlane(p));
      // The opposite face is a full box width away, 2, 4 or 6 along the three axes, and the
      // distance is positive because normals point inward.
      EXPECT_NEAR(box.Plane(axis * 2 + 1 - touching).GetPointDistance(p), 2 * float(axis + 1), 1e-6)
          << corner << " " << axis;
    }
  }
}

TEST(MathBox, InsideMeansInFrontOfAllSixPlanes) {
  AABoxShape box(V3(-1, -2, -3), V3(1, 2, 3));
  struct Case {
    V3 point;
    bool inside;
  } cases[] = {
      {V3(0, 0, 0), true},      {V3(0.9f, 1.9f, 2.9f), true}, {V3(-0.9f, -1.9f, -2.9f), true},
      {V3(1.1f, 0, 0), false},  {V3(-1.1f, 0, 0), false},     {V3(0, 2.1f, 0), false},
      {V3(0, -2.1f, 0), false}, {V3(0, 0, 3.1f), false},      {V3(0, 0, -3.1f), false},
  };
  for (const Case& c : cases) {
    bool inFront = true;
    // One plane with the point behind it is enough to rule the point out. For x = 1.1 plane 1
    // gives -1.1 + 1 = -0.1, while the other five are still in front.
    for (int i = 0; i < 6; i++)
      inFront = inFront && box.Plane(i).IsPointInFront(c.point);
    EXPECT_EQ(inFront, c.inside) << c.point.x << "," << c.point.y << "," << c.point.z;
  }
}

// Adding 1, 2 or 4 to the number moves the corner from Min to Max in x, y or z, so 0 is the Min
// corner and 7 the Max corner.
TEST(MathBox, CornersAreNumberedByBits) {
  AABoxShape box(V3(-1, -2, -3), V3(1, 2, 3));
  EXPECT_EQ(box.Corner(0), V3(-1, -2, -3));
  EXPECT_EQ(box.Corner(1), V3(1, -2, -3));
  EXPECT_EQ(box.Corner(2), V3(-1, 2, -3));
  EXPECT_EQ(box.Corner(4), V3(-1, -2, 3));
  EXPECT_EQ(box.Corner(7), V3(1, 2, 3));
}

// Tests the first index past the end and the last one before the start; both must stop instead of
// reading outside the six planes.
TEST(MathBox, PlaneIndexOutOfRangeStops) {
  AABoxShape box;
  EXPECT_DEATH(box.Plane(6), vixtest::AssertCondition("index >= 0 && index < 6"));
  EXPECT_DEATH(box.Plane(-1), vixtest::AssertCondition("index >= 0 && index < 6"));
}

} // namespace
