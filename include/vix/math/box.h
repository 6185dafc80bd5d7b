// The value of an axis-aligned box as the intersection tests read it: the
// corner with the smallest coordinates and the one with the largest.
#pragma once

#include "vix/math/vector.h"

namespace vix {

struct AABox {
  TVector3<float> mMin;
  TVector3<float> mMax;

  AABox() = default;
  AABox(const TVector3<float>& vmin, const TVector3<float>& vmax) : mMin(vmin), mMax(vmax) {}

  const TVector3<float>& Min() const { return mMin; }
  const TVector3<float>& Max() const { return mMax; }

  // Corner i takes x from Max when bit 0 of i is set, y when bit 1 is set and
  // z when bit 2 is set; otherwise from Min.
  TVector3<float> Corner(int i) const {
    return TVector3<float>((i & 1) ? mMax.x : mMin.x, (i & 2) ? mMax.y : mMin.y, (i & 4) ? mMax.z : mMin.z);
  }
};

} // namespace vix
