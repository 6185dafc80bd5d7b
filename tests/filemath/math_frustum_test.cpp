// Frustums rebuilt from a view and a projection with clip depth 0 to 1.
#include "vix/math/frustum.h"
#include "vix/math/intersect.h"
#include "vix/math/matrix4.h"

#include "math_frustum.h"
#include "testing/death.h"

#include <gtest/gtest.h>

namespace {

using V3 = vix::TVector3<float>;

// Takes the same camera parameters as mathtest::MakeFrustum, with the same up vector and square
// aspect, but derives everything through SetFromMatrices. That lets the two results be compared
// directly.
vix::Frustum FromLook(const V3& eye, const V3& target, float fovy, float fnear, float ffar) {
  vix::TMatrix4<float> view, proj;
  view.LookAt(eye, target, V3(0, 1, 0));
  proj.Perspective(fovy, 1.0f, fnear, ffar);
  vix::Frustum f;
  f.SetFromMatrices(view, proj);
  return f;
}

void ExpectNear(const V3& a, const V3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(MathFrustumFromMatrices, CornersCentreAndEndPlanesOfALookAlongZ) {
  // With a 90 degree field of view and a square aspect, the half-width equals the depth, so the
  // corners lie at |x| = |y| = 1 on the near plane and 100 on the far one.
  const vix::Frustum f = FromLook(V3(0, 0, 0), V3(0, 0, 1), 90.0f, 1.0f, 100.0f);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(f.mNearCorners[k].z, 1.0f, 1e-3f) << k;
    EXPECT_NEAR(f.mFarCorners[k].z, 100.0f, 1e-1f) << k;
    EXPECT_NEAR(std::abs(f.mNearCorners[k].x), 1.0f, 1e-3f) << k;
    EXPECT_NEAR(std::abs(f.mFarCorners[k].y), 100.0f, 1e-1f) << k;
  }
  // Corner k comes from clip (x, y) = (-1,-1), (1,-1), (1,1), (-1,1): the
  // projection mirrors x, so clip x = -1 lies at world +x.
  EXPECT_GT(f.mNearCorners[0].x, 0.0f);
  EXPECT_LT(f.mNearCorners[0].y, 0.0f);
  EXPECT_LT(f.mNearCorners[2].x, 0.0f);
  EXPECT_GT(f.mNearCorners[2].y, 0.0f);
  // The centre is the mean of the eight corners: z = (1 + 100) / 2 = 50.5.
  ExpectNear(f.mCenter, V3(0, 0, 50.5f), 1e-2f);
  ExpectNear(f.mPlanes[vix::Frustum::kNear].n, V3(0, 0, 1), 1e-5f);
  // A plane holds the points where n.p + d = 0, and its normal points into the frustum. Near: 1 -
  // 1 = 0 at z = 1. Far: -100 + 100 = 0 at z = 100.
  EXPECT_NEAR(f.mPlanes[vix::Frustum::kNear].d, -1.0f, 1e-3f);
  ExpectNear(f.mPlanes[vix::Frustum::kFar].n, V3(0, 0, -1), 1e-5f);
  EXPECT_NEAR(f.mPlanes[vix::Frustum::kFar].d, 100.0f, 1e-1f);
}

TEST(MathFrustumFromMatrices, AgreesWithTheCameraBuiltFrustumOnPointsInsideAndOut) {
  const V3 eye(5, -3, 2);
  const V3 target(20, 4, 30);
  const vix::Frustum built = FromLook(eye, target, 60.0f, 2.0f, 80.0f);
  const vix::Frustum camera = mathtest::MakeFrustum(eye, target, 60.0f, 2.0f, 80.0f);
  const V3 forward = (target - eye).Normal();
  struct Case {
    V3 point;
    bool inside;
  };
  // At depth 40 a 60 degree field of view reaches 40 * tan(30) = 23.1 to each side, so the
  // sideways offsets of 40 fall outside.
  const Case cases[] = {
      {eye + forward * 40.0f, true},
      {eye + forward * 1.0f, false},   // before the near plane
      {eye + forward * 81.0f, false},  // beyond the far plane
      {eye - forward * 10.0f, false},  // behind the eye
      {eye + forward * 40.0f + V3(0, 60, 0), false},
      {eye + forward * 40.0f + V3(0, -60, 0), false},
      {eye + forward * 40.0f + forward.Cross(V3(0, 1, 0)).Normal() * 40.0f, false},
      {eye + forward * 40.0f - forward.Cross(V3(0, 1, 0)).Normal() * 40.0f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vix::FrustumContainsPoint(built, c.point), c.inside)
        << c.point.x << " " << c.point.y << " " << c.point.z;
    EXPECT_EQ(vix::FrustumContainsPoint(camera, c.point), c.inside);
  }
  // Every side plane of the one is a side plane of the other.
  for (int i = 2; i < 6; ++i) {
    // The side order differs between the two. MakeFrustum starts at window (0, 0), which is clip
    // (-1, 1), while SetFromMatrices starts at clip (-1, -1), so planes 4 and 5 trade places and
    // each plane has to be searched for.
    bool matched = false;
    for (int j = 2; j < 6; ++j)
      matched = matched || built.mPlanes[i].IsEqual(camera.mPlanes[j]);
    EXPECT_TRUE(matched) << i;
  }
}

TEST(MathFrustumFromMatrices, SideOrderFollowsClipSpaceAndEveryPlaneFacesTheCentre) {
  const vix::Frustum f = FromLook(V3(0, 0, 0), V3(0, 0, 1), 90.0f, 1.0f, 100.0f);
  // Each side plane contains the corners of its clip-space side.
  const struct {
    // Plane 2 is the side at clip x = -1, plane 3 at x = 1, plane 4 at y = -1 and plane 5 at y =
    // 1.
    int plane;
    int corners[2];
  } sides[] = {{2, {0, 3}}, {3, {1, 2}}, {4, {0, 1}}, {5, {2, 3}}};
  for (const auto& side : sides)
    for (int k : side.corners) {
      EXPECT_NEAR(f.mPlanes[side.plane].GetPointDistance(f.mNearCorners[k]), 0.0f, 1e-3f) << side.plane;
      EXPECT_NEAR(f.mPlanes[side.plane].GetPointDistance(f.mFarCorners[k]), 0.0f, 1e-1f) << side.plane;
    }
  for (int i = 0; i < 6; ++i)
    EXPECT_GT(f.mPlanes[i].GetPointDistance(f.mCenter), 0.0f) << i;
}

TEST(MathFrustumFromMatrices, ASingularViewStops) {
  vix::TMatrix4<float> view, proj;
  // A zero scale clears the first three diagonal elements, so view * proj has no inverse and the
  // assertion of the matrix inversion fires.
  view.SetScale(0.0f);
  proj.Perspective(90.0f, 1.0f, 1.0f, 100.0f);
  vix::Frustum f;
  EXPECT_DEATH(f.SetFromMatrices(view, proj), vixtest::AssertCondition("0"));
}

} // namespace
