// A perspective camera for tests: it fills its camera data from an eye, a
// target, an up vector and a lens through a drawing target of the viewport's
// size, and answers the projection, view and pick-ray queries the editor
// manipulators ask of a camera.
#pragma once

#include "vix/lev2/gfx/camera/camera.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/ui/ui.h"

#include <gtest/gtest.h>

namespace vixtest {

inline void ExpectNear3(const vix::TVector3<float>& a, const vix::TVector3<float>& b, float tolerance,
                        const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A null target whose projection and view are the engine's own pair (depth 0
// at the near plane, 1 at the far plane, looking along the view direction), so
// that a camera's matrices, frustum and pick rays agree.
class TestCameraTarget final : public vix::lev2::GfxTargetDummy {
public:
  void Persp(vix::TMatrix4<float>& out, float fovy, float aspect, float fnear, float ffar) override {
    out.Perspective(fovy, aspect, fnear, ffar);
  }
  void LookAt(vix::TMatrix4<float>& out, const vix::TVector3<float>& eye, const vix::TVector3<float>& target,
              const vix::TVector3<float>& up) override {
    out.LookAt(eye, target, up);
  }
};

class TestPerspectiveCamera final : public vix::lev2::CCamera {
public:
  using V3 = vix::TVector3<float>;
  using M4 = vix::TMatrix4<float>;

  TestPerspectiveCamera(vix::lev2::GfxTarget* target, vix::lev2::CUIWidget* viewport) : mpTarget(target) {
    mpViewport = viewport;
  }

  // Looks from eye at target and recomputes everything.
  void LookAt(const V3& eye, const V3& target, const V3& up, float fnear = 1.0f, float ffar = 1000.0f,
              float fovy = 45.0f) {
    mCameraData.SetView(eye, target, up, fnear, ffar, fovy);
    RenderUpdate();
  }

  bool UIEventHandler(vix::lev2::CUIEvent*) override { return false; }
  void draw(vix::lev2::GfxTarget*) override {}
  void RenderUpdate() override {
    mCameraData.SetGfxTarget(mpTarget);
    mCameraData.CalcMatrices();
    CommonPostSetup();
  }
  const M4& ProjectionMatrix() const override { return mCameraData.GetPMatrix(); }
  const M4& ViewMatrix() const override { return mCameraData.GetVMatrix(); }
  void SetFromWorldSpaceMatrix(const M4& matrix) override {
    const V3 eye = matrix.GetTranslation();
    LookAt(eye, eye + matrix.GetZNormal(), matrix.GetYNormal(), mCameraData.GetNear(), mCameraData.GetFar(),
           mCameraData.GetFovY());
  }
  void GetPixelLengthVectors(const V3& point, V3& outX, V3& outY) const override {
    mCameraData.GetPixelLengthVectors(point, Size(), outY, outX);
  }
  float ViewLengthToWorldLength(const V3& point, float pixels) const override {
    V3 x, y;
    GetPixelLengthVectors(point, x, y);
    return x.Mag() * pixels;
  }
  // Window point relative to the viewport, unprojected at depths 0 and 1.
  void PickRay(const vix::TVector2<float>& point, V3& outNear, V3& outFar, M4&) override {
    const int32_t w = mpViewport->GetW();
    const int32_t h = mpViewport->GetH();
    const int32_t vp[6] = {0, 0, w, h, w, h};
    const float x = point.x - float(mpViewport->GetX());
    const float y = point.y - float(mpViewport->GetY());
    M4::UnProject(vix::TVector4<float>(x, y, 0.0f), mCameraData.GetIVPMatrix(), vp, outNear);
    M4::UnProject(vix::TVector4<float>(x, y, 1.0f), mCameraData.GetIVPMatrix(), vp, outFar);
  }

private:
  vix::TVector2<float> Size() const {
    return vix::TVector2<float>(float(mpViewport->GetW()), float(mpViewport->GetH()));
  }

  vix::lev2::GfxTarget* mpTarget;
};

} // namespace vixtest
