// Axis-plane picking: widget-relative pick rays, the three plane
// intersections, kept angles, the zero-length ray and the missing viewport.
#include "testing/death.h"
#include "testing/test_camera.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/math/functions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vix::lev2;
using V3 = vix::TVector3<float>;
using M4 = vix::TMatrix4<float>;
using vixtest::ExpectNear3;
using vixtest::TestPerspectiveCamera;

// A camera looking from eye at target on a null target and a viewport.
struct PickRig {
  // Target and viewport are declared before the camera because its constructor takes their
  // addresses. Members are built in this order and destroyed in reverse.
  vixtest::TestCameraTarget target;
  CUIWidget viewport;
  TestPerspectiveCamera camera;
  AxisPlanePicker picker;

  PickRig(int x, int y, int w, int h, const V3& eye, const V3& at, const V3& up)
      : viewport("view", x, y, w, h), camera(&target, &viewport) {
    target.SetSize(0, 0, w, h);
    camera.LookAt(eye, at, up, 1.0f, 100.0f);
    // Sets the matrix directly, so a test can compute rays and intersections without calling Init
    // first.
    picker.mUnprojectMatrix = camera.GetCameraData().GetIVPMatrix();
  }
};

TEST(AxisPlanePicker, WindowPointsAreRelativeToTheWidget) {
  PickRig rig(100, 50, 200, 100, V3(0, 0, -20), V3(0, 0, 0), V3(0, 1, 0));
  // Looking along +Z, every ray crosses the XY plane.
  ASSERT_TRUE(rig.picker.Init(100, 50, rig.camera.GetCameraData().GetIVPMatrix(), vix::TQuaternion<float>(),
                               &rig.viewport));
  V3 direction, origin;
  // The widget starts at (100, 50), so this window point is its top-left corner. Taken as a widget
  // point it would be the centre of the 200 x 100 area, and the corner checks below would fail.
  rig.picker.ComputePickRay(100, 50, direction, origin, &rig.viewport);
  ExpectNear3(origin, rig.picker.mNearCorners[0], 1e-5f, "top-left corner");
  ExpectNear3(origin, rig.camera.GetCameraData().GetFrustum().mNearCorners[0], 1e-5f, "frustum corner");
  // The global diagnostic point must be the very origin that was returned, hence the tolerance of
  // zero.
  ExpectNear3(gPickRayNear.GetXYZ(), origin, 0.0f, "diagnostic near point");
  EXPECT_EQ(gPickRayNear.w, 1.0f);
  V3 far = rig.picker.mFarCorners[0];
  V3 expected = far - origin;
  expected.Normalize();
  ExpectNear3(direction, expected, 1e-5f, "direction");
  // The far point is about 100 units away, so its rounding error is larger and the tolerance is
  // wider than for the near point.
  ExpectNear3(gPickRayFar.GetXYZ(), far, 1e-3f, "diagnostic far point");
}

TEST(AxisPlanePicker, StraightDownHitsTheXZPlaneOnlyAndKeepsTheOtherAngles) {
  // From (3, 10, 4) looking down: the viewport centre's ray is (0, -1, 0).
  PickRig rig(0, 0, 200, 100, V3(3, 10, 4), V3(3, 0, 4), V3(0, 0, 1));
  // Recognisable start values for the two planes this ray will miss, to show that a miss hands
  // back the old angle.
  rig.picker.mfYZAngle = 1.25f;
  rig.picker.mfXYAngle = 2.5f;
  V3 direction, origin;
  rig.picker.ComputePickRay(100, 50, direction, origin, &rig.viewport);
  ExpectNear3(direction, V3(0, -1, 0), 1e-5f, "direction");
  // The ray starts on the near plane, one unit below the eye, so y is 10 - 1 = 9.
  ExpectNear3(origin, V3(3, 9, 4), 1e-4f, "origin on the near plane");

  V3 hit(7, 7, 7);
  float angle = -1.0f;
  // From y = 9 the ray reaches y = 0 after 9 units and keeps x = 3 and z = 4. The angle is taken
  // from these two coordinates and is both returned and stored.
  EXPECT_TRUE(rig.picker.IntersectXZ(100, 50, hit, angle, &rig.viewport));
  ExpectNear3(hit, V3(3, 0, 4), 1e-4f, "XZ hit");
  EXPECT_NEAR(angle, vix::CalcPolarAngle(3, 4), 1e-5f);
  EXPECT_EQ(angle, rig.picker.mfXZAngle);
  EXPECT_TRUE(rig.picker.mbXZHit);
  EXPECT_EQ(rig.picker.mXZNormal, V3(0, 1, 0));
  EXPECT_EQ(rig.picker.mXZPlane.n, V3(0, 1, 0));
  // The plane goes through the world origin, so its distance is 0.
  EXPECT_EQ(rig.picker.mXZPlane.d, 0.0f);

  // The ray runs parallel to the YZ and XY planes and cannot meet them. The call answers false and
  // writes the stored angle to the output, yet the plane's normal is still set.
  EXPECT_FALSE(rig.picker.IntersectYZ(100, 50, hit, angle, &rig.viewport));
  EXPECT_EQ(angle, 1.25f);
  EXPECT_EQ(rig.picker.mYZNormal, V3(1, 0, 0));
  EXPECT_FALSE(rig.picker.IntersectXY(100, 50, hit, angle, &rig.viewport));
  EXPECT_EQ(angle, 2.5f);
  EXPECT_EQ(rig.picker.mXYNormal, V3(0, 0, 1));
}

