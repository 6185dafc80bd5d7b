// The camera manager, the camera base's fields, derived vectors, near test and
// up-axis rotations, on the tests' perspective camera.
#include "testing/test_camera.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vix::lev2;
using V3 = vix::TVector3<float>;
using V4 = vix::TVector4<float>;
using Quat = vix::TQuaternion<float>;
using vixtest::ExpectNear3;
using vixtest::TestPerspectiveCamera;

// A camera on a null target and viewport of one size.
struct CamRig {
  vixtest::TestCameraTarget target;
  CUIWidget viewport;
  TestPerspectiveCamera camera;

  CamRig(int x, int y, int w, int h) : viewport("view", x, y, w, h), camera(&target, &viewport) {
    target.SetSize(0, 0, w, h);
  }
};

TEST(CamMan, NewManagerHasNoCurrentCameraAndAnEmptyNameGivesANullEntry) {
  CCamMan manager;
  EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
  EXPECT_EQ(manager.GetCamera(""), nullptr);
  CamRig rig(0, 0, 64, 64);
  manager.AddCamera(&rig.camera); // its name is empty: it replaces the null entry
  EXPECT_EQ(manager.GetCamera(""), &rig.camera);
  EXPECT_EQ(manager.GetCamera("never added"), nullptr);
}

TEST(CamMan, SameNameKeepsBothInOrderAndTheSecondIsFoundAndCurrent) {
  CCamMan manager;
  CamRig first(0, 0, 64, 64), second(0, 0, 64, 64), other(0, 0, 64, 64);
  first.camera.SetName("main");
  second.camera.SetName("main");
  other.camera.SetName("side");
  manager.AddCamera(&first.camera);
  manager.AddCamera(&other.camera);
  manager.AddCamera(&second.camera);
  ASSERT_EQ(manager.GetCameras().size(), 3u);
  EXPECT_EQ(manager.GetCameras()[0], &first.camera);
  EXPECT_EQ(manager.GetCameras()[1], &other.camera);
  EXPECT_EQ(manager.GetCameras()[2], &second.camera);
  EXPECT_EQ(manager.GetCamera("main"), &second.camera);
  EXPECT_EQ(manager.GetCamera("side"), &other.camera);
  EXPECT_EQ(manager.GetCurrentCamera(), &second.camera);
  manager.SetCurrentCamera(&first.camera);
  EXPECT_EQ(manager.GetCurrentCamera(), &first.camera);
}

TEST(Camera, InitialValues) {
  CamRig rig(0, 0, 64, 64);
  const CCamera& c = rig.camera;
  EXPECT_EQ(c.GetName(), "");
  EXPECT_EQ(c.GetOrientation(), Quat(0, -1, 0, 0));
  EXPECT_EQ(c.GetViewDistance(), 2400.0f);
  EXPECT_EQ(c.GetPointOfInterest(), V4(0, 0, 0, 1));
  EXPECT_EQ(c.GetOffsetNow(), V4(0, 0, 0, 1));
  EXPECT_EQ(c.GetOffsetBefore(), V4(0, 0, 0, 1));
  EXPECT_EQ(c.GetCenterNear(), V3(0, 0, 0));
  EXPECT_FALSE(c.IsNear());
  EXPECT_EQ(rig.camera.GetPicker().mUnprojectMatrix, vix::TMatrix4<float>());
  EXPECT_EQ(rig.camera.GetPicker().mPivot, V3(0, 0, 0));
}

TEST(Camera, CommonPostSetupDerivesAxesCornersCentresAndTheEyePoint) {
  CamRig rig(0, 0, 200, 100);
  rig.camera.SetPointOfInterest(V4(1, 2, 3, 1));
  rig.camera.SetViewDistance(10.0f);
  rig.camera.LookAt(V3(0, 0, -20), V3(0, 0, 0), V3(0, 1, 0), 1.0f, 100.0f);
  const CameraData& data = rig.camera.GetCameraData();
  const auto& iv = data.GetIVMatrix();
  EXPECT_EQ(rig.camera.GetRightAxis(), V4(iv.mElements[0][0], iv.mElements[0][1], iv.mElements[0][2], 1));
  EXPECT_EQ(rig.camera.GetUpAxis(), V4(iv.mElements[1][0], iv.mElements[1][1], iv.mElements[1][2], 1));
  // Looking along +Z from z = -20: the near plane at z = -19, the far at 80.
  ExpectNear3(rig.camera.GetCenterNear(), V3(0, 0, -19), 1e-3f, "centre near");
  ExpectNear3(rig.camera.GetCenterFar(), V3(0, 0, 80), 1e-2f, "centre far");
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(data.GetFrustum().mNearCorners[i].z, -19.0f, 1e-3f);
    EXPECT_NEAR(data.GetFrustum().mFarCorners[i].z, 80.0f, 1e-2f);
  }
  // The corners go (0, 0), (w, 0), (w, h), (0, h): top edge first, y down.
  EXPECT_GT(data.GetFrustum().mNearCorners[0].y, data.GetFrustum().mNearCorners[3].y);
  // A 200 x 100 viewport: the near rectangle is twice as wide as it is high.
  const V3* nc = data.GetFrustum().mNearCorners;
  EXPECT_NEAR((nc[1] - nc[0]).Mag(), 2.0f * (nc[3] - nc[0]).Mag(), 1e-4f);
  ExpectNear3(rig.camera.GetEyePoint().GetXYZ(), V3(1, 2, -7), 1e-4f, "eye point");
  EXPECT_EQ(rig.camera.GetEyePoint().w, 1.0f);
}

