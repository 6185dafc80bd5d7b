// Camera sectors: containment, the curve-blended azimuth and the eye offset.
#include "common/components/camera/CameraSector.h"

#include "vix/kernel/debug.h"
#include "vix/object/AABox.h"
#include "vix/object/MultiCurve1D.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cmath>

namespace tolv::ent {

namespace {
constexpr float kDegreesToRadians = 0.017453f;

bool IsValidCurve(const vix::MultiCurve1D* curve) { return curve != nullptr && curve->IsOk(); }

// A sector's box and curves are its own, as files give them: a value read
// again for one replaces the one it held, which is deleted; a back reference
// names an object read elsewhere in the file (another sector's, whose owner
// deletes it) and is left out with a line, the sector keeping what it had.
template <typename T> class OwnedPropertyType : public vix::reflect::DirectObjectPropertyType<T*> {
public:
  OwnedPropertyType(const char* name, T* CameraSector::*member)
      : vix::reflect::DirectObjectPropertyType<T*>(member), mName(name) {}

  bool Deserialize(vix::reflect::IDeserializer& deserializer, vix::Object* object) const override {
    T* value = nullptr;
    vix::reflect::BidirectionalSerializer bidi(deserializer);
    vix::reflect::TransferValue<T*>(value, bidi);
    if (!bidi.Succeeded())
      return false;
    if (value != nullptr && deserializer.GiveBack(value)) {
      vixprintf("ERROR: camera sector: its \"%s\" names an object read elsewhere; it is left out\n", mName);
      return true;
    }
    T* previous = nullptr;
    this->Get(previous, object);
    if (previous != value)
      delete previous;
    this->Set(value, object);
    return true;
  }

private:
  const char* mName;
};
} // namespace

void CameraSector::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Box", new OwnedPropertyType<vix::AABox>("Box", &CameraSector::mpBox));
  d.AddProperty("XCurve", new OwnedPropertyType<vix::MultiCurve1D>("XCurve", &CameraSector::mpXCurve));
  d.AddProperty("ZCurve", new OwnedPropertyType<vix::MultiCurve1D>("ZCurve", &CameraSector::mpZCurve));
  d.AddProperty("ICurve", new OwnedPropertyType<vix::MultiCurve1D>("ICurve", &CameraSector::mpICurve));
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

void CameraSector::SetBox(vix::AABox* box) {
  if (box != mpBox)
    delete mpBox;
  mpBox = box;
}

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

bool CameraSector::Contains(const vix::TVector3<float>& p) const {
  if (mpBox == nullptr)
    return false;
  const vix::TVector3<float>& lo = mpBox->Min();
  const vix::TVector3<float>& hi = mpBox->Max();
  return lo.x <= p.x && p.x <= hi.x && lo.z <= p.z && p.z <= hi.z;
}

float CameraSector::BlendAzimuth(const vix::TVector3<float>& p) const {
  const vix::TVector3<float>& lo = mpBox->Min();
  const vix::TVector3<float>& hi = mpBox->Max();
  const float u = (p.x - lo.x) / (hi.x - lo.x);
  const float v = (p.z - lo.z) / (hi.z - lo.z);
  const float x = mpXCurve->Sample(u) + mfXCurveRelative;
  const float z = mpZCurve->Sample(v) + mfZCurveRelative;
  const float w = mpICurve->Sample(v);
  return (1.0f - w) * z + w * x;
}

vix::TVector3<float> CameraSector::ComputeEyeOffset(const vix::TVector3<float>& p) const {
  const float a = mfIdealAltitude * kDegreesToRadians;
  const float b = BlendAzimuth(p) * kDegreesToRadians;
  const float d = mfIdealDistance;
  return vix::TVector3<float>(d * std::sin(a) * std::cos(b), d * std::cos(a), d * std::sin(a) * std::sin(b));
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CameraSector, "CameraSector");
