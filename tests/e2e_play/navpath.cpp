// Paths over a level's navigation mesh: a shortest-path search over the
// ground triangles by the distances between their centres. A wall triangle
// joins two ground triangles only when it is no higher than the step a
// walker climbs; a higher wall is a border.
#include "navpath.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace playthrough {

namespace {

// The height a walker steps up or down without a jump.
constexpr float kStep = 10.0f;

Vec3 Centre(const tolv::ent::NavMeshData& mesh, int tri) {
  const tolv::ent::NavTri& t = mesh.GetTri(tri);
  return (mesh.GetVert(t.miVerts[0]) + mesh.GetVert(t.miVerts[1]) + mesh.GetVert(t.miVerts[2])) / 3.0f;
}

float WallHeight(const tolv::ent::NavMeshData& mesh, int tri) {
  const tolv::ent::NavTri& t = mesh.GetTri(tri);
  float lo = mesh.GetVert(t.miVerts[0]).y, hi = lo;
  for (int v : {t.miVerts[1], t.miVerts[2]}) {
    lo = std::min(lo, mesh.GetVert(v).y);
    hi = std::max(hi, mesh.GetVert(v).y);
  }
  return hi - lo;
}

// The midpoint of the edge two triangles share, or of their centres when
// they share no edge by vertex index.
Vec3 Crossing(const tolv::ent::NavMeshData& mesh, int a, int b) {
  const tolv::ent::NavTri& ta = mesh.GetTri(a);
  const tolv::ent::NavTri& tb = mesh.GetTri(b);
  Vec3 sum(0.0f, 0.0f, 0.0f);
  int shared = 0;
  for (int va : ta.miVerts)
    for (int vb : tb.miVerts)
      if (va == vb) {
        sum += mesh.GetVert(va);
        ++shared;
      }
  if (shared == 2)
    return sum / 2.0f;
  return (Centre(mesh, a) + Centre(mesh, b)) / 2.0f;
}

// The ground triangles reachable from a ground triangle in one step, with
// the triangle crossed on the way (a low wall) or -1.
std::vector<std::pair<int, int>> GroundNeighbours(const tolv::ent::NavMeshData& mesh, int tri) {
  std::vector<std::pair<int, int>> out;
  for (int e = 0; e < 3; ++e) {
    const int n = mesh.GetTri(tri).miNeighbors[e];
    if (n < 0 || n >= mesh.GetNumTris())
      continue;
    if (!mesh.IsVerticalTri(n)) {
      out.emplace_back(n, -1);
      continue;
    }
    if (WallHeight(mesh, n) > kStep)
      continue;
    for (int f = 0; f < 3; ++f) {
      const int m = mesh.GetTri(n).miNeighbors[f];
      if (m >= 0 && m != tri && m < mesh.GetNumTris() && !mesh.IsVerticalTri(m))
        out.emplace_back(m, n);
    }
  }
  return out;
}

} // namespace

// The ground triangles under (or over) the point, the nearest to it first.
std::vector<int> GroundTrisUnder(const tolv::ent::NavMeshData& mesh, const Vec3& p) {
  std::vector<std::pair<float, int>> found;
  for (int tri = 0; tri < mesh.GetNumTris(); ++tri)
    if (!mesh.IsVerticalTri(tri) && mesh.IsInTri(tri, p))
      found.emplace_back(std::fabs(mesh.DistanceToTriPlane(tri, p)), tri);
  std::stable_sort(found.begin(), found.end(),
                   [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
  std::vector<int> tris;
  for (const auto& [distance, tri] : found)
    tris.push_back(tri);
  return tris;
}

int GroundTriUnder(const tolv::ent::NavMeshData& mesh, const Vec3& p) {
  const std::vector<int> tris = GroundTrisUnder(mesh, p);
  return tris.empty() ? -1 : tris.front();
}

std::vector<Vec3> FindPath(const tolv::ent::NavMeshData& mesh, const Vec3& from, const Vec3& to) {
  const std::vector<int> starts = GroundTrisUnder(mesh, from);
  // A goal pressed against the mesh's edge (an enemy knocked into a wall) is
  // planned to from just inside it, toward the start.
  std::vector<int> goals = GroundTrisUnder(mesh, to);
  Vec3 away(from.x - to.x, 0.0f, from.z - to.z);
  const float length = away.Mag();
  for (int step = 1; goals.empty() && length > 1.0f && step <= 4; ++step)
    goals = GroundTrisUnder(mesh, to + away * (10.0f * float(step) / length));
  const int count = mesh.GetNumTris();
  // Where pieces of ground lie over each other (a piece laid apart for
  // things shoved about, over the walkers' ground), the nearest ground under
  // each point that a path joins.
  for (const int start : starts) {
    std::vector<float> cost(size_t(count), std::numeric_limits<float>::max());
    std::vector<int> previous(size_t(count), -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[size_t(start)] = 0.0f;
    open.emplace(0.0f, start);
    while (!open.empty()) {
      const auto [c, tri] = open.top();
      open.pop();
      if (c > cost[size_t(tri)])
        continue;
      for (const auto& [next, wall] : GroundNeighbours(mesh, tri)) {
        (void)wall;
        const float step = (Centre(mesh, next) - Centre(mesh, tri)).Mag();
        if (c + step < cost[size_t(next)]) {
          cost[size_t(next)] = c + step;
          previous[size_t(next)] = tri;
          open.emplace(c + step, next);
        }
      }
    }
    const auto goal = std::find_if(goals.begin(), goals.end(),
                                   [&](int tri) { return tri == start || previous[size_t(tri)] >= 0; });
    if (goal == goals.end())
      continue;
    std::vector<int> tris;
    for (int tri = *goal; tri != -1; tri = tri == start ? -1 : previous[size_t(tri)])
      tris.push_back(tri);
    std::reverse(tris.begin(), tris.end());
    std::vector<Vec3> path;
    for (size_t i = 1; i < tris.size(); ++i)
      path.push_back(Crossing(mesh, tris[i - 1], tris[i]));
    path.push_back(to);
    return path;
  }
  return {};
}

} // namespace playthrough
