// Steering along a level's navigation mesh in the play-through: the active
// character walked by the arrow keys along a path over the mesh (navpath.h)
// until what it walks for holds, sidestepping when blocked.
#pragma once

#include "walk_state.h"

#include "common/components/collide/NavMesh.h"
#include "common/scene/tolvsceneinst.h"

#include <vector>

namespace playthrough {

// The running level's navigation mesh, when it has one loaded.
const tolv::ent::NavMeshData* Mesh();

// How far a thing walked to may move before the walk plans anew toward it.
constexpr float kTargetMoved = 50.0f;

// Walks the active character toward the target along the mesh until
// `arrived` holds, for at most the game seconds. Blocked for a while, it
// sidesteps and plans again. Given the thing it walks to (`moving`), it
// plans anew toward where that thing is once it has moved (a pick-up the
// belt of 2_1's court carries off). The arrows stay held when it returns
// true.
template <typename Arrived>
bool WalkTo(Vec3 target, Arrived arrived, double seconds, const char* what, vix::ent::Entity* moving = nullptr) {
  const tolv::ent::NavMeshData* mesh = Mesh();
  if (!E2E_CHECK(mesh != nullptr, "level %s has no navigation mesh", LevelName()))
    return false;
  const double end = gGameTime + seconds;
  int replans = 0;
  bool moved = false;
  while (gGameTime < end) {
    vix::ent::Entity* active = ActiveCharacter();
    if (!E2E_CHECK(active != nullptr, "no character has the keyboard"))
      return false;
    const std::vector<Vec3> path = playthrough::FindPath(*mesh, PositionOf(active), target);
    if (!E2E_CHECK(!path.empty(), "no ground path from (%.0f %.0f %.0f) to %s at (%.0f %.0f %.0f)",
                    PositionOf(active).x, PositionOf(active).y, PositionOf(active).z, what, target.x, target.y,
                    target.z))
      return false;
    size_t next = 0;
    Vec3 last = PositionOf(active);
    double lastMoved = gGameTime;
    while (gGameTime < end) {
      if (arrived())
        return true;
      if (!E2E_CHECK(StillInLevel(), "the level ended on the way to %s: scene <%s>, next <%s>", what, ScenePath(),
                      Scene() != nullptr && Scene()->mNextScenePath.c_str() != nullptr
                          ? Scene()->mNextScenePath.c_str()
                          : ""))
        return false;
      active = ActiveCharacter();
      const Vec3 here = PositionOf(active);
      while (next + 1 < path.size() && Flat(here, path[next]) < 40.0f)
        ++next;
      HoldArrows(ArrowsToward(path[next].x - here.x, path[next].z - here.z));
      Step();
      moved = moving != nullptr && Flat(PositionOf(moving), target) > kTargetMoved;
      if (moved) {
        target = PositionOf(moving);
        break;
      }
      if (Flat(PositionOf(active), last) > 25.0f) {
        last = PositionOf(active);
        lastMoved = gGameTime;
      } else if (gGameTime - lastMoved > 1.5) {
        break; // blocked
      }
    }
    if (gGameTime >= end)
      break;
    if (moved)
      continue;
    // Blocked (by a companion, an enemy or a corner): a step aside, then a
    // new plan from where the character stands.
    const Vec3 here = PositionOf(ActiveCharacter());
    const float dx = target.x - here.x, dz = target.z - here.z;
    HoldArrows(ArrowsToward(((replans & 1) != 0 ? 1.0f : -1.0f) * dz, ((replans & 1) != 0 ? -1.0f : 1.0f) * dx));
    Wait(0.4);
    ++replans;
  }
  ReleaseArrows();
  Note("%s at (%.0f %.0f %.0f) not reached in %.0f s; the character stands at (%.0f %.0f %.0f)", what, target.x,
       target.y, target.z, seconds, PositionOf(ActiveCharacter()).x, PositionOf(ActiveCharacter()).y,
       PositionOf(ActiveCharacter()).z);
  return false;
}

} // namespace playthrough
