// Small single-precision helpers shared by the navigation mesh's queries and
// its walk.
#pragma once

#include "vix/math/vector.h"

#include <cmath>

namespace tolv::ent::navgeom {

using Vec2 = vix::TVector2<float>;
using Vec3 = vix::TVector3<float>;

// The tolerance of navigation geometry, for coordinates and squared lengths.
constexpr float kEps = 1.1920929e-7f;      // 2^-23
constexpr float kOnePlusEps = 1.0f + kEps; // 1.0000001192092896

// a × b = a.x * b.y - a.y * b.x.
inline float Cross2(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

// (u, v) with P = u * E1 + v * E2; (0, 0) when E1 and E2 span no area.
inline Vec2 SolveUV(const Vec2& P, const Vec2& E1, const Vec2& E2) {
  const float d = Cross2(E1, E2);
  if (std::fabs(d) < kEps)
    return Vec2(0.0f, 0.0f);
  return Vec2(Cross2(P, E2) / d, Cross2(E1, P) / d);
}

// A point in a wall's vertical plane: (z, y) or (x, y).
inline Vec2 WallPoint(const Vec3& p, bool usez) { return Vec2(usez ? p.z : p.x, p.y); }

} // namespace tolv::ent::navgeom
