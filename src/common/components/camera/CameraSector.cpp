// Camera sectors: containment, the curve-blended azimuth and the eye offset.
#include "common/components/camera/CameraSector.h"

#include "vix/object/AABox.h"
#include "vix/object/MultiCurve1D.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/OwnedObjectPropertyType.h"

#include <cmath>

namespace tolv::ent {

namespace {
constexpr float kDegreesToRadians = 0.017453f;

// IsOk is asked only once the pointer is known to be set, so an absent curve counts as invalid.
bool IsValidCurve(const vix::MultiCurve1D* curve) { return curve != nullptr && curve->IsOk(); }
} // namespace

void CameraSector::Describe() {
  auto& d = GetClassStatic()->Description();
  // The box and curves are the sector's own.
  using vix::reflect::OwnedObjectPropertyType;
  d.AddProperty("Box", new OwnedObjectPropertyType<vix::AABox>(&CameraSector::mpBox));
  d.AddProperty("XCurve", new OwnedObjectPropertyType<vix::MultiCurve1D>(&CameraSector::mpXCurve));
  d.AddProperty("ZCurve", new OwnedObjectPropertyType<vix::MultiCurve1D>(&CameraSector::mpZCurve));
  d.AddProperty("ICurve", new OwnedObjectPropertyType<vix::MultiCurve1D>(&CameraSector::mpICurve));
  using vix::reflect::DirectObjectPropertyType;
  d.AddProperty("XCurveRelative", new DirectObjectPropertyType<float>(&CameraSector::mfXCurveRelative));
  d.AddProperty("ZCurveRelative", new DirectObjectPropertyType<float>(&CameraSector::mfZCurveRelative));
  d.AddProperty("IdealAltitude", new DirectObjectPropertyType<float>(&CameraSector::mfIdealAltitude));
  d.AddProperty("IdealDistance", new DirectObjectPropertyType<float>(&CameraSector::mfIdealDistance));
}

CameraSector::~CameraSector() {
  delete mpBox;
  delete mpXCurve;
  delete mpZCurve;
  delete mpICurve;
}

// The sector takes ownership and frees the box it held. Passing the same box again is harmless,
// because it is not deleted first.
void CameraSector::SetBox(vix::AABox* box) {
  if (box != mpBox)
    delete mpBox;
  mpBox = box;
}

// Each slot owns its curve and frees the old one unless it is handed the same pointer again. The
// destructor deletes the slots one by one, so the three curves must be separate objects.
void CameraSector::SetCurves(vix::MultiCurve1D* x, vix::MultiCurve1D* z, vix::MultiCurve1D* blend) {
  vix::MultiCurve1D** slots[3] = {&mpXCurve, &mpZCurve, &mpICurve};
  vix::MultiCurve1D* curves[3] = {x, z, blend};
  for (int i = 0; i < 3; i++) {
    if (*slots[i] != curves[i])
      delete *slots[i];
    *slots[i] = curves[i];
  }
}

bool CameraSector::IsUsable() const {
  if (mpBox == nullptr)
    return false;
  // Positive and finite extents only, so that every point of the box maps
  // into 0..1 (NaN corners fail too).
  const float dx = mpBox->Max().x - mpBox->Min().x;
  const float dz = mpBox->Max().z - mpBox->Min().z;
  if (!(dx > 0.0f && dz > 0.0f && std::isfinite(dx) && std::isfinite(dz)))
    return false;
  return IsValidCurve(mpXCurve) && IsValidCurve(mpZCurve) && IsValidCurve(mpICurve);
}

// Height is ignored: a sector is a footprint in x and z. Edges are inclusive, so a point on a
// border shared by two boxes is in both, and a NaN coordinate is in none.
bool CameraSector::Contains(const vix::TVector3<float>& p) const {
  if (mpBox == nullptr)
    return false;
  const vix::TVector3<float>& lo = mpBox->Min();
  const vix::TVector3<float>& hi = mpBox->Max();
  return lo.x <= p.x && p.x <= hi.x && lo.z <= p.z && p.z <= hi.z;
}

// Needs a sector that passes IsUsable, since it divides by the box's x and z extents and samples
// all three curves. For a point inside the box, u and v lie in 0..1. The result is in degrees.
float CameraSector::BlendAzimuth(const vix::TVector3<float>& p) const {
  const vix::TVector3<float>& lo = mpBox->Min();
  const vix::TVector3<float>& hi = mpBox->Max();
  const float u = (p.x - lo.x) / (hi.x - lo.x);
  const float v = (p.z - lo.z) / (hi.z - lo.z);
  const float x = mpXCurve->Sample(u) + mfXCurveRelative;
  const float z = mpZCurve->Sample(v) + mfZCurveRelative;
  const float w = mpICurve->Sample(v);
  // The blend curve weighs the two azimuths along z: 0 gives the z curve's, 1 the x curve's. With
  // x = 90, z = 30 and w = 0.25 the result is 0.75*30 + 0.25*90 = 45.
  return (1.0f - w) * z + w * x;
}

// Spherical coordinates with the altitude measured down from +Y: 0 degrees puts the eye straight
// above the point and 90 puts it level. At altitude 90, distance 10 and azimuth 0 the offset is
// about (10, 0, 0); azimuth 90 turns it to +Z. Its length stays the ideal distance whatever the
// angles.
vix::TVector3<float> CameraSector::ComputeEyeOffset(const vix::TVector3<float>& p) const {
  const float a = mfIdealAltitude * kDegreesToRadians;
  const float b = BlendAzimuth(p) * kDegreesToRadians;
  const float d = mfIdealDistance;
  return vix::TVector3<float>(d * std::sin(a) * std::cos(b), d * std::cos(a), d * std::sin(a) * std::sin(b));
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CameraSector, "CameraSector");
