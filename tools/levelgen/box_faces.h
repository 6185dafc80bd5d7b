// The six faces of an axis-aligned box for the generators' models: four
// corners each, wound so that Cross(c1 - c0, c2 - c0) points out of the box,
// the way the meshes and the drawing expect faces to turn to their viewer.
#pragma once

#include <array>

namespace vixtools {

using BoxCorner = std::array<double, 3>;

struct BoxFace {
  int axis = 0;        // the axis the face looks along
  double outward = 1;  // +1 or -1 along it
  BoxCorner corners[4];
  double s[4], t[4];   // 0 or 1 across the face, for texture coordinates
};

// Calls `face` with each face in the order -x, +x, -y, +y, -z, +z.
template <typename Face>
void ForEachBoxFace(const BoxCorner& lo, const BoxCorner& hi, Face&& face) {
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      BoxFace f;
      f.axis = axis;
      f.outward = side == 0 ? -1 : 1;
      const int j = (axis + 1) % 3, k = (axis + 2) % 3;
      // Around the face; the order keeps Cross(c1 - c0, c2 - c0) along +axis,
      // reversed for the face that looks along -axis.
      static const int kAround[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int n = 0; n < 4; ++n) {
        const int m = side == 1 ? n : (4 - n) % 4;
        f.s[n] = kAround[m][0];
        f.t[n] = kAround[m][1];
        f.corners[n][size_t(axis)] = side == 0 ? lo[size_t(axis)] : hi[size_t(axis)];
        f.corners[n][size_t(j)] = kAround[m][0] ? hi[size_t(j)] : lo[size_t(j)];
        f.corners[n][size_t(k)] = kAround[m][1] ? hi[size_t(k)] : lo[size_t(k)];
      }
      face(f);
    }
}

} // namespace vixtools
