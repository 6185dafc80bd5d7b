// Frustums for the maths tests, built the way a camera builds its own: the
// window corners and centre unprojected at depth 0 and 1 through the inverse
// view-projection, the near and far planes along the view direction, and the
// four sides through three corners each.
#pragma once

#include "vix/math/frustum.h"
#include "vix/math/matrix4.h"

namespace mathtest {

inline vix::Frustum MakeFrustum(const vix::TVector3<float>& eye, const vix::TVector3<float>& target, float fovy = 90.0f,
                                float fnear = 1.0f, float ffar = 100.0f) {
  using V3 = vix::TVector3<float>;
  using V4 = vix::TVector4<float>;
  vix::TMatrix4<float> view, proj, inverse;
  view.LookAt(eye, target, V3(0, 1, 0));
  proj.Perspective(fovy, 1.0f, fnear, ffar);
  inverse.GEMSInverse(view * proj);

  const int w = 100, h = 100;
  const int32_t viewport[6] = {0, 0, 0, 0, w, h};
  const float window[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  vix::Frustum f;
  for (int k = 0; k < 4; k++) {
    vix::TMatrix4<float>::UnProject(V4(window[k][0], window[k][1], 0), inverse, viewport, f.mNearCorners[k]);
    vix::TMatrix4<float>::UnProject(V4(window[k][0], window[k][1], 1), inverse, viewport, f.mFarCorners[k]);
  }
  V3 nc, fc;
  vix::TMatrix4<float>::UnProject(V4(w / 2, h / 2, 0), inverse, viewport, nc);
  vix::TMatrix4<float>::UnProject(V4(w / 2, h / 2, 1), inverse, viewport, fc);
  V3 dir = fc - nc;
  dir.Normalize();
  f.mPlanes[vix::Frustum::kNear].CalcFromNormalAndOrigin(dir, nc);
  f.mPlanes[vix::Frustum::kFar].CalcFromNormalAndOrigin(-dir, fc);
  const V3* n = f.mNearCorners;
  const V3* fa = f.mFarCorners;
  f.mPlanes[2].CalcFromTriangle(n[0], fa[0], fa[3], 0.0001f);
  f.mPlanes[3].CalcFromTriangle(n[2], fa[2], fa[1], 0.0001f);
  f.mPlanes[4].CalcFromTriangle(fa[1], fa[0], n[0], 0.0001f);
  f.mPlanes[5].CalcFromTriangle(n[3], fa[3], fa[2], 0.0001f);
  V3 sum;
  for (int k = 0; k < 4; k++)
    sum += f.mNearCorners[k] + f.mFarCorners[k];
  f.mCenter = sum * 0.125f;
  return f;
}

// Looking from the origin along +z: near plane z = 1, far plane z = 100, sides
// at |x| = z and |y| = z.
inline vix::Frustum AlongZ() { return MakeFrustum(vix::TVector3<float>(0, 0, 0), vix::TVector3<float>(0, 0, 1)); }

} // namespace mathtest
