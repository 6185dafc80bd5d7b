// The rotation rings.
#include "manip_common.h"
#include "platform/win32/keystate.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/system.h"
#include "vix/lev2/gfx/camera/camera.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/manip/manip.h"
#include "vix/lev2/gfx/manip/manipmanager.h"
#include "vix/lev2/gfx/manip/manipmaterial.h"
#include "vix/lev2/ui/uievent.h"
#include "vix/math/functions.h"
#include "vix/math/quaternion.h"

#include <cmath>

namespace vix::lev2 {

namespace {

// Only x, y and z of the axis are used: its own w is dropped and the angle, in radians, takes that
// place, because FromAxisAngle reads both from one vector.
TQuaternion<float> RotAboutAxis(const TVector4<float>& axis, float angle) {
  TQuaternion<float> q;
  q.FromAxisAngle(TVector4<float>(axis.x, axis.y, axis.z, angle));
  return q;
}

} // namespace

// The cast cuts towards zero, so a value has to reach a full step before it moves: with a step of
// 0.25, 0.6 gives 2 steps and 0.5, while -0.6 gives -0.5. The step must not be zero and the
// quotient must fit an int.
float SnapReal(float value, float step) {
  const int steps = static_cast<int>(value / step);
  const float snapped = step * static_cast<float>(steps);
  vixprintf("SnapReal %f [%d] -> %f \n", double(value), steps, double(snapped));
  return snapped;
}

CManipRot::CManipRot(CManipManager& manager, const TVector4<float>& color, uint32_t pickId,
                     const TMatrix4<float>& orientation, const TVector4<float>& axis)
    : RTTIType(manager, color, pickId), mOrientation(orientation), mAxis(axis) {}

// Code 3 prepares the drag and starts the pick, code 5 ends the manipulation through the manager,
// and code 6 goes on to the turning below the switch. Other codes return false and change nothing.
bool CManipRot::UIEventHandler(CUIEvent* event) {
  const TVector2<float> position(float(event->miX), float(event->miY));
  switch (event->miEventCode) {
  case 3:
    PrepareDrag(position);
    BeginPick(position);
    return true;
  case 5:
    mManager.DisableManip();
    return true;
  case 6:
    break;
  default:
    return false;
  }

  IntersectPlanes(position);
  // Without a hit on the active plane there is no current point to measure from, so the transform
  // stays as it was, yet the event still counts as handled.
  if (mpActiveRecord->miHit == 0)
    return true;
  TVector3<float> pos;
  TQuaternion<float> startRotation;
  mTransform.GetTransform()->GetPosition(pos);
  mTransform.GetTransform()->GetRotation(startRotation);
  // Both vectors run from a hit point to the centre. They are reversed alike, which leaves the
  // angle between them unchanged, and normalizing removes the distance of the pointer from the
  // centre.
  TVector3<float> c = pos - mpActiveRecord->mCurrentHit;
  TVector3<float> s = pos - mpActiveRecord->mSecondStartHit;
  c.Normalize();
  s.Normalize();

  TMatrix4<float> axisInverse = RotAboutAxis(mAxis, mAxis.w).ToMatrix();
  axisInverse.InvertRigid();
  TMatrix4<float> transformInverse;
  mTransform.GetMatrix(transformInverse);
  transformInverse.InvertRigid();
  const TMatrix4<float> l = axisInverse * transformInverse;
  // With w = 0 the vectors are pure directions, so the translation in the matrix has no effect on
  // them. Start and current direction go through the same matrix and stay comparable.
  const TVector4<float> cl = TVector4<float>(c, 0.0f).Transform(l);
  const TVector4<float> sl = TVector4<float>(s, 0.0f).Transform(l);

  float angle = CalcAngle(sl, cl);
  const bool shift = CSystem::IsKeyDepressed(plat::VK_SHIFT, nullptr);
  // A difference of -6.0 becomes about 0.28 here, so SnapReal counts steps for the short turn and
  // not for nearly a full circle. The unsnapped path needs no such step, as angles a full turn
  // apart give the same rotation.
  if (shift) {
    // A difference of two polar angles spans (-2 pi, 2 pi): a drag across
    // their wrap is snapped as the short turn it is.
    angle = SnapReal(std::remainder(angle, 2.0f * manipdetail::kPi), kManipSnapStep);
  }
  // The angle covers the whole way from the start hit, so it is applied to the rotation held in
  // mTransform and not to the manager's current one, which already contains the turn of earlier
  // events.
  TQuaternion<float> rotation = RotAboutAxis(mAxis, angle).Multiply(startRotation);
  if (shift && CSystem::IsKeyDepressed(plat::VK_CONTROL, nullptr))
    rotation = TQuaternion<float>();

  // Starting from a copy of the current transform keeps its position and scale; the rotation alone
  // is replaced.
  TransformNode next(mManager.GetCurTransform());
  next.GetTransform()->SetRotation(rotation);
  mManager.ApplyTransform(next);
  return true;
}

void CManipRot::Draw(GfxTarget* target) const {
  const manipdetail::Pose pose = manipdetail::CurrentPose(mManager);
  const TVector3<float>& position = pose.position;
  const TQuaternion<float>& q = pose.rotation;
  TMatrix4<float> r;
  // A scale of 1 keeps the object's size out of the axis, so the fixed limit on a.z below means
  // the same for large and small objects.
  r.ComposeMatrix(position, q, 1.0f);
  const TVector4<float> a = TVector4<float>(mAxis.x, mAxis.y, mAxis.z, 0.0f).Transform(r).Transform(target->RefVMatrix());
  // A small z in view space means that the axis lies across the view and the ring is seen edge-on.
  // The limit 0.3 corresponds to an axis about 72.5 degrees away from the view direction. Such a
  // ring is still drawn normally but left out while picking.
  const bool facing = std::fabs(a.z) > 0.3f;
  if (!facing && target->GetPickState() > 0)
    return;

  TMatrix4<float> t;
  t.SetTranslation(position);
  TMatrix4<float> s;
  s.SetScale(mManager.GetDrawScale() * 20.0f);
  // The factors act from left to right: the circle is sized, laid into the ring's plane, turned
  // with the object and moved to it. The object's own scale is left out, so the ring's size
  // depends on the draw scale alone.
  target->PushMMatrix(s * mOrientation * q.ToMatrix() * t);
  GfxMaterialManip* material = mManager.GetMaterial();
  if (material != nullptr) {
    RenderDrawContext context;
    material->BeginBlock(target, context);
    if (material->BeginPass(target, 0))
      target->DrawPrimitiveEML(CGfxPrimitives::GetCircleStripVB(), EPRIM_NONE, 0, 0);
    material->EndPass(target);
    material->EndBlock(target);
  }
  target->PopMMatrix();
}

// The quarter turn about Z lays the circle, whose normal is Y, across the X axis. The numbers 6, 7
// and 8 used by the three rings match their indices in CManipManager::GetManip.
CManipRX::CManipRX(CManipManager& manager)
    : RTTIType(manager, TVector4<float>::Red(), CManip::PickIdOf(6), manipdetail::RotationZ(manipdetail::kHalfPi),
               TVector4<float>(1, 0, 0, 1)) {}

CManipRY::CManipRY(CManipManager& manager)
    : RTTIType(manager, TVector4<float>::Green(), CManip::PickIdOf(7), TMatrix4<float>(), TVector4<float>(0, 1, 0, 1)) {}

CManipRZ::CManipRZ(CManipManager& manager)
    : RTTIType(manager, TVector4<float>::Blue(), CManip::PickIdOf(8), manipdetail::RotationX(manipdetail::kHalfPi),
               TVector4<float>(0, 0, 1, 1)) {}

float CManipRX::CalcAngle(const TVector4<float>& s, const TVector4<float>& c) const {
  return CalcPolarAngle(c.y, c.z) - CalcPolarAngle(s.y, s.z);
}

// The operands are swapped compared with the other two rings. Y to Z and X to Y follow the cyclic
// order of the axes, but X to Z runs against it, so the difference has to change sign for a
// positive turn about Y.
float CManipRY::CalcAngle(const TVector4<float>& s, const TVector4<float>& c) const {
  return CalcPolarAngle(s.x, s.z) - CalcPolarAngle(c.x, c.z);
}

float CManipRZ::CalcAngle(const TVector4<float>& s, const TVector4<float>& c) const {
  return CalcPolarAngle(c.x, c.y) - CalcPolarAngle(s.x, s.y);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::CManipRot, "CManipRot");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipRX, "CManipRX");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipRY, "CManipRY");
VIX_RTTI_IMPLEMENT(vix::lev2::CManipRZ, "CManipRZ");
