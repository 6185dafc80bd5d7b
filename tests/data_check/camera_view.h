// What the game camera of a level shows, for the checks that walk or frame a
// character in it: open ground of a camera sector to stand on, and where a
// point falls on the screen (gametest::OnScreen).
#pragma once

#include "common/components/camera/CameraSector.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "common/components/collide/Navigatable.h"
#include "vix/object/AABox.h"
#include "testing/drawn_box.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace datacheck {

// Open ground of the sector (level ground 150 units around on every side,
// so a walk does not start at an edge) on a 50-unit grid, nearest the middle
// of it first.
inline std::vector<vix::TVector3<float>> SectorStarts(tolv::ent::NavigatableInst& navigatable,
                                                      const tolv::ent::CameraSector& sector) {
  using Vec3 = vix::TVector3<float>;
  const Vec3& lo = sector.mpBox->Min();
  const Vec3& hi = sector.mpBox->Max();
  auto groundAt = [&](float x, float z, Vec3& p) {
    p = Vec3(x, 1000.0f, z);
    return navigatable.PlaceOnMesh(p) >= 0;
  };
  std::vector<Vec3> ground;
  for (float x = lo.x + 25.0f; x < hi.x; x += 50.0f)
    for (float z = lo.z + 25.0f; z < hi.z; z += 50.0f) {
      Vec3 p, q;
      bool open = groundAt(x, z, p);
      for (int side = 0; open && side < 8; ++side) {
        const float a = float(side) * 3.14159265f / 4.0f;
        open = groundAt(x + 150.0f * std::cos(a), z + 150.0f * std::sin(a), q) && std::fabs(q.y - p.y) < 1.0f;
      }
      if (open)
        ground.push_back(p);
    }
  Vec3 middle(0.0f, 0.0f, 0.0f);
  for (const Vec3& p : ground)
    middle = middle + p / float(ground.size());
  auto away = [&](const Vec3& p) {
    return (p.x - middle.x) * (p.x - middle.x) + (p.z - middle.z) * (p.z - middle.z);
  };
  std::sort(ground.begin(), ground.end(), [&](const Vec3& l, const Vec3& r) { return away(l) < away(r); });
  return ground;
}

using gametest::OnScreen;

} // namespace datacheck
