#include "vix/math/frustum.h"

namespace vix {
namespace {

TVector3<float> FromClip(const TMatrix4<float>& inverse, float x, float y, float z) {
  TVector4<float> v = TVector4<float>(x, y, z, 1.0f).Transform(inverse);
  v.PerspectiveDivide();
  return v.GetXYZ();
}

} // namespace

void Frustum::SetFromMatrices(const TMatrix4<float>& view, const TMatrix4<float>& projection) {
  TMatrix4<float> inverse;
  inverse.GEMSInverse(view * projection);

  static const float kCornerXY[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int k = 0; k < 4; k++) {
    mNearCorners[k] = FromClip(inverse, kCornerXY[k][0], kCornerXY[k][1], 0.0f);
    mFarCorners[k] = FromClip(inverse, kCornerXY[k][0], kCornerXY[k][1], 1.0f);
  }
  TVector3<float> nearCenter = FromClip(inverse, 0.0f, 0.0f, 0.0f);
  TVector3<float> farCenter = FromClip(inverse, 0.0f, 0.0f, 1.0f);

  TVector3<float> dir = farCenter - nearCenter;
  dir.Normalize();
  mPlanes[kNear].CalcFromNormalAndOrigin(dir, nearCenter);
  mPlanes[kFar].CalcFromNormalAndOrigin(-dir, farCenter);

  const float kEpsilon = 0.0001f;
  const TVector3<float>* n = mNearCorners;
  const TVector3<float>* f = mFarCorners;
  mPlanes[2].CalcFromTriangle(n[0], f[0], f[3], kEpsilon);
  mPlanes[3].CalcFromTriangle(n[2], f[2], f[1], kEpsilon);
  mPlanes[4].CalcFromTriangle(f[1], f[0], n[0], kEpsilon);
  mPlanes[5].CalcFromTriangle(n[3], f[3], f[2], kEpsilon);

  TVector3<float> sum;
  for (int k = 0; k < 4; k++)
    sum += mNearCorners[k] + mFarCorners[k];
  mCenter = sum * 0.125f;
}

} // namespace vix
