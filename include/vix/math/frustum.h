// The view frustum value: six planes (near, far, then the four sides, each
// normal pointing into the view), the four near and four far corners, and the
// centre (the mean of the eight corners).
#pragma once

#include "vix/math/matrix4.h"
#include "vix/math/plane.h"

namespace vix {

struct Frustum {
  TPlane<float> mPlanes[6];
  TVector3<float> mNearCorners[4];
  TVector3<float> mFarCorners[4];
  TVector3<float> mCenter;

  enum { kNear = 0, kFar = 1 };

  // Rebuilds corners, planes and centre from a view and a projection matrix
  // (clip depth 0 at the near plane, 1 at the far plane).
  void SetFromMatrices(const TMatrix4<float>& view, const TMatrix4<float>& projection);
};

} // namespace vix
