// The view frustum value as the intersection tests read it: six planes (near,
// far, then the four sides, each normal pointing into the view), the four near
// and four far corners, and the centre (the mean of the eight corners). The
// renderer fills it from its view and projection; every member starts zero.
#pragma once

#include "vix/math/plane.h"

namespace vix {

struct Frustum {
  enum { kNear = 0, kFar = 1 };

  TPlane<float> mPlanes[6];
  TVector3<float> mNearCorners[4];
  TVector3<float> mFarCorners[4];
  TVector3<float> mCenter;
};

} // namespace vix