TEST(AxisPlanePicker, AnglesComeFromAbsoluteHitCoordinatesOfEachPlane) {
  // The centre ray from (11, 12, 13) towards (1, 2, 3) crosses each axis plane
  // away from the origin.
  const V3 eye(11, 12, 13);
  PickRig rig(0, 0, 200, 100, eye, V3(1, 2, 3), V3(0, 1, 0));
  V3 d = V3(1, 2, 3) - eye;
  d.Normalize();
  // The picker's rays start on the near plane, not at the eye. Both lie on the same line, so the
  // hits are the same and only t differs.
  const V3 o = rig.camera.GetCenterNear();
  auto at = [&](float t) { return o + d * t; };
  // Planes x = 0, y = 0, z = 0 at t = -o.x / d.x and so on.
  const V3 yz = at(-o.x / d.x), xz = at(-o.y / d.y), xy = at(-o.z / d.z);
  EXPECT_TRUE(rig.picker.IntersectAll(100, 50, &rig.viewport));
  EXPECT_TRUE(rig.picker.mbXZHit && rig.picker.mbXYHit && rig.picker.mbYZHit);
  // Each angle uses the hit's world coordinates in the order of the plane's name: x and z, y and
  // z, x and y.
  EXPECT_NEAR(rig.picker.mfXZAngle, vix::CalcPolarAngle(xz.x, xz.z), 1e-3f);
  EXPECT_NEAR(rig.picker.mfYZAngle, vix::CalcPolarAngle(yz.y, yz.z), 1e-3f);
  EXPECT_NEAR(rig.picker.mfXYAngle, vix::CalcPolarAngle(xy.x, xy.y), 1e-3f);

  // Init stores the hits and start angles and answers the XY hit.
  EXPECT_TRUE(rig.picker.Init(100, 50, rig.camera.GetCameraData().GetIVPMatrix(),
                              vix::TQuaternion<float>(1, 0, 0, 0), &rig.viewport));
  EXPECT_EQ(rig.picker.mOrientation, vix::TQuaternion<float>(1, 0, 0, 0));
  ExpectNear3(rig.picker.mXZHit, xz, 1e-3f, "XZ hit");
  ExpectNear3(rig.picker.mYZHit, yz, 1e-3f, "YZ hit");
  ExpectNear3(rig.picker.mXYHit, xy, 1e-3f, "XY hit");
  // At Init the start angles equal the current ones, so a drag begins with a difference of zero.
  EXPECT_EQ(rig.picker.mfXZStartAngle, rig.picker.mfXZAngle);
  EXPECT_EQ(rig.picker.mfYZStartAngle, rig.picker.mfYZAngle);
  EXPECT_EQ(rig.picker.mfXYStartAngle, rig.picker.mfXYAngle);
  ExpectNear3(rig.picker.mViewDirection, d, 1e-4f, "view direction");
  ExpectNear3(rig.picker.mCenterNear, o, 1e-4f, "centre near");
  // Both screen edges are unit vectors. The x edge is also at right angles to the view direction,
  // as it lies in the near plane.
  EXPECT_NEAR(rig.picker.mScreenXEdge.Mag(), 1.0f, 1e-5f);
  EXPECT_NEAR(rig.picker.mScreenYEdge.Mag(), 1.0f, 1e-5f);
  EXPECT_NEAR(rig.picker.mScreenXEdge.Dot(d), 0.0f, 1e-4f);
}

