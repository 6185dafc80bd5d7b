// The value bundle of one camera: eye, target, up, lens and surface size, and
// everything derived from them by CalcMatrices (matrices with inverses, the
// camera's axes, the view frustum with corners and planes).
#pragma once

#include "vix/math/frustum.h"
#include "vix/math/matrix4.h"
#include "vix/math/vector.h"

namespace vix::lev2 {

class GfxTarget;

class CameraData {
public:
  CameraData() = default;

  void SetView(const TVector3<float>& eye, const TVector3<float>& target, const TVector3<float>& up,
               float fnear, float ffar, float fovy);
  // With a target: the surface size from it and the drawing pair through its
  // Persp and LookAt; the frustum, axes and directions from the engine's own
  // matrices (identity inverses without a target).
  void CalcMatrices();
  // World steps along the up and right axes covering one unit of the given
  // screen size at the point.
  void GetPixelLengthVectors(const TVector3<float>& point, const TVector2<float>& size,
                             TVector3<float>& outUp, TVector3<float>& outRight) const;

  void SetGfxTarget(GfxTarget* target) { mpTarget = target; }
  GfxTarget* GetGfxTarget() const { return mpTarget; }

  const TVector3<float>& GetXNormal() const { return mCamXNormal; }
  const TVector3<float>& GetYNormal() const { return mCamYNormal; }
  const vix::Frustum& GetFrustum() const { return mFrustum; }
  vix::Frustum& GetFrustum() { return mFrustum; }
  const TVector3<float>& GetFarPlaneXDirection() const { return mFarXDir; }
  const TVector3<float>& GetFarPlaneYDirection() const { return mFarYDir; }
  const TVector3<float>& GetViewDirection() const { return mViewDir; }
  const TMatrix4<float>& GetPMatrix() const { return mPMatrix; }
  const TMatrix4<float>& GetVMatrix() const { return mVMatrix; }
  const TMatrix4<float>& GetIVMatrix() const { return mIVMatrix; }
  const TMatrix4<float>& GetIVPMatrix() const { return mIVPMatrix; }
  const TMatrix4<float>& GetVPMatrix() const { return mVPMatrix; }
  float GetWidth() const { return mfWidth; }
  float GetHeight() const { return mfHeight; }
  float GetAspect() const { return mfAspect; }
  const TVector3<float>& GetEye() const { return mEye; }
  const TVector3<float>& GetTarget() const { return mTarget; }
  const TVector3<float>& GetUp() const { return mUp; }
  float GetFovY() const { return mfFovY; }
  float GetNear() const { return mfNear; }
  float GetFar() const { return mfFar; }

private:
  TVector3<float> mCamXNormal{0, 0, 0};
  TVector3<float> mCamYNormal{0, 0, 0};
  vix::Frustum mFrustum{};
  TVector3<float> mFarXDir{0, 0, 0};
  TVector3<float> mFarYDir{0, 0, 0};
  TVector3<float> mViewDir{0, 0, 0};
  TMatrix4<float> mPMatrix;
  TMatrix4<float> mVMatrix;
  TMatrix4<float> mIVMatrix;
  TMatrix4<float> mIVPMatrix;
  TMatrix4<float> mVPMatrix;
  float mfWidth = 1.0f;
  float mfHeight = 1.0f;
  float mfAspect = 1.0f;
  TVector3<float> mEye{0, 0, 0};
  TVector3<float> mTarget{0, 0, 1};
  TVector3<float> mUp{0, 1, 0};
  float mfFovY = 17.0f;
  float mfNear = 100.0f;
  float mfFar = 750.0f;
  GfxTarget* mpTarget = nullptr;
};

} // namespace vix::lev2
