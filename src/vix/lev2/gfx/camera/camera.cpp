/*
 * Keeps a set of cameras and the view state they share. CommonPostSetup derives axes, frustum
 * corners and the eye point from the matrices in the camera data, so CameraData::CalcMatrices has
 * to run before it. CheckNearThreshold then compares the eye with a reference point, remembering
 * the previous offset between calls. The up-axis tests choose which world axis RotationAboutUpAxis
 * turns around.
 */
#include "vix/lev2/gfx/camera/camera.h"

#include "vix/lev2/ui/ui.h"
#include "vix/math/functions.h"

#include <cmath>

namespace vix::lev2 {

float gfUnitScale = 1.0f;

///////////////////////////////////////////////////////////////////////////////

void CCamMan::AddCamera(CCamera* camera) {
  // A newly added camera becomes the current one. If its name is already taken it replaces the map
  // entry, while the earlier camera stays in the list.
  mCameras.push_back(camera);
  mCameraMap[camera->GetName()] = camera;
  mpCurrentCamera = camera;
}

CCamera* CCamMan::GetCamera(std::string name) { return mCameraMap[name]; }

///////////////////////////////////////////////////////////////////////////////

CCamera::CCamera() : mText2(""), mfViewDistance(2400.0f * gfUnitScale) {}

void CCamera::DrawBorder(GfxTarget*, int, int, int, int) {}

void CCamera::CommonPostSetup() {
  const TMatrix4<float>& iv = mCameraData.GetIVMatrix();
  mRightAxis = TVector4<float>(iv.mElements[0][0], iv.mElements[0][1], iv.mElements[0][2], 1.0f);
  mUpAxis = TVector4<float>(iv.mElements[1][0], iv.mElements[1][1], iv.mElements[1][2], 1.0f);

  const int32_t w = mpViewport != nullptr ? mpViewport->GetW() : 0;
  const int32_t h = mpViewport != nullptr ? mpViewport->GetH() : 0;
  const int32_t vp[6] = {0, 0, w, h, w, h};
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  const float corners[4][2] = {{0, 0}, {fw, 0}, {fw, fh}, {0, fh}};
  const TMatrix4<float>& ivp = mCameraData.GetIVPMatrix();
  // Only the corners are replaced, using the viewport's size; the frustum planes stay as
  // CalcMatrices left them.
  vix::Frustum& frustum = mCameraData.GetFrustum();
  for (int i = 0; i < 4; ++i)
    TMatrix4<float>::UnProject(TVector4<float>(corners[i][0], corners[i][1], 0.0f), ivp, vp,
                               frustum.mNearCorners[i]);
  for (int i = 0; i < 4; ++i)
    TMatrix4<float>::UnProject(TVector4<float>(corners[i][0], corners[i][1], 1.0f), ivp, vp,
                               frustum.mFarCorners[i]);
  const float cx = static_cast<float>(w / 2);
  const float cy = static_cast<float>(h / 2);
  TMatrix4<float>::UnProject(TVector4<float>(cx, cy, 0.0f), ivp, vp, mCenterNear);
  TMatrix4<float>::UnProject(TVector4<float>(cx, cy, 1.0f), ivp, vp, mCenterFar);

  // Steps back from the point of interest against the view direction. With unit scale 1, distance
  // 2400, the point at the origin and direction (0, 0, -1), the eye lands at (0, 0, 2400).
  const TVector3<float> eye = mPointOfInterest.GetXYZ() +
                              mCameraData.GetViewDirection() * (-mfViewDistance * gfUnitScale);
  mEyePoint = TVector4<float>(eye, 1.0f);
}

bool CCamera::CheckNearThreshold() {
  mOffsetBefore = mOffsetNow;
  mOffsetNow = TVector4<float>(mEyePoint.x - mReferencePoint.x, mEyePoint.y - mReferencePoint.y,
                               mEyePoint.z - mReferencePoint.z, mEyePoint.w - mReferencePoint.w);
  auto length4 = [](const TVector4<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); };
  const float a = length4(mOffsetNow);
  const float b = length4(mOffsetBefore);
  const float w = mpViewport != nullptr ? static_cast<float>(mpViewport->GetW()) : 0.0f;
  const float h = mpViewport != nullptr ? static_cast<float>(mpViewport->GetH()) : 0.0f;
  TVector3<float> up;
  TVector3<float> right;
  mCameraData.GetPixelLengthVectors(mPointOfInterest.GetXYZ(), TVector2<float>(w, h), up, right);
  const float m = right.Mag() / 1000.0f;
  // The flag turns on when the offset's length grows past m between two calls, and off once it
  // drops below m. With m = 0.5, lengths 0.3, 0.8, 0.9, 0.4 give off, on, on, off. Each call
  // shifts the stored offset, so an extra call can hide a crossing.
  if (mbNear) {
    if (m > a)
      mbNear = false;
  } else if (b < m && m < a) {
    mbNear = true;
  }
  return mbNear;
}

namespace {

// For unit vectors the dot product is the cosine of their angle, so passing means lying within
// about 45 degrees of the axis, in either direction.
constexpr float kCameraUpNear = 0.707f;

float CameraUpDot(const CameraData& data, const TVector3<float>& axis) {
  return std::fabs(data.GetYNormal().Dot(axis));
}

} // namespace

bool CCamera::IsUpNearX() const { return CameraUpDot(mCameraData, TVector3<float>(1, 0, 0)) > kCameraUpNear; }
bool CCamera::IsUpNearY() const { return CameraUpDot(mCameraData, TVector3<float>(0, 1, 0)) > kCameraUpNear; }
bool CCamera::IsUpNearZ() const { return CameraUpDot(mCameraData, TVector3<float>(0, 0, 1)) > kCameraUpNear; }

// The first axis to pass wins, so an up vector midway between X and Y turns about X. On a diagonal
// such as (0.577, 0.577, 0.577) none passes, and the angle is ignored.
TQuaternion<float> CCamera::RotationAboutUpAxis(float angle) const {
  TQuaternion<float> q;
  if (IsUpNearX())
    q.FromAxisAngle(TVector4<float>(1, 0, 0, angle));
  else if (IsUpNearY())
    q.FromAxisAngle(TVector4<float>(0, 1, 0, angle));
  else if (IsUpNearZ())
    q.FromAxisAngle(TVector4<float>(0, 0, 1, angle));
  return q;
}

} // namespace vix::lev2
