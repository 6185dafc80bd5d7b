// Paths over a level's navigation mesh for the play-through test: the
// ground triangles (no wall), joined across their shared edges, searched
// from the triangle under one point to the one under another. The path is
// the midpoints of the edges it crosses, then the goal itself.
#pragma once

#include "common/components/collide/NavMesh.h"

#include "vix/math/vector.h"

#include <vector>

namespace playthrough {

using Vec3 = vix::TVector3<float>;

// The triangle under (or over) the point: the ground triangle whose surface
// lies nearest below or above it, -1 when none lies under it.
int GroundTriUnder(const tolv::ent::NavMeshData& mesh, const Vec3& p);

// The waypoints from `from` to `to` over ground triangles, from and to the
// nearest ground under each point that a path joins (pieces of ground may
// lie over each other); empty when either point has no ground under it or
// no ground path joins them.
std::vector<Vec3> FindPath(const tolv::ent::NavMeshData& mesh, const Vec3& from, const Vec3& to);

} // namespace playthrough
