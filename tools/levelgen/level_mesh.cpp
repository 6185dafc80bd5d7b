#include "level_mesh.h"

#include "generated_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

namespace vixtools {

namespace {

constexpr float kGroundNormalY = 1.1920929e-7f; // 2^-23

uint32_t FloatBits(float f) {
  if (f == 0.0f)
    f = 0.0f; // -0 and 0 are one corner
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Collects the mesh's vertices (one per position) and triangles.
class NavMeshBuilder {
public:
  explicit NavMeshBuilder(LevelNavMesh& mesh) : mMesh(mesh) {}

  int32_t Vertex(const NavPoint& p) {
    auto [it, added] = mShared.try_emplace(std::make_tuple(FloatBits(p.x), FloatBits(p.y), FloatBits(p.z)),
                                           int32_t(mMesh.vertices.size()));
    if (added)
      mMesh.vertices.push_back(p);
    return it->second;
  }

  void Triangle(int32_t kind, const NavPoint& a, const NavPoint& b, const NavPoint& c, int line, int material) {
    LevelNavTri tri;
    tri.kind = kind;
    tri.verts[0] = Vertex(a);
    tri.verts[1] = Vertex(b);
    tri.verts[2] = Vertex(c);
    tri.line = line;
    tri.material = material;
    mMesh.triangles.push_back(tri);
  }

private:
  LevelNavMesh& mMesh;
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int32_t> mShared;
};

// Corner k (0: x0 z0, 1: x1 z0, 2: x1 z1, 3: x0 z1) of a cell.
NavPoint CellCorner(const LevelDescription& level, int column, int row, int k) {
  const LevelCell& cell = level.Cell(column, row);
  const int dc = (k == 1 || k == 2) ? 1 : 0;
  const int dr = (k >= 2) ? 1 : 0;
  return NavPoint{float(level.CornerX(column + dc)), float(cell.heights[k]), float(level.CornerZ(row + dr))};
}

int CellMaterial(const LevelDescription& level, const LevelCell& cell) {
  return cell.material >= 0 ? cell.material : level.GroundMaterial();
}

// The wall along the shared edge of cells P and Q. (pa, pb) is P's side as
// it runs in P's triangles, (qa, qb) Q's corners at the same places. The
// lower cell's side runs from lo_a to lo_b in its triangles; the wall holds
// that edge reversed and the higher cell's edge reversed, so it faces the
// lower cell.
bool AddWall(const LevelDescription& level, NavMeshBuilder& builder, int pc, int pr, int pa, int pb, int qc, int qr,
             int qa, int qb, std::string& error) {
  const NavPoint pA = CellCorner(level, pc, pr, pa), pB = CellCorner(level, pc, pr, pb);
  const NavPoint qA = CellCorner(level, qc, qr, qa), qB = CellCorner(level, qc, qr, qb);
  const LevelCell& p = level.Cell(pc, pr);
  const LevelCell& q = level.Cell(qc, qr);
  if (pA.y == qA.y && pB.y == qB.y)
    return true;
  NavPoint loA, loB, hiA, hiB;
  int line;
  if (pA.y <= qA.y && pB.y <= qB.y) {
    loA = pA, loB = pB, hiA = qA, hiB = qB;
    line = q.line;
  } else if (pA.y >= qA.y && pB.y >= qB.y) {
    loA = qB, loB = qA, hiA = pB, hiB = pA;
    line = p.line;
  } else {
    error = "line " + std::to_string(std::max(p.line, q.line)) + ": the cells beside the edge from (" +
            NumberText(pA.x) + ", " + NumberText(pA.z) + ") to (" + NumberText(pB.x) + ", " + NumberText(pB.z) +
            ") cross in height: no wall can join them";
    return false;
  }
  if (loA.y != hiA.y)
    builder.Triangle(kNavWall, loB, loA, hiA, line, level.WallMaterial());
  if (loB.y != hiB.y)
    builder.Triangle(kNavWall, hiA, hiB, loB, line, level.WallMaterial());
  return true;
}

// Neighbours: an edge run one way by exactly one triangle and the other way
// by exactly one other makes the two neighbours; every other edge is a border.
void LinkNeighbors(LevelNavMesh& mesh) {
  std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> owners;
  for (size_t t = 0; t < mesh.triangles.size(); ++t)
    for (int e = 0; e < 3; ++e) {
      const LevelNavTri& tri = mesh.triangles[t];
      owners[{tri.verts[e], tri.verts[(e + 1) % 3]}].push_back(int32_t(t));
    }
  for (LevelNavTri& tri : mesh.triangles)
    for (int e = 0; e < 3; ++e) {
      const auto ahead = owners.find({tri.verts[e], tri.verts[(e + 1) % 3]});
      const auto back = owners.find({tri.verts[(e + 1) % 3], tri.verts[e]});
      tri.neighbors[e] = ahead->second.size() == 1 && back != owners.end() && back->second.size() == 1
                             ? back->second.front()
                             : -1;
    }
}

} // namespace

bool BuildLevelNavMesh(const LevelDescription& level, LevelNavMesh& mesh, std::string& error) {
  // The ground alone may already pass the bound: refused before building.
  int ground = 0;
  for (const LevelCell& cell : level.cells)
    ground += cell.walkable ? 2 : 0;
  if (ground > kNavMaxTriangles) {
    error = "line " + std::to_string(level.gridLine) + ": the navigation mesh would have at least " +
            std::to_string(ground) + " triangles; at most " + std::to_string(kNavMaxTriangles) + " load";
    return false;
  }
  NavMeshBuilder builder(mesh);
  for (int r = 0; r < level.rows; ++r)
    for (int c = 0; c < level.columns; ++c) {
      const LevelCell& cell = level.Cell(c, r);
      if (!cell.walkable)
        continue;
      const NavPoint a = CellCorner(level, c, r, 0), b = CellCorner(level, c, r, 1);
      const NavPoint cc = CellCorner(level, c, r, 2), d = CellCorner(level, c, r, 3);
      // Wound to face up: the cell's sides run a->d, b->a (first triangle),
      // d->c and c->b (second).
      builder.Triangle(kNavGround, a, d, b, cell.line, CellMaterial(level, cell));
      builder.Triangle(kNavGround, d, cc, b, cell.line, CellMaterial(level, cell));
    }
  for (int r = 0; r < level.rows; ++r)
    for (int c = 0; c < level.columns; ++c) {
      if (!level.Cell(c, r).walkable)
        continue;
      if (c + 1 < level.columns && level.Cell(c + 1, r).walkable &&
          !AddWall(level, builder, c, r, 2, 1, c + 1, r, 3, 0, error))
        return false;
      if (r + 1 < level.rows && level.Cell(c, r + 1).walkable &&
          !AddWall(level, builder, c, r, 3, 2, c, r + 1, 0, 1, error))
        return false;
    }
  LinkNeighbors(mesh);
  return true;
}

std::array<float, 3> NavTriNormal(const LevelNavMesh& mesh, const LevelNavTri& tri) {
  const NavPoint& v0 = mesh.vertices[size_t(tri.verts[0])];
  const NavPoint& v1 = mesh.vertices[size_t(tri.verts[1])];
  const NavPoint& v2 = mesh.vertices[size_t(tri.verts[2])];
  const float ax = v1.x - v0.x, ay = v1.y - v0.y, az = v1.z - v0.z;
  const float bx = v2.x - v0.x, by = v2.y - v0.y, bz = v2.z - v0.z;
  std::array<float, 3> n = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length > 0.005f) {
    const float inv = 1.0f / length;
    for (float& v : n)
      v *= inv;
  }
  return n;
}

bool CheckLevelNavMesh(const LevelNavMesh& mesh, int gridLine, std::string& error) {
  const int count = int(mesh.triangles.size());
  if (count > kNavMaxTriangles) {
    error = "line " + std::to_string(gridLine) + ": the navigation mesh would have " + std::to_string(count) +
            " triangles; at most " + std::to_string(kNavMaxTriangles) + " load";
    return false;
  }
  const auto fail = [&](int t, const std::string& what) {
    error = "line " + std::to_string(mesh.triangles[size_t(t)].line) + ": navigation triangle " +
            std::to_string(t) + " " + what;
    return false;
  };
  const int numVerts = int(mesh.vertices.size());
  for (int t = 0; t < count; ++t)
    for (int32_t v : mesh.triangles[size_t(t)].verts)
      if (v < 0 || v >= numVerts)
        return fail(t, "names the vertex " + std::to_string(v) + " outside the table");
  for (int t = 0; t < count; ++t) {
    const LevelNavTri& tri = mesh.triangles[size_t(t)];
    const float ny = NavTriNormal(mesh, tri)[1];
    if (tri.kind == kNavGround && !(ny >= kGroundNormalY))
      return fail(t, "is ground but does not face up (normal y " + NumberText(ny) + ", 2^-23 at least)");
    if (tri.kind == kNavWall && ny >= kGroundNormalY)
      return fail(t, "is a wall but faces up (normal y " + NumberText(ny) + ")");
    for (int e = 0; e < 3; ++e) {
      const int32_t d = tri.neighbors[e];
      if (d == -1)
        continue;
      if (d < 0 || d >= count)
        return fail(t, "has the neighbour " + std::to_string(d) + " outside the table across edge " +
                           std::to_string(e));
      const LevelNavTri& other = mesh.triangles[size_t(d)];
      int j = 0;
      while (j < 3 && other.neighbors[j] != t)
        ++j;
      if (j == 3)
        return fail(t, "names triangle " + std::to_string(d) + " across edge " + std::to_string(e) +
                           ", which does not name it back");
      if (tri.verts[e] != other.verts[(j + 1) % 3] || tri.verts[(e + 1) % 3] != other.verts[j])
        return fail(t, "shares edge " + std::to_string(e) + " with triangle " + std::to_string(d) +
                           " without running it the other way");
    }
  }
  return true;
}

std::string NavDescriptionText(const LevelNavMesh& mesh) {
  std::string text = "# Written by levelgen: ground (kind 0) and wall (kind 1) triangles with their neighbours.\n";
  for (const NavPoint& v : mesh.vertices) {
    text += "vertex";
    AppendNumbers(text, v.x, v.y, v.z);
    text += '\n';
  }
  for (const LevelNavTri& tri : mesh.triangles) {
    text += "tri " + std::to_string(tri.kind);
    for (int32_t v : tri.verts)
      text += ' ' + std::to_string(v);
    for (int32_t n : tri.neighbors)
      text += ' ' + std::to_string(n);
    text += '\n';
  }
  return text;
}

} // namespace vixtools
