// The geometry of an axis-aligned box: the corner with the smallest
// coordinates, the one with the largest, and the six bounding planes derived
// from them. The intersection tests read it; vix::AABox (vix/object/AABox.h)
// is its reflected form, which data files set.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/math/plane.h"
#include "vix/math/vector.h"

namespace vix {

class AABoxShape {
public:
  TVector3<float> mMin;
  TVector3<float> mMax;

  // Corners at the origin and every plane zero.
  AABoxShape() = default;
  // The corners given, and the planes computed from them.
  AABoxShape(const TVector3<float>& vmin, const TVector3<float>& vmax) : mMin(vmin), mMax(vmax) {
    ComputePlanes();
  }

  const TVector3<float>& Min() const { return mMin; }
  const TVector3<float>& Max() const { return mMax; }

  // Corner i takes x from Max when bit 0 of i is set, y when bit 1 is set and
  // z when bit 2 is set; otherwise from Min.
  TVector3<float> Corner(int i) const {
    return TVector3<float>((i & 1) ? mMax.x : mMin.x, (i & 2) ? mMax.y : mMin.y, (i & 4) ? mMax.z : mMin.z);
  }

  // Sets the six planes from the corners, a pair per axis x, y, z: first the
  // face at Min (normal along +axis), then the face at Max (normal along
  // -axis). Every normal points into the box, so a point is inside when it is
  // in front of all six planes, and each face's points lie on its plane.
  void ComputePlanes();

  // Plane index (0 to 5) in the order ComputePlanes sets them: index / 2 is
  // the axis, index % 2 the face (0 at Min, 1 at Max).
  const TPlane<float>& Plane(int index) const {
    VIX_ASSERT(index >= 0 && index < 6);
    return mPlanes[index / 2][index % 2];
  }

private:
  TPlane<float> mPlanes[3][2];
};

} // namespace vix
