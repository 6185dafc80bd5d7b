#include "vix/math/box.h"

namespace vix {

void AABoxShape::ComputePlanes() {
  for (int axis = 0; axis < 3; axis++) {
    TVector3<float> normal;
    normal[unsigned(axis)] = 1.0f;
    // n.p + d = 0 on the face: d = -Min along +axis, d = Max along -axis.
    mPlanes[axis][0] = TPlane<float>(normal, -mMin[unsigned(axis)]);
    mPlanes[axis][1] = TPlane<float>(-normal, mMax[unsigned(axis)]);
  }
}

} // namespace vix
