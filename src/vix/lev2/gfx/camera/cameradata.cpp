/*
 * Computes a camera's matrices, axes and frustum from its eye, target, up vector and lens values.
 * SetView only stores the inputs; CalcMatrices must follow before the derived values match them.
 * Two sets of matrices are involved: the members come from the render target's own functions,
 * while a local pair gives the axes and frustum. GetPixelLengthVectors later projects through the
 * stored view-projection matrix.
 */
#include "vix/lev2/gfx/camera/cameradata.h"

#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

void CameraData::SetView(const TVector3<float>& eye, const TVector3<float>& target,
                         const TVector3<float>& up, float fnear, float ffar, float fovy) {
  mEye = eye;
  mTarget = target;
  mUp = up;
  mfNear = fnear;
  mfFar = ffar;
  mfFovY = fovy;
}

void CameraData::CalcMatrices() {
  // Without a target, the view, projection and size members keep their previous values, and the
  // products and inverses below are computed from those.
  if (mpTarget != nullptr) {
    mfWidth = static_cast<float>(mpTarget->GetW());
    mfHeight = static_cast<float>(mpTarget->GetH());
    mfAspect = mfWidth / mfHeight;
    mpTarget->Persp(mPMatrix, mfFovY, mfAspect, mfNear, mfFar);
    mpTarget->LookAt(mVMatrix, mEye, mTarget, mUp);
  }
  mVPMatrix = mVMatrix * mPMatrix;
  mIVMatrix.GEMSInverse(mVMatrix);
  mIVPMatrix.GEMSInverse(mVPMatrix);

  // The engine's own pair, independent of the target's clip-space convention.
  TMatrix4<float> ivp;
  TMatrix4<float> iv;
  if (mpTarget != nullptr) {
    TMatrix4<float> p;
    TMatrix4<float> v;
    p.Perspective(mfFovY, mfAspect, mfNear, mfFar);
    v.LookAt(mEye, mTarget, mUp);
    ivp.GEMSInverse(v * p);
    iv.GEMSInverse(v);
  }
  // The rows of the inverse view matrix are the camera's axes in world space: the first is its x
  // axis, the second its y axis.
  mCamXNormal = TVector3<float>(iv.mElements[0][0], iv.mElements[0][1], iv.mElements[0][2]);
  mCamYNormal = TVector3<float>(iv.mElements[1][0], iv.mElements[1][1], iv.mElements[1][2]);

  const int32_t w = static_cast<int32_t>(mfWidth);
  const int32_t h = static_cast<int32_t>(mfHeight);
  const int32_t viewport[6] = {0, 0, w, h, w, h};
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  const float corners[4][2] = {{0, 0}, {fw, 0}, {fw, fh}, {0, fh}};
  for (int i = 0; i < 4; ++i) {
    TMatrix4<float>::UnProject(TVector4<float>(corners[i][0], corners[i][1], 0.0f), ivp, viewport,
                               mFrustum.mNearCorners[i]);
    TMatrix4<float>::UnProject(TVector4<float>(corners[i][0], corners[i][1], 1.0f), ivp, viewport,
                               mFrustum.mFarCorners[i]);
  }
  const float cx = static_cast<float>(w / 2);
  const float cy = static_cast<float>(h / 2);
  TVector3<float> nearCenter;
  TVector3<float> farCenter;
  TMatrix4<float>::UnProject(TVector4<float>(cx, cy, 0.0f), ivp, viewport, nearCenter);
  TMatrix4<float>::UnProject(TVector4<float>(cx, cy, 1.0f), ivp, viewport, farCenter);

  const TVector3<float>* nearC = mFrustum.mNearCorners;
  const TVector3<float>* farC = mFrustum.mFarCorners;
  mFarXDir = farC[1] - farC[0];
  mFarXDir.Normalize();
  mFarYDir = farC[3] - farC[0];
  mFarYDir.Normalize();
  mViewDir = farCenter - nearCenter;
  mViewDir.Normalize();

  // Near and far planes face each other, so both normals point into the frustum.
  mFrustum.mPlanes[0].CalcFromNormalAndOrigin(mViewDir, nearCenter);
  mFrustum.mPlanes[1].CalcFromNormalAndOrigin(-mViewDir, farCenter);
  constexpr float kTolerance = 0.0001f;
  // Each side plane goes through one edge of the screen rectangle: corners 0 and 3 for x = 0, 1
  // and 2 for x = w, 0 and 1 for y = 0, 2 and 3 for y = h.
  mFrustum.mPlanes[2].CalcFromTriangle(nearC[0], farC[0], farC[3], kTolerance);
  mFrustum.mPlanes[3].CalcFromTriangle(nearC[2], farC[2], farC[1], kTolerance);
  mFrustum.mPlanes[4].CalcFromTriangle(farC[1], farC[0], nearC[0], kTolerance);
  mFrustum.mPlanes[5].CalcFromTriangle(nearC[3], farC[3], farC[2], kTolerance);
}

void CameraData::GetPixelLengthVectors(const TVector3<float>& point, const TVector2<float>& size,
                                       TVector3<float>& outUp, TVector3<float>& outRight) const {
  // The zero drops depth, so distances are measured across the screen only.
  const TVector4<float> scale(size.x, size.y, 0.0f);
  auto screen = [&](const TVector3<float>& p) {
    TVector4<float> s = TVector4<float>(p.x, p.y, p.z, 1.0f).Transform(mVPMatrix);
    s.PerspectiveDivide();
    return s * scale;
  };
  // Moves the point one unit along each camera axis and sees how far its projection shifts. A
  // shift of 50 scales that axis by 1 / 50 = 0.02, so the result grows as the point recedes in a
  // perspective view.
  const TVector4<float> s0 = screen(point);
  const TVector4<float> s1 = screen(point + mCamYNormal);
  const TVector4<float> s2 = screen(point + mCamXNormal);
  outUp = mCamYNormal * (1.0f / (s1 - s0).Mag());
  outRight = mCamXNormal * (1.0f / (s2 - s0).Mag());
}

} // namespace vix::lev2