TEST(AxisPlanePicker, CoincidingNearAndFarPointsMeetNoPlaneAndKeepTheAngles) {
  PickRig rig(0, 0, 200, 100, V3(3, 10, 4), V3(3, 0, 4), V3(0, 0, 1));
  // Depth no longer reaches the result: near and far points are one point.
  for (float& e : rig.picker.mUnprojectMatrix.mElements[2])
    e = 0.0f;
  // Three different values, so an angle returned for the wrong plane would be noticed.
  rig.picker.mfXZAngle = 0.5f;
  rig.picker.mfYZAngle = 1.5f;
  rig.picker.mfXYAngle = 2.5f;
  // Starts away from zero, so the check below proves that the direction was written. With no
  // distance between near and far point it must come out as the zero vector, not as the result of
  // a division by zero.
  V3 direction(9, 9, 9), origin;
  rig.picker.ComputePickRay(100, 50, direction, origin, &rig.viewport);
  EXPECT_EQ(direction, V3(0, 0, 0));
  V3 hit(7, 7, 7);
  float angle = 0.0f;
  EXPECT_FALSE(rig.picker.IntersectXZ(100, 50, hit, angle, &rig.viewport));
  EXPECT_EQ(angle, 0.5f);
  EXPECT_FALSE(rig.picker.IntersectYZ(100, 50, hit, angle, &rig.viewport));
  EXPECT_EQ(angle, 1.5f);
  EXPECT_FALSE(rig.picker.IntersectXY(100, 50, hit, angle, &rig.viewport));
  EXPECT_EQ(angle, 2.5f);
  // None of the three misses wrote to the hit point, so callers must look at the returned flag
  // before using it.
  EXPECT_EQ(hit, V3(7, 7, 7));
}

using PickerCall = std::function<void(AxisPlanePicker&)>;

// Each parameter pairs a test name with the call to make, so one test body covers all operations
// that take a viewport.
class AxisPlanePickerDeath : public ::testing::TestWithParam<std::pair<const char*, PickerCall>> {};

TEST_P(AxisPlanePickerDeath, NoViewportStops) {
  // A new picker is enough, because each call is expected to stop at the viewport check.
  AxisPlanePicker picker;
  EXPECT_DEATH(GetParam().second(picker), vixtest::AssertCondition("pVP != 0"));
}

// The first member of each pair becomes the test's name suffix, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, AxisPlanePickerDeath,
    ::testing::Values(
        std::pair<const char*, PickerCall>{"Init",
                                           [](AxisPlanePicker& p) {
                                             p.Init(0, 0, M4(), vix::TQuaternion<float>(), nullptr);
                                           }},
        std::pair<const char*, PickerCall>{"ComputePickRay",
                                           [](AxisPlanePicker& p) {
                                             V3 d, o;
                                             p.ComputePickRay(0, 0, d, o, nullptr);
                                           }},
        std::pair<const char*, PickerCall>{"IntersectXZ",
                                           [](AxisPlanePicker& p) {
                                             V3 h;
                                             float a;
                                             p.IntersectXZ(0, 0, h, a, nullptr);
                                           }},
        std::pair<const char*, PickerCall>{"IntersectYZ",
                                           [](AxisPlanePicker& p) {
                                             V3 h;
                                             float a;
                                             p.IntersectYZ(0, 0, h, a, nullptr);
                                           }},
        std::pair<const char*, PickerCall>{"IntersectXY",
                                           [](AxisPlanePicker& p) {
                                             V3 h;
                                             float a;
                                             p.IntersectXY(0, 0, h, a, nullptr);
                                           }},
        std::pair<const char*, PickerCall>{"IntersectAll",
                                           [](AxisPlanePicker& p) { p.IntersectAll(0, 0, nullptr); }}),
    [](const auto& info) { return std::string(info.param.first); });

} // namespace
