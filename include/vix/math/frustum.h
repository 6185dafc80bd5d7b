// The view frustum value as the intersection tests read it: six planes (near,
// far, then the four sides, each normal pointing into the view), the four near
// and four far corners, and the centre (the mean of the eight corners). The
// renderer fills it from its view and projection; every member starts zero.
#pragma once

#include "vix/math/plane.h"

namespace vix {

template <typename T> class TMatrix4;

struct Frustum {
  enum { kNear = 0, kFar = 1 };

  TPlane<float> mPlanes[6];
  TVector3<float> mNearCorners[4];
  TVector3<float> mFarCorners[4];
  TVector3<float> mCenter;

  // Rebuilds corners, planes and centre from a view and a projection whose
  // clip depth runs from 0 at the near plane to 1 at the far plane. Plane 2
  // is the clip-space x = -1 side, 3 the x = +1 side, 4 the y = -1 side and
  // 5 the y = +1 side. Stops the program when view * projection is singular.
  void SetFromMatrices(const TMatrix4<float>& view, const TMatrix4<float>& projection);
};

} // namespace vix