TEST(Camera, NearThresholdHasHysteresis) {
  CamRig rig(0, 0, 200, 100);
  rig.camera.LookAt(V3(0, 0, -20), V3(0, 0, 0), V3(0, 1, 0));
  V3 up, right;
  rig.camera.GetCameraData().GetPixelLengthVectors(V3(0, 0, 0), vix::TVector2<float>(200, 100), up, right);
  const float m = right.Mag() / 1000.0f;
  const V3 eye = rig.camera.GetEyePoint().GetXYZ();
  // Each step puts the eye k * m from the reference point.
  struct Step {
    float k;
    bool near;
  };
  const Step steps[] = {
      {0.5f, false}, // the first previous offset is (0, 0, 0, 1), longer than m
      {1.5f, true},  // before 0.5 m < m < now 1.5 m
      {3.0f, true},  // stays set while m is below the offset
      {0.5f, false}, // m exceeds the offset: cleared
      {0.25f, false}, // before and now both below m
      {2.0f, true},   // before 0.25 m < m < now 2 m
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    rig.camera.SetReferencePoint(V4(eye.x - steps[i].k * m, eye.y, eye.z, 1));
    EXPECT_EQ(rig.camera.CheckNearThreshold(), steps[i].near) << "step " << i;
  }
  EXPECT_NEAR(rig.camera.GetOffsetBefore().x, 0.25f * m, 1e-9f);
  EXPECT_NEAR(rig.camera.GetOffsetNow().x, 2.0f * m, 1e-9f);
}

struct UpCase {
  const char* name;
  V3 eye, target, up;
  bool x, y, z;
  V4 axis; // w unused; zero axis: identity
};

class CameraUpAxis : public ::testing::TestWithParam<UpCase> {};

TEST_P(CameraUpAxis, NearTestsAndRotation) {
  const UpCase& c = GetParam();
  CamRig rig(0, 0, 100, 100);
  rig.camera.LookAt(c.eye, c.target, c.up);
  EXPECT_EQ(rig.camera.IsUpNearX(), c.x);
  EXPECT_EQ(rig.camera.IsUpNearY(), c.y);
  EXPECT_EQ(rig.camera.IsUpNearZ(), c.z);
  const float angle = 0.75f;
  Quat expected;
  if (c.axis.MagSquared() > 0.0f)
    expected.FromAxisAngle(V4(c.axis.x, c.axis.y, c.axis.z, angle));
  EXPECT_EQ(rig.camera.RotationAboutUpAxis(angle), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraUpAxis,
    ::testing::Values(UpCase{"UpY", V3(0, 0, -10), V3(0, 0, 0), V3(0, 1, 0), false, true, false, V4(0, 1, 0, 0)},
                      UpCase{"UpX", V3(0, 0, -10), V3(0, 0, 0), V3(1, 0, 0), true, false, false, V4(1, 0, 0, 0)},
                      UpCase{"UpZ", V3(0, 10, 0), V3(0, 0, 0), V3(0, 0, 1), false, false, true, V4(0, 0, 1, 0)},
                      UpCase{"UpNegativeZ", V3(0, 10, 0), V3(0, 0, 0), V3(0, 0, -1), false, false, true,
                             V4(0, 0, 1, 0)},
                      // Up (1, 1, 1) / sqrt 3: no axis is within 0.707.
                      UpCase{"Diagonal", V3(-10, 10, 0), V3(0, 0, 0), V3(1, 1, 1), false, false, false,
                             V4(0, 0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
