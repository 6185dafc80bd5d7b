#include "vix/math/frustum.h"

#include "vix/math/matrix4.h"

namespace vix {

namespace {

// The clip-space point (x, y, z, 1) carried back to the world by the inverse
// of view * projection, after the divide by w.
TVector3<float> FrustumUnprojectClip(const TMatrix4<float>& inverse, float x, float y, float z) {
  TVector4<float> p = TVector4<float>(x, y, z, 1.0f).Transform(inverse);
  p.PerspectiveDivide();
  return TVector3<float>(p.x, p.y, p.z);
}

} // namespace

void Frustum::SetFromMatrices(const TMatrix4<float>& view, const TMatrix4<float>& projection) {
  TMatrix4<float> inverse;
  inverse.GEMSInverse(view * projection);

  static constexpr float kCornerXY[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int k = 0; k < 4; ++k) {
    mNearCorners[k] = FrustumUnprojectClip(inverse, kCornerXY[k][0], kCornerXY[k][1], 0.0f);
    mFarCorners[k] = FrustumUnprojectClip(inverse, kCornerXY[k][0], kCornerXY[k][1], 1.0f);
  }
  const TVector3<float> nearCenter = FrustumUnprojectClip(inverse, 0.0f, 0.0f, 0.0f);
  const TVector3<float> farCenter = FrustumUnprojectClip(inverse, 0.0f, 0.0f, 1.0f);

  TVector3<float> direction = farCenter - nearCenter;
  direction.Normalize();
  mPlanes[kNear].CalcFromNormalAndOrigin(direction, nearCenter);
  mPlanes[kFar].CalcFromNormalAndOrigin(-direction, farCenter);

  constexpr float kTolerance = 0.0001f;
  const TVector3<float>* n = mNearCorners;
  const TVector3<float>* f = mFarCorners;
  mPlanes[2].CalcFromTriangle(n[0], f[0], f[3], kTolerance);
  mPlanes[3].CalcFromTriangle(n[2], f[2], f[1], kTolerance);
  mPlanes[4].CalcFromTriangle(f[1], f[0], n[0], kTolerance);
  mPlanes[5].CalcFromTriangle(n[3], f[3], f[2], kTolerance);

  TVector3<float> sum(0, 0, 0);
  for (int k = 0; k < 4; ++k)
    sum += n[k] + f[k];
  mCenter = sum * 0.125f;

  // The winding of the clip-space corners depends on the handedness of the
  // projection (ours mirrors x): turn every side plane to face the centre,
  // as the containment tests expect.
  for (int i = 2; i < 6; ++i)
    if (mPlanes[i].GetPointDistance(mCenter) < 0.0f) {
      mPlanes[i].n = -mPlanes[i].n;
      mPlanes[i].d = -mPlanes[i].d;
    }
}

} // namespace vix
