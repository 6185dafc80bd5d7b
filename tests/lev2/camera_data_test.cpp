// Camera data: defaults, the matrix pairs, frustum corners, directions and
// planes, and the pixel-length vectors.
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using V3 = vix::TVector3<float>;
using M4 = vix::TMatrix4<float>;

// Compares one component at a time with non-fatal checks, so a single failure still reports the
// other axes; `what` labels each message.
void ExpectNear(const V3& a, const V3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(CameraData, Defaults) {
  CameraData camera;
  EXPECT_EQ(camera.GetEye(), V3(0, 0, 0));
  EXPECT_EQ(camera.GetTarget(), V3(0, 0, 1));
  EXPECT_EQ(camera.GetUp(), V3(0, 1, 0));
  EXPECT_EQ(camera.GetFovY(), 17.0f);
  EXPECT_EQ(camera.GetNear(), 100.0f);
  EXPECT_EQ(camera.GetFar(), 750.0f);
  EXPECT_EQ(camera.GetWidth(), 1.0f);
  EXPECT_EQ(camera.GetHeight(), 1.0f);
  EXPECT_EQ(camera.GetAspect(), 1.0f);
  for (const M4* m : {&camera.GetPMatrix(), &camera.GetVMatrix(), &camera.GetIVMatrix(), &camera.GetIVPMatrix(),
                      &camera.GetVPMatrix()})
    EXPECT_EQ(*m, M4());
  // Until CalcMatrices has run, the directions are zero vectors, not unit ones.
  EXPECT_EQ(camera.GetViewDirection(), V3(0, 0, 0));
  EXPECT_EQ(camera.GetXNormal(), V3(0, 0, 0));
  EXPECT_EQ(camera.GetFrustum().mCenter, V3(0, 0, 0));
  EXPECT_EQ(camera.GetFrustum().mPlanes[0].d, 0.0f);
  EXPECT_EQ(camera.GetGfxTarget(), nullptr);
}

TEST(CameraData, SetViewStoresTheSixValues) {
  CameraData camera;
  // Each value differs from its default (near 1 against 100, up along z instead of y), so a setter
  // that dropped one would fail here.
  camera.SetView(V3(1, 2, 3), V3(4, 5, 6), V3(0, 0, 1), 1.0f, 25000.0f, 70.0f);
  EXPECT_EQ(camera.GetEye(), V3(1, 2, 3));
  EXPECT_EQ(camera.GetTarget(), V3(4, 5, 6));
  EXPECT_EQ(camera.GetUp(), V3(0, 0, 1));
  EXPECT_EQ(camera.GetNear(), 1.0f);
  EXPECT_EQ(camera.GetFar(), 25000.0f);
  EXPECT_EQ(camera.GetFovY(), 70.0f);
}

TEST(CameraData, WithoutATargetTheFrustumComesFromIdentityInverses) {
  CameraData camera;
  camera.CalcMatrices();
  const vix::Frustum& f = camera.GetFrustum();
  // Pixel corners (0, 0), (1, 0), (1, 1), (0, 1) in that order: pixel y runs down while
  // unprojected y runs up, so (0, 0) becomes (-1, 1). Depth passes through the identity unchanged,
  // 0 for near and 1 for far.
  const V3 nearCorners[4] = {V3(-1, 1, 0), V3(1, 1, 0), V3(1, -1, 0), V3(-1, -1, 0)};
  for (int i = 0; i < 4; ++i) {
    ExpectNear(f.mNearCorners[i], nearCorners[i], 1e-6f, "near corner");
    ExpectNear(f.mFarCorners[i], V3(nearCorners[i].x, nearCorners[i].y, 1), 1e-6f, "far corner");
  }
  // The centre (0, 0) of the 1 x 1 viewport, from depth 0 to depth 1.
  ExpectNear(camera.GetViewDirection(), V3(0, 0, 1), 1e-6f, "view direction");
  EXPECT_EQ(camera.GetXNormal(), V3(1, 0, 0));
  EXPECT_EQ(camera.GetYNormal(), V3(0, 1, 0));
  EXPECT_EQ(camera.GetPMatrix(), M4());
}

class CameraDataOnATarget : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(CameraDataOnATarget, MatricesCornersDirectionsAndPlanes) {
  const auto [w, h] = GetParam();
  GfxTargetDummy target;
  target.SetSize(0, 0, w, h);
  CameraData camera;
  camera.SetView(V3(10, 20, -30), V3(0, 5, 100), V3(0, 1, 0), 1.0f, 2500.0f, 70.0f);
  camera.SetGfxTarget(&target);
  vix::Frustum& frustum = camera.GetFrustum();
  // A marker value planted before CalcMatrices; the last check of this test reads it back through
  // the same reference.
  frustum.mCenter = V3(7, 8, 9);
  camera.CalcMatrices();

  EXPECT_EQ(camera.GetWidth(), float(w));
  EXPECT_EQ(camera.GetHeight(), float(h));
  EXPECT_FLOAT_EQ(camera.GetAspect(), float(w) / float(h));
  M4 p, v;
  // The target's own projection and view, built from the arguments given to SetView. Exact
  // equality holds only if the camera passes the same values to the same calls.
  target.Persp(p, 70.0f, float(w) / float(h), 1.0f, 2500.0f);
  target.LookAt(v, V3(10, 20, -30), V3(0, 5, 100), V3(0, 1, 0));
  EXPECT_EQ(camera.GetPMatrix(), p);
  EXPECT_EQ(camera.GetVMatrix(), v);
  // View first, then projection; the other order gives a different matrix.
  EXPECT_EQ(camera.GetVPMatrix(), v * p);

  // The engine's pair.
  M4 ep, ev, ivp, iv;
  // The frustum and the axis normals are checked against inverses of this second pair, built by
  // the matrix class itself and not by the target.
  ep.Perspective(70.0f, float(w) / float(h), 1.0f, 2500.0f);
  ev.LookAt(V3(10, 20, -30), V3(0, 5, 100), V3(0, 1, 0));
  ivp.GEMSInverse(ev * ep);
  iv.GEMSInverse(ev);
  // The first three rows of the inverse view matrix hold the camera's axes in world space; row 0
  // is x, row 1 is y.
  EXPECT_EQ(camera.GetXNormal(), V3(iv.mElements[0][0], iv.mElements[0][1], iv.mElements[0][2]));
  EXPECT_EQ(camera.GetYNormal(), V3(iv.mElements[1][0], iv.mElements[1][1], iv.mElements[1][2]));

  const int32_t viewport[6] = {0, 0, w, h, w, h};
  const float xs[4] = {0, float(w), float(w), 0};
  const float ys[4] = {0, 0, float(h), float(h)};
  for (int i = 0; i < 4; ++i) {
    V3 n, f;
    M4::UnProject(vix::TVector4<float>(xs[i], ys[i], 0), ivp, viewport, n);
    M4::UnProject(vix::TVector4<float>(xs[i], ys[i], 1), ivp, viewport, f);
    EXPECT_EQ(frustum.mNearCorners[i], n);
    EXPECT_EQ(frustum.mFarCorners[i], f);
  }
  // The centre is the integer half of the viewport.
  V3 nc, fc;
  // Integer division matters for the odd size: 641 x 481 gives (320, 240), not (320.5, 240.5), and
  // the exact comparison of the direction below would notice the half pixel.
  M4::UnProject(vix::TVector4<float>(float(w / 2), float(h / 2), 0), ivp, viewport, nc);
  M4::UnProject(vix::TVector4<float>(float(w / 2), float(h / 2), 1), ivp, viewport, fc);
  V3 dir = fc - nc;
  dir.Normalize();
  EXPECT_EQ(camera.GetViewDirection(), dir);
  EXPECT_NEAR(camera.GetViewDirection().Mag(), 1.0f, 1e-5f);
  EXPECT_NEAR(camera.GetFarPlaneXDirection().Mag(), 1.0f, 1e-5f);
  EXPECT_NEAR(camera.GetFarPlaneYDirection().Mag(), 1.0f, 1e-5f);

  EXPECT_EQ(frustum.mPlanes[0].n, camera.GetViewDirection());
  EXPECT_EQ(frustum.mPlanes[1].n, -camera.GetViewDirection());
  // A plane holds the points where n.p + d is 0. With n = dir through nc, d is -dir.nc; the far
  // plane's normal is reversed, so its d is +dir.fc. Both normals point into the frustum.
  EXPECT_FLOAT_EQ(frustum.mPlanes[0].d, -dir.Dot(nc));
  EXPECT_FLOAT_EQ(frustum.mPlanes[1].d, dir.Dot(fc));
  // The target and a point just inside the view lie in front of every plane.
  const V3 inside = V3(10, 20, -30) + camera.GetViewDirection() * 100.0f;
  // The point lies 100 units from the eye, between near 1 and far 2500.
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(frustum.mPlanes[i].IsPointInFront(inside)) << "plane " << i;
  EXPECT_EQ(frustum.mCenter, V3(7, 8, 9)) << "the centre is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Sizes, CameraDataOnATarget,
                         ::testing::Values(std::make_pair(640, 480), std::make_pair(641, 481)));

TEST(CameraData, PixelLengthVectorsCoverOneScreenUnit) {
  GfxTargetDummy target;
  target.SetSize(0, 0, 640, 480);
  CameraData camera;
  camera.SetView(V3(0, 0, -50), V3(0, 0, 0), V3(0, 1, 0), 1.0f, 1000.0f, 60.0f);
  camera.SetGfxTarget(&target);
  camera.CalcMatrices();
  const V3 point(3, 4, 10);
  const vix::TVector2<float> size(640, 480);
  V3 up, right;
  camera.GetPixelLengthVectors(point, size, up, right);
  // Projects to normalised coordinates, then scales by the full size. These run from -1 to 1, so
  // the 640 pixel width spans 1280 units here. The zero drops depth from the distance.
  auto screen = [&](const V3& p) {
    vix::TVector4<float> s = vix::TVector4<float>(p.x, p.y, p.z, 1).Transform(camera.GetVPMatrix());
    s.PerspectiveDivide();
    return s * vix::TVector4<float>(size.x, size.y, 0);
  };
  EXPECT_NEAR((screen(point + up) - screen(point)).Mag(), 1.0f, 1e-3f);
  EXPECT_NEAR((screen(point + right) - screen(point)).Mag(), 1.0f, 1e-3f);
  // Along the camera's axes.
  EXPECT_NEAR(up.Dot(camera.GetYNormal()) / up.Mag(), 1.0f, 1e-5f);
  // Dividing by the length leaves the cosine of the angle; 1 also rules out a vector pointing the
  // opposite way.
  EXPECT_NEAR(right.Dot(camera.GetXNormal()) / right.Mag(), 1.0f, 1e-5f);
}

// The w product would be 5 * 9 = 45, but the result carries 1. The screen points of the test above
// are such products, so their w values are equal.
TEST(CameraData, Vector4ProductSetsWToOne) {
  EXPECT_EQ(vix::TVector4<float>(2, 3, 4, 5) * vix::TVector4<float>(6, 7, 8, 9),
            vix::TVector4<float>(12, 21, 32, 1));
}

} // namespace
