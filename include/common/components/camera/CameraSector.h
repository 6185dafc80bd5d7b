// A camera sector: an axis-aligned box of the playing area (x and z select,
// y only bounds a clamped eye) that says from which direction and distance
// the game camera looks at the followed group while the group stands in it.
// The direction (azimuth) comes from three curves over the box's extent.
#pragma once

#include "vix/math/vector.h"
#include "vix/object/Object.h"

namespace vix {
class AABox;
class MultiCurve1D;
} // namespace vix

namespace tolv::ent {

class CameraSector : public vix::rtti::RTTI<CameraSector, vix::Object> {
public:
  static void Describe();

  CameraSector() = default;
  // The box and the curves are owned.
  ~CameraSector() override;
  CameraSector(const CameraSector&) = delete;
  CameraSector& operator=(const CameraSector&) = delete;

  // Takes ownership, deleting what was there.
  void SetBox(vix::AABox* box);
  void SetCurves(vix::MultiCurve1D* x, vix::MultiCurve1D* z, vix::MultiCurve1D* blend);

  // A box with positive x and z extent and three valid curves: only such a
  // sector can become current.
  bool IsUsable() const;
  // Min <= p <= Max in x and z, bounds included; y is ignored. False without
  // a box.
  bool Contains(const vix::TVector3<float>& p) const;
  // The azimuth in degrees for a point inside the box of a usable sector.
  float BlendAzimuth(const vix::TVector3<float>& p) const;
  // From the look-at point to the eye, for a point inside a usable sector.
  vix::TVector3<float> ComputeEyeOffset(const vix::TVector3<float>& p) const;

  vix::AABox* mpBox = nullptr;
  float mfXCurveRelative = 0.0f;
  float mfZCurveRelative = 0.0f;
  vix::MultiCurve1D* mpXCurve = nullptr;
  vix::MultiCurve1D* mpZCurve = nullptr;
  vix::MultiCurve1D* mpICurve = nullptr;
  float mfIdealAltitude = 60.0f;
  float mfIdealDistance = 2000.0f;
};

} // namespace tolv::ent
