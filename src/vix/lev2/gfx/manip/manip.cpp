/*
 * Draws the translation handles of a manipulator and turns mouse drags on them into moves of the
 * manager's current transform. Events enter through CManipTrans, which starts, continues or ends a
 * drag; the one-axis and two-axis classes each supply their own Drag. Both turn two window points
 * into a world-space delta and hand it to ManipMoveBy, which writes the transform. Apart from
 * that, CManip keeps three planes through the transform with a hit record for each, which
 * BeginPick fills. Camera, mode and current transform come from the manager, so they have to be
 * set beforehand.
 */
#include "vix/lev2/gfx/manip/manip.h"

#include "manip_common.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/camera/camera.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/manip/manipmanager.h"
#include "vix/lev2/ui/ui.h"
#include "vix/math/intersect.h"
#include "vix/math/quaternion.h"

#include <cmath>

namespace vix::lev2 {

namespace {

using manipdetail::CurrentPose;
using manipdetail::kHalfPi;
using manipdetail::RotationX;
using manipdetail::RotationZ;

constexpr float kManipPi = 3.1415927f;

// The scale-free frame the translation handles draw in: the current position
// with the world's axes (translations follow the world axes), at the
// manager's draw scale.
TMatrix4<float> ManipTranslateFrame(const CManipManager& manager) {
  manipdetail::Pose pose = CurrentPose(manager);
  // The rotation is dropped only in world mode; otherwise the handles turn with the current pose.
  if (manager.IsWorldTrans())
    pose.rotation = TQuaternion<float>();
  TMatrix4<float> d;
  d.ComposeMatrix(pose.position, pose.rotation, manager.GetDrawScale());
  return d;
}

// The widget's projection of a world point to the window (x, y, depth) and
// its inverse.
TVector3<float> ManipWidgetProject(const CUIWidget& widget, const TVector3<float>& point, const TMatrix4<float>& p,
                                   const TMatrix4<float>& v, const TMatrix4<float>& world) {
  TVector3<float> out;
  widget.Project(out, point, p, v, world);
  return out;
}

TVector3<float> ManipWidgetUnProject(const CUIWidget& widget, const TVector3<float>& window, const TMatrix4<float>& p,
                                     const TMatrix4<float>& v, const TMatrix4<float>& world) {
  TVector3<float> out;
  widget.UnProject(out, window, p, v, world);
  return out;
}

TVector3<float> ManipPosition(const TransformNode& node) {
  TVector3<float> position;
  node.GetTransform()->GetPosition(position);
  return position;
}

// Moves the manager's current transform by delta and applies it, unless the
// new position leaves the camera's view frustum.
void ManipMoveBy(CManipManager& manager, const TVector3<float>& delta) {
  TransformNode& current = manager.GetCurTransform();
  const TVector3<float> moved = ManipPosition(current) + delta;
  // A step that would leave the view is dropped whole, not shortened, so the transform keeps its
  // last position.
  if (!FrustumContainsPoint(manager.GetCamera()->GetCameraData().GetFrustum(), moved))
    return;
  current.SetPosition(0, moved);
  manager.ApplyTransform(current);
}

} // namespace

///////////////////////////////////////////////////////////////////////////////

CManip::CManip(CManipManager& manager, const TVector4<float>& color, uint32_t pickId)
    : mManager(manager), mColor(color), muPickId(pickId) {}

// Each plane is named after the two axes it contains and takes the third as its normal, so the XZ
// plane is built from y. All three pass through the transform's position.
void CManip::CalcPlanes() {
  TMatrix4<float> m;
  mManager.GetCurTransform().GetMatrix(m);
  const TVector3<float> p = m.GetTranslation();
  TVector3<float> x = m.GetXNormal(), y = m.GetYNormal(), z = m.GetZNormal();
  // World axes replace the object's own only while translating. In the other modes the planes stay
  // aligned with the object even when the world setting is on.
  if (mManager.IsWorldTrans() && mManager.GetMode() == CManipManager::EMODE_TRANSLATE) {
    x = TVector3<float>(1, 0, 0);
    y = TVector3<float>(0, 1, 0);
    z = TVector3<float>(0, 0, 1);
  }
  mXZPlane.CalcFromNormalAndOrigin(y, p);
  mYZPlane.CalcFromNormalAndOrigin(x, p);
  mXYPlane.CalcFromNormalAndOrigin(z, p);
}

// Returns the normalized pick direction with w at 0. CalcPlanes has to run first, since this only
// reads the stored planes.
TVector4<float> CManip::IntersectPlanes(const TVector2<float>& point) {
  TVector3<float> n, f;
  mManager.GetCamera()->PickRay(point, n, f, mRayMatrix);
  TVector3<float> d = f - n;
  d.Normalize();
  // The order has to agree with kRecordXZ, kRecordYZ and kRecordXY, which BeginPick uses to index
  // the same records.
  const TPlane<float>* planes[3] = {&mXZPlane, &mYZPlane, &mXYPlane};
  for (int i = 0; i < 3; ++i) {
    float t = 0.0f;
    const bool hit = planes[i]->Intersect(Ray3(n, d), t);
    // On a miss only the flag changes and mCurrentHit keeps its earlier point, so check miHit
    // before using it.
    mRecords[i].miHit = hit ? 1 : 0;
    if (hit)
      mRecords[i].mCurrentHit = n + d * t;
  }
  return TVector4<float>(d, 0.0f);
}

void CManip::BeginPick(const TVector2<float>& point) {
  CalcPlanes();
  const TVector4<float> d = IntersectPlanes(point);
  for (ManipPickRecord& record : mRecords) {
    record.mStartHit = record.mCurrentHit;
    record.mSecondStartHit = record.mCurrentHit;
  }
  // A rotation about one axis moves points in the plane at right angles to it, so the X handle
  // uses the YZ record. With no active handle, or one of another class, mpActiveRecord keeps its
  // previous value.
  if (mManager.GetMode() == CManipManager::EMODE_ROTATE) {
    const CManip* active = mManager.GetActiveManip();
    if (active != nullptr) {
      if (active->GetClass() == CManipRX::GetClassStatic())
        mpActiveRecord = &mRecords[kRecordYZ];
      else if (active->GetClass() == CManipRY::GetClassStatic())
        mpActiveRecord = &mRecords[kRecordXZ];
      else if (active->GetClass() == CManipRZ::GetClassStatic())
        mpActiveRecord = &mRecords[kRecordXY];
    }
  } else if (mManager.GetMode() == CManipManager::EMODE_TRANSLATE) {
    // Picks the plane that faces the ray most directly, where a small mouse move shifts the hit
    // point least. With world axes, direction (0, -0.8, 0.6) gives u 0.8, v 0.6 and w 0, so XZ
    // stays. On a tie between u and v, XZ wins as well.
    const TVector3<float> dir = d.GetXYZ();
    const float u = std::fabs(dir.Dot(mXZPlane.n));
    const float v = std::fabs(dir.Dot(mXYPlane.n));
    const float w = std::fabs(dir.Dot(mYZPlane.n));
    mpActiveRecord = &mRecords[kRecordXZ];
    if (v > u)
      mpActiveRecord = &mRecords[kRecordXY];
    if (w > std::max(u, v))
      mpActiveRecord = &mRecords[kRecordYZ];
  }
}

// Runs at the start of a drag: it sets the picker up for the pixel under the mouse, dropping
// fractions, and keeps a copy of the transform as it was before any move.
void CManip::PrepareDrag(const TVector2<float>& point) {
  CCamera* camera = mManager.GetCamera();
  mManager.GetPicker().Init(int(point.x), int(point.y), camera->GetCameraData().GetIVPMatrix(),
                            camera->GetOrientation(), camera->GetViewport());
  mTransform = mManager.GetCurTransform();
}

///////////////////////////////////////////////////////////////////////////////

bool CManipTrans::UIEventHandler(CUIEvent* event) {
  const TVector2<float> position(float(event->miX), float(event->miY));
  switch (event->miEventCode) {
  case 3:
    BeginDrag(position);
    return true;
  case 5:
    EndDrag(position);
    return true;
  case 6:
    // Passes the previous and the current mouse position, so each event moves the transform by one
    // small step and not by the whole way since the drag began.
    Drag(TVector2<float>(float(event->miLastX), float(event->miLastY)), position);
    return true;
  default:
    return false;
  }
}

void CManipTrans::BeginDrag(const TVector2<float>& point) { PrepareDrag(point); }

void CManipTrans::EndDrag(const TVector2<float>&) { mManager.DisableManip(); }

void CManipTrans::Drag(const TVector2<float>&, const TVector2<float>&) {}

///////////////////////////////////////////////////////////////////////////////

CManipSingleTrans::CManipSingleTrans(CManipManager& manager, const TVector4<float>& color, uint32_t pickId,
                                     const TMatrix4<float>& orientation, const TVector3<float>& flipAxis)
    : RTTIType(manager, color, pickId), mOrientation(orientation), mFlipAxis(flipAxis) {}

// Projects the axis to the window, measures how far the mouse moved along it there, and converts
// that length back to a move along the axis in the world.
void CManipSingleTrans::Drag(const TVector2<float>& a, const TVector2<float>& b) {
  CCamera* camera = mManager.GetCamera();
  const CUIWidget& widget = *camera->GetViewport();
  const TMatrix4<float>& p = camera->ProjectionMatrix();
  const TMatrix4<float>& v = camera->ViewMatrix();
  // Holds the position alone, without rotation or scale, so GetAxis is taken along the world's
  // axes.
  TMatrix4<float> base;
  base.SetTranslation(ManipPosition(mManager.GetCurTransform()));

  const TVector3<float> s0 = ManipWidgetProject(widget, TVector3<float>(0, 0, 0), p, v, base);
  const TVector3<float> s1 = ManipWidgetProject(widget, GetAxis(), p, v, base);
  // The depth part is kept. A projection maps straight lines to straight lines, so s0 + e * k
  // still lies on the projected axis and comes back to a point on the real one.
  TVector3<float> e = s1 - s0;
  e.Normalize();
  // Only the part of the mouse move along the axis counts: with e at (0.6, 0.8, 0), a move of 10
  // pixels in x gives k of 6.
  const float k = e.Dot(TVector3<float>(b.x - a.x, b.y - a.y, 0.0f));
  // As base only translates, the difference between the two points is the same in its frame as in
  // the world.
  const TVector3<float> w0 = ManipWidgetUnProject(widget, s0, p, v, base);
  const TVector3<float> w1 = ManipWidgetUnProject(widget, s0 + e * k, p, v, base);
  ManipMoveBy(mManager, w1 - w0);
}

// Draws the same arrow twice, the second time turned by half a circle so that it points the
// opposite way. The matrices apply from left to right: orientation first, then the flip, and the
// position and scale last.
void CManipSingleTrans::Draw(GfxTarget* target) const {
  const TMatrix4<float> d = ManipTranslateFrame(mManager);
  TQuaternion<float> flip;
  flip.FromAxisAngle(TVector4<float>(mFlipAxis, kManipPi));
  const TMatrix4<float> f = flip.ToMatrix();

  target->PushMMatrix(mOrientation * d);
  DrawAxis(target);
  target->PopMMatrix();
  target->PushMMatrix(mOrientation * f * d);
  DrawAxis(target);
  target->PopMMatrix();
}

void CManipSingleTrans::DrawAxis(GfxTarget* target) const {
  // While picking, a box takes the place of the line and cone, so the area that responds to the
  // mouse is not exactly the visible shape.
  if (target->GetPickState() > 0)
    CGfxPrimitives::RenderAxisBox(target);
  else
    CGfxPrimitives::RenderAxisLineCone(target);
}

///////////////////////////////////////////////////////////////////////////////

CManipDualTrans::CManipDualTrans(CManipManager& manager, const TVector4<float>& color, uint32_t pickId,
                                 const TVector3<float>& normal)
    : RTTIType(manager, color, pickId), mNormal(normal) {}

// Casts a ray through each of the two mouse points onto the handle's plane and moves the transform
// by the difference between the hits. With normal (0, 1, 0) the hits differ only in x and z, so
// the object keeps its height.
void CManipDualTrans::Drag(const TVector2<float>& a, const TVector2<float>& b) {
  CCamera* camera = mManager.GetCamera();
  const CUIWidget& widget = *camera->GetViewport();
  const TMatrix4<float>& p = camera->ProjectionMatrix();
  const TMatrix4<float>& v = camera->ViewMatrix();
  const TMatrix4<float> identity;
  const TVector3<float> pos = ManipPosition(mManager.GetCurTransform());

  auto ray = [&](const TVector2<float>& point) {
    // Window depths 0 and 1 are the near and far ends of the view, and the identity matrix makes
    // the results world points.
    const TVector3<float> n = ManipWidgetUnProject(widget, TVector3<float>(point.x, point.y, 0.0f), p, v, identity);
    const TVector3<float> f = ManipWidgetUnProject(widget, TVector3<float>(point.x, point.y, 1.0f), p, v, identity);
    TVector3<float> d = f - n;
    d.Normalize();
    // The ray is shifted so that the object sits at the origin, which is why the plane below can
    // have distance 0.
    return Ray3(n - pos, d);
  };
  const TPlane<float> plane(mNormal, 0.0f);
  TVector3<float> g, h;
  float t = 0.0f;
  // If either ray misses the plane, there is no usable difference and this step is skipped.
  if (!plane.Intersect(ray(a), t, g) || !plane.Intersect(ray(b), t, h))
    return;
  ManipMoveBy(mManager, h - g);
}

void CManipDualTrans::Draw(GfxTarget* target) const {
  const TMatrix4<float> d = ManipTranslateFrame(mManager);
  TVector4<float> corners[4];
  // The size is half an edge, so the quad measures 20 by 20 before the draw scale is applied.
  GetQuad(10.0f, corners);
  target->PushMMatrix(d);
  CGfxPrimitives::RenderQuad(target, corners[0], corners[1], corners[2], corners[3]);
  target->PopMMatrix();
}

///////////////////////////////////////////////////////////////////////////////

CManipTX::CManipTX(CManipManager& manager)
    : RTTIType(manager, TVector4<float>::Red(), CManip::PickIdOf(0), RotationZ(kHalfPi),
               TVector3<float>(0, 1, 0)) {}

// The arrow shape lies along Y as drawn, so this handle needs no turn, while X and Z turn it by a
// quarter circle. The flip axis has to be at right angles to the handle's own, or the half turn
// would not reverse it.
CManipTY::CManipTY(CManipManager& manager)
    : RTTIType(manager, TVector4<float>::Green(), CManip::PickIdOf(1), TMatrix4<float>(), TVector3<float>(1, 0, 0)) {}

CManipTZ::CManipTZ(CManipManager& manager)
    : RTTIType(manager, TVector4<float>::Blue(), CManip::PickIdOf(2), RotationX(kHalfPi),
               TVector3<float>(1, 0, 0)) {}

// A plane handle takes the colour of the axis along its normal, so XY is blue like Z. The pick ids
// continue after the 0 to 2 of the single axes and have to stay distinct, so that a pick can tell
// the handles apart.
CManipTXY::CManipTXY(CManipManager& manager)
    : RTTIType(manager, TVector4<float>::Blue(), CManip::PickIdOf(3), TVector3<float>(0, 0, 1)) {}

CManipTXZ::CManipTXZ(CManipManager& manager)
    : RTTIType(manager, TVector4<float>::Green(), CManip::PickIdOf(4), TVector3<float>(0, 1, 0)) {}

CManipTYZ::CManipTYZ(CManipManager& manager)
    : RTTIType(manager, TVector4<float>::Red(), CManip::PickIdOf(5), TVector3<float>(1, 0, 0)) {}

// The corners go row by row and not round the edge, so c[1] and c[2] are diagonal to each other.
// The other two planes keep this pattern, as Draw passes the corners on in the same order.
void CManipTXY::GetQuad(float s, TVector4<float> c[4]) const {
  c[0] = TVector4<float>(-s, s, 0, 1);
  c[1] = TVector4<float>(s, s, 0, 1);
  c[2] = TVector4<float>(-s, -s, 0, 1);
  c[3] = TVector4<float>(s, -s, 0, 1);
}

void CManipTXZ::GetQuad(float s, TVector4<float> c[4]) const {
  c[0] = TVector4<float>(-s, 0, s, 1);
  c[1] = TVector4<float>(s, 0, s, 1);
  c[2] = TVector4<float>(-s, 0, -s, 1);
  c[3] = TVector4<float>(s, 0, -s, 1);
}

// The first two corners share y at s and the last two share y at -s, while x stays 0 to keep the
// quad in its plane.
void CManipTYZ::GetQuad(float s, TVector4<float> c[4]) const {
  c[0] = TVector4<float>(0, s, s, 1);
  c[1] = TVector4<float>(0, s, -s, 1);
  c[2] = TVector4<float>(0, -s, s, 1);
  c[3] = TVector4<float>(0, -s, -s, 1);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::CManip, "CManip");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipTrans, "CManipTrans");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipSingleTrans, "CManipSingleTrans");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipDualTrans, "CManipDualTrans");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipTX, "CManipTX");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipTY, "CManipTY");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipTZ, "CManipTZ");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipTXY, "CManipTXY");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipTXZ, "CManipTXZ");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipTYZ, "CManipTYZ");
