// The reference grid: its extent and step from the camera's centre ray, and
// its lines.
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/manip/manipmanager.h"
#include "vix/math/plane.h"

#include <cmath>

namespace vix::lev2 {

void CManipManager::CalcGrid(const CameraData& camera) {
  const vix::Frustum& frustum = camera.GetFrustum();
  TVector3<float> nearCenter(0, 0, 0);
  TVector3<float> farCenter(0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    nearCenter = nearCenter + frustum.mNearCorners[i];
    farCenter = farCenter + frustum.mFarCorners[i];
  }
  nearCenter = nearCenter * 0.25f;
  farCenter = farCenter * 0.25f;
  TVector3<float> direction = farCenter - nearCenter;
  direction.Normalize();

  const bool xy = miGridPlane == EGRID_XY;
  const TPlane<float> plane(xy ? TVector3<float>(0, 0, 1) : TVector3<float>(0, 1, 0), 0.0f);
  float t = 0.0f;
  if (!plane.Intersect(Ray3(nearCenter, direction), t))
    t = 0.0f;
  const TVector3<float> hit = nearCenter + direction * t;
  const float second = xy ? hit.y : hit.z;

  const float base = mfGridBase;
  const float exponent = std::floor(std::log(mfGridFactor * t) / std::log(base));
  mfGridStep = std::pow(base, exponent) / base;
  if (!(mfGridStep >= 10.0f))
    mfGridStep = 10.0f;

  mfGridFirstX = std::floor((hit.x - t) / mfGridStep) * mfGridStep;
  mfGridLastX = std::ceil((hit.x + t) / mfGridStep) * mfGridStep;
  mfGridFirstSecond = std::floor((second - t) / mfGridStep) * mfGridStep;
  mfGridLastSecond = std::ceil((second + t) / mfGridStep) * mfGridStep;
}

TVector4<float> CManipManager::GridLineColor(bool firstAxis, float c) const {
  if (c == 0.0f) {
    // The line x = 0 runs along the second axis: green on the XY grid, blue
    // on the XZ grid; the line where the second coordinate is 0 is red.
    if (firstAxis)
      return miGridPlane == EGRID_XY ? TVector4<float>::Green() : TVector4<float>::Blue();
    return TVector4<float>::Red();
  }
  if (std::fmod(std::fabs(c), mfGridMajorSpacing) < 0.005f)
    return TVector4<float>(0.2f, 0.2f, 0.2f, 1.0f);
  return TVector4<float>(0.1f, 0.1f, 0.1f, 1.0f);
}

} // namespace vix::lev2
