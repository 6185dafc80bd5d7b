// Screen-to-world picking against the three world-axis planes: a window point
// becomes a world ray, which is intersected with the XY, XZ and YZ planes
// through a pivot, giving the hit points and the polar angle of each hit in
// its plane. Window points are taken relative to the viewport widget's own
// origin.
#pragma once

#include "vix/math/matrix4.h"
#include "vix/math/plane.h"
#include "vix/math/quaternion.h"
#include "vix/math/vector.h"

namespace vix::lev2 {

class CUIWidget;

// The near and far points of the last pick ray (w = 1); kept for inspection
// in a debugger, nothing reads them.
extern TVector4<float> gPickRayNear;
extern TVector4<float> gPickRayFar;

struct AxisPlanePicker {
  TMatrix4<float> mUnprojectMatrix;
  TQuaternion<float> mOrientation;
  TVector3<float> mPivot;
  TVector3<float> mRayOrigin;
  TVector3<float> mSpare0, mSpare1;
  TVector3<float> mYZNormal, mXZNormal, mXYNormal;
  TPlane<float> mXYPlane, mXZPlane, mYZPlane;
  TVector3<float> mSpare2, mSpare3, mSpare4;
  TVector3<float> mXYHit, mXZHit, mYZHit;
  bool mbXYHit = false, mbXZHit = false, mbYZHit = false;
  float mfXZAngle = 0.0f, mfYZAngle = 0.0f, mfXYAngle = 0.0f;
  float mfXZStartAngle = 0.0f, mfYZStartAngle = 0.0f, mfXYStartAngle = 0.0f;
  TVector3<float> mScreenXEdge, mScreenYEdge, mViewDirection;
  TVector3<float> mNearCorners[4];
  TVector3<float> mFarCorners[4];
  TVector3<float> mCenterNear, mCenterFar;

  // Prepares a drag starting at (x, y): the matrix and orientation, the
  // viewport's corners and directions, and the three start intersections.
  // Returns whether the ray hits the XY plane.
  bool Init(int x, int y, const TMatrix4<float>& unproject, const TQuaternion<float>& orientation,
            const CUIWidget* viewport);
  // The world ray through (x, y): origin on the near plane, unit direction (a
  // zero vector when the near and far points coincide).
  void ComputePickRay(int x, int y, TVector3<float>& direction, TVector3<float>& origin,
                      const CUIWidget* viewport);
  // Each intersects the pick ray with its plane through the pivot; on a hit
  // the plane's angle becomes the polar angle of the hit, otherwise it keeps
  // its last value. The angle is written out either way.
  bool IntersectXZ(int x, int y, TVector3<float>& hit, float& angle, const CUIWidget* viewport);
  bool IntersectYZ(int x, int y, TVector3<float>& hit, float& angle, const CUIWidget* viewport);
  bool IntersectXY(int x, int y, TVector3<float>& hit, float& angle, const CUIWidget* viewport);
  // XZ, XY, then YZ; the result of the last.
  bool IntersectAll(int x, int y, const CUIWidget* viewport);
};

} // namespace vix::lev2
