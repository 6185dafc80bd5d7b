/*
 * Turns a point in a widget into a ray and intersects it with the three axis-aligned planes
 * through a pivot. Init stores the unprojection matrix, derives the view's corners and directions,
 * and records a first hit and angle for each plane. Later Intersect calls reuse that matrix and
 * refresh the stored plane, hit flag and angle. The pivot is not set by Init, so it must be in
 * place beforehand.
 */
#include "vix/lev2/gfx/camera/axisplanepicker.h"

#include "vix/kernel/assert.h"
#include "vix/lev2/ui/ui.h"
#include "vix/math/functions.h"

#include <cmath>

namespace vix::lev2 {

// Ends of the most recent pick ray. Each plane test computes its own ray, so these are overwritten
// by every Intersect call.
TVector4<float> gPickRayNear;
TVector4<float> gPickRayFar;

namespace {

// The rectangle {0, 0, w, h} of the widget: points are widget-relative.
void PickerViewport(const CUIWidget* pVP, int32_t out[6]) {
  const int32_t w = pVP->GetW();
  const int32_t h = pVP->GetH();
  out[0] = 0;
  out[1] = 0;
  out[2] = w;
  out[3] = h;
  out[4] = w;
  out[5] = h;
}

TVector3<float> PickerUnProject(const TMatrix4<float>& m, const int32_t vp[6], float x, float y, float depth) {
  TVector3<float> out;
  TMatrix4<float>::UnProject(TVector4<float>(x, y, depth), m, vp, out);
  return out;
}

} // namespace

void AxisPlanePicker::ComputePickRay(int x, int y, TVector3<float>& direction, TVector3<float>& origin,
                                     const CUIWidget* pVP) {
  VIX_ASSERT(pVP != 0);
  int32_t vp[6];
  PickerViewport(pVP, vp);
  // The point comes in the same coordinates as the widget's position; subtracting that makes it
  // relative to the viewport, which starts at zero. A point at x = 130 in a widget at x = 100
  // becomes 30.
  const float lx = static_cast<float>(x - pVP->GetX());
  const float ly = static_cast<float>(y - pVP->GetY());
  origin = PickerUnProject(mUnprojectMatrix, vp, lx, ly, 0.0f);
  const TVector3<float> far = PickerUnProject(mUnprojectMatrix, vp, lx, ly, 1.0f);
  gPickRayNear = TVector4<float>(origin, 1.0f);
  gPickRayFar = TVector4<float>(far, 1.0f);
  // In double precision the squares of float differences neither overflow nor vanish, so the
  // length is zero only when both points coincide.
  const double dx = double(far.x) - double(origin.x);
  const double dy = double(far.y) - double(origin.y);
  const double dz = double(far.z) - double(origin.z);
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Coinciding points give no direction: a zero vector, which meets no plane.
  if (length == 0.0) {
    direction = TVector3<float>(0, 0, 0);
    return;
  }
  direction = TVector3<float>(float(dx / length), float(dy / length), float(dz / length));
}

namespace {

// One axis-plane intersection: the plane with the normal through the pivot,
// the hit, and the polar angle from the two hit coordinates the selector
// picks.
template <typename AngleOf>
bool PickerIntersect(AxisPlanePicker& picker, int x, int y, const TVector3<float>& normal,
                     TVector3<float>& storedNormal, TPlane<float>& plane, bool& storedHit, float& storedAngle,
                     TVector3<float>& hit, float& angle, const CUIWidget* pVP, AngleOf angleOf) {
  TVector3<float> direction;
  picker.ComputePickRay(x, y, direction, picker.mRayOrigin, pVP);
  storedNormal = normal;
  // The plane is rebuilt on each call, so a pivot moved since the last one takes effect at once.
  plane.CalcFromNormalAndOrigin(normal, picker.mPivot);
  float t = 0.0f;
  storedHit = plane.Intersect(Ray3(picker.mRayOrigin, direction), t, hit);
  if (storedHit)
    storedAngle = angleOf(hit);
  // On a miss the stored angle keeps its previous value, and that is what the caller receives.
  // Test the returned flag before using the hit or the angle.
  angle = storedAngle;
  return storedHit;
}

} // namespace

// The normal is the axis missing from the plane's name, and the angle uses the two coordinates
// that vary within the plane. The YZ and XY versions follow the same pattern.
bool AxisPlanePicker::IntersectXZ(int x, int y, TVector3<float>& hit, float& angle, const CUIWidget* pVP) {
  return PickerIntersect(*this, x, y, TVector3<float>(0, 1, 0), mXZNormal, mXZPlane, mbXZHit, mfXZAngle, hit,
                         angle, pVP, [](const TVector3<float>& h) { return CalcPolarAngle(h.x, h.z); });
}

bool AxisPlanePicker::IntersectYZ(int x, int y, TVector3<float>& hit, float& angle, const CUIWidget* pVP) {
  return PickerIntersect(*this, x, y, TVector3<float>(1, 0, 0), mYZNormal, mYZPlane, mbYZHit, mfYZAngle, hit,
                         angle, pVP, [](const TVector3<float>& h) { return CalcPolarAngle(h.y, h.z); });
}

bool AxisPlanePicker::IntersectXY(int x, int y, TVector3<float>& hit, float& angle, const CUIWidget* pVP) {
  return PickerIntersect(*this, x, y, TVector3<float>(0, 0, 1), mXYNormal, mXYPlane, mbXYHit, mfXYAngle, hit,
                         angle, pVP, [](const TVector3<float>& h) { return CalcPolarAngle(h.x, h.y); });
}

bool AxisPlanePicker::IntersectAll(int x, int y, const CUIWidget* pVP) {
  VIX_ASSERT(pVP != 0);
  // Both are scratch here: the lasting results are the stored flags and angles. The return value
  // reports the YZ plane alone, so read mbXZHit and mbXYHit for the others.
  TVector3<float> hit;
  float angle = 0.0f;
  IntersectXZ(x, y, hit, angle, pVP);
  IntersectXY(x, y, hit, angle, pVP);
  return IntersectYZ(x, y, hit, angle, pVP);
}

bool AxisPlanePicker::Init(int x, int y, const TMatrix4<float>& unproject, const TQuaternion<float>& orientation,
                           const CUIWidget* pVP) {
  VIX_ASSERT(pVP != 0);
  // Must be assigned before any unprojection below, since the plane tests read it through
  // ComputePickRay.
  mUnprojectMatrix = unproject;
  mOrientation = orientation;
  int32_t vp[6];
  PickerViewport(pVP, vp);
  const float w = static_cast<float>(vp[4]);
  const float h = static_cast<float>(vp[5]);
  // Corners run around the rectangle, so 0 to 1 follows the screen's x direction and 0 to 3 its y
  // direction; the edge vectors below depend on this order.
  const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (int i = 0; i < 4; ++i) {
    mNearCorners[i] = PickerUnProject(mUnprojectMatrix, vp, corners[i][0], corners[i][1], 0.0f);
    mFarCorners[i] = PickerUnProject(mUnprojectMatrix, vp, corners[i][0], corners[i][1], 1.0f);
  }
  // Integer halves put the centre on a whole pixel: a width of 641 gives 320.
  const float cx = static_cast<float>(vp[4] / 2);
  const float cy = static_cast<float>(vp[5] / 2);
  mCenterNear = PickerUnProject(mUnprojectMatrix, vp, cx, cy, 0.0f);
  mCenterFar = PickerUnProject(mUnprojectMatrix, vp, cx, cy, 1.0f);
  mScreenXEdge = mNearCorners[1] - mNearCorners[0];
  mScreenYEdge = mNearCorners[3] - mNearCorners[0];
  mViewDirection = mCenterFar - mCenterNear;
  mScreenXEdge.Normalize();
  mScreenYEdge.Normalize();
  mViewDirection.Normalize();
  // The angles written here stay as the starting values, while mfXZAngle and its siblings change
  // with later intersections. The result returned is the XY plane's.
  IntersectXZ(x, y, mXZHit, mfXZStartAngle, pVP);
  IntersectYZ(x, y, mYZHit, mfYZStartAngle, pVP);
  IntersectXY(x, y, mXYHit, mfXYStartAngle, pVP);
  return mbXYHit;
}

} // namespace vix::lev2
