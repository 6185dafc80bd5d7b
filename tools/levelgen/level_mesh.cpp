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

// The cells a mesh is built of, on grid lines that need not be evenly
// spaced: the description's own cells, or those cut further by a margin.
struct MeshGrid {
  std::vector<double> xs, zs; // columns + 1 and rows + 1 lines
  std::vector<LevelCell> cells;
  int groundMaterial = 0, wallMaterial = 0;
  int Columns() const { return int(xs.size()) - 1; }
  int Rows() const { return int(zs.size()) - 1; }
  const LevelCell& Cell(int column, int row) const { return cells[size_t(row) * size_t(Columns()) + size_t(column)]; }
};

MeshGrid DescriptionGrid(const LevelDescription& level) {
  MeshGrid grid;
  for (int c = 0; c <= level.columns; ++c)
    grid.xs.push_back(level.CornerX(c));
  for (int r = 0; r <= level.rows; ++r)
    grid.zs.push_back(level.CornerZ(r));
  grid.cells = level.cells;
  grid.groundMaterial = level.GroundMaterial();
  grid.wallMaterial = level.WallMaterial();
  return grid;
}

// Corner k (0: x0 z0, 1: x1 z0, 2: x1 z1, 3: x0 z1) of a cell.
NavPoint CellCorner(const MeshGrid& grid, int column, int row, int k) {
  const LevelCell& cell = grid.Cell(column, row);
  const int dc = (k == 1 || k == 2) ? 1 : 0;
  const int dr = (k >= 2) ? 1 : 0;
  return NavPoint{float(grid.xs[size_t(column + dc)]), float(cell.heights[k]), float(grid.zs[size_t(row + dr)])};
}

int CellMaterial(const MeshGrid& grid, const LevelCell& cell) {
  return cell.material >= 0 ? cell.material : grid.groundMaterial;
}

// The wall along the shared edge of cells P and Q. (pa, pb) is P's side as
// it runs in P's triangles, (qa, qb) Q's corners at the same places. The
// lower cell's side runs from lo_a to lo_b in its triangles; the wall holds
// that edge reversed and the higher cell's edge reversed, so it faces the
// lower cell.
bool AddWall(const MeshGrid& grid, NavMeshBuilder& builder, int pc, int pr, int pa, int pb, int qc, int qr, int qa,
             int qb, std::string& error) {
  const NavPoint pA = CellCorner(grid, pc, pr, pa), pB = CellCorner(grid, pc, pr, pb);
  const NavPoint qA = CellCorner(grid, qc, qr, qa), qB = CellCorner(grid, qc, qr, qb);
  const LevelCell& p = grid.Cell(pc, pr);
  const LevelCell& q = grid.Cell(qc, qr);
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
    builder.Triangle(kNavWall, loB, loA, hiA, line, grid.wallMaterial);
  if (loB.y != hiB.y)
    builder.Triangle(kNavWall, hiA, hiB, loB, line, grid.wallMaterial);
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

bool BuildGridMesh(const MeshGrid& grid, int gridLine, LevelNavMesh& mesh, std::string& error) {
  // The ground alone may already pass the bound: refused before building.
  int ground = 0;
  for (const LevelCell& cell : grid.cells)
    ground += cell.walkable ? 2 : 0;
  if (ground > kNavMaxTriangles) {
    error = "line " + std::to_string(gridLine) + ": the navigation mesh would have at least " +
            std::to_string(ground) + " triangles; at most " + std::to_string(kNavMaxTriangles) + " load";
    return false;
  }
  NavMeshBuilder builder(mesh);
  for (int r = 0; r < grid.Rows(); ++r)
    for (int c = 0; c < grid.Columns(); ++c) {
      const LevelCell& cell = grid.Cell(c, r);
      if (!cell.walkable)
        continue;
      const NavPoint a = CellCorner(grid, c, r, 0), b = CellCorner(grid, c, r, 1);
      const NavPoint cc = CellCorner(grid, c, r, 2), d = CellCorner(grid, c, r, 3);
      // Wound to face up: the cell's sides run a->d, b->a (first triangle),
      // d->c and c->b (second).
      builder.Triangle(kNavGround, a, d, b, cell.line, CellMaterial(grid, cell));
      builder.Triangle(kNavGround, d, cc, b, cell.line, CellMaterial(grid, cell));
    }
  for (int r = 0; r < grid.Rows(); ++r)
    for (int c = 0; c < grid.Columns(); ++c) {
      if (!grid.Cell(c, r).walkable)
        continue;
      if (c + 1 < grid.Columns() && grid.Cell(c + 1, r).walkable &&
          !AddWall(grid, builder, c, r, 2, 1, c + 1, r, 3, 0, error))
        return false;
      if (r + 1 < grid.Rows() && grid.Cell(c, r + 1).walkable &&
          !AddWall(grid, builder, c, r, 3, 2, c, r + 1, 0, 1, error))
        return false;
    }
  LinkNeighbors(mesh);
  return true;
}

// The foot of a wall between two of the description's cells: the shared
// edge, the height of the wall's top at its ends, the way to the lower cell.
struct WallFoot {
  double ax, az, bx, bz;
  double topA, topB;
  double lowX, lowZ;
};

// Every shared edge of two walkable cells that differ in height.
std::vector<WallFoot> DescriptionWalls(const MeshGrid& grid) {
  std::vector<WallFoot> walls;
  // (dx, dz) points from Q's side toward P's.
  const auto add = [&](int pc, int pr, int pa, int pb, int qc, int qr, int qa, int qb, double dx, double dz) {
    const NavPoint pA = CellCorner(grid, pc, pr, pa), pB = CellCorner(grid, pc, pr, pb);
    const NavPoint qA = CellCorner(grid, qc, qr, qa), qB = CellCorner(grid, qc, qr, qb);
    if (pA.y == qA.y && pB.y == qB.y)
      return;
    const bool pLower = pA.y <= qA.y && pB.y <= qB.y;
    walls.push_back({pA.x, pA.z, pB.x, pB.z, pLower ? qA.y : pA.y, pLower ? qB.y : pB.y, pLower ? dx : -dx,
                     pLower ? dz : -dz});
  };
  for (int r = 0; r < grid.Rows(); ++r)
    for (int c = 0; c < grid.Columns(); ++c) {
      if (!grid.Cell(c, r).walkable)
        continue;
      if (c + 1 < grid.Columns() && grid.Cell(c + 1, r).walkable)
        add(c, r, 2, 1, c + 1, r, 3, 0, -1.0, 0.0);
      if (r + 1 < grid.Rows() && grid.Cell(c, r + 1).walkable)
        add(c, r, 3, 2, c, r + 1, 0, 1, 0.0, -1.0);
    }
  return walls;
}

// Adds a cut line inside the grid's span unless one lies nearer than the
// spacing to it (a piece next to the line is then cut the more, never the
// less).
void AddLine(std::vector<double>& lines, double at, double spacing) {
  if (at <= lines.front() || at >= lines.back())
    return;
  for (double line : lines)
    if (std::fabs(line - at) < spacing)
      return;
  lines.insert(std::upper_bound(lines.begin(), lines.end(), at), at);
}

// The height of a description cell's plane at a point of the cell (its
// corners blended: flat cells and ramps lie in one plane). A side of the
// cell gets its corners' heights exactly.
double CellHeight(const MeshGrid& grid, int column, int row, double x, double z) {
  const LevelCell& cell = grid.Cell(column, row);
  const double x0 = grid.xs[size_t(column)], x1 = grid.xs[size_t(column + 1)];
  const double z0 = grid.zs[size_t(row)], z1 = grid.zs[size_t(row + 1)];
  const double tx = x == x1 ? 1.0 : (x - x0) / (x1 - x0);
  const double tz = z == z1 ? 1.0 : (z - z0) / (z1 - z0);
  const double south = cell.heights[0] * (1.0 - tx) + cell.heights[1] * tx;
  const double north = cell.heights[3] * (1.0 - tx) + cell.heights[2] * tx;
  return south * (1.0 - tz) + north * tz;
}

// How far the point lies from the rectangle (0 inside it).
double DistanceToRect(double x, double z, double x0, double z0, double x1, double z1) {
  const double dx = std::max({x0 - x, 0.0, x - x1});
  const double dz = std::max({z0 - z, 0.0, z - z1});
  return std::hypot(dx, dz);
}

// The height a walker climbs in one frame (the game's step budget): ground
// rising less than this beside a walker is a step, not a solid.
constexpr double kStepHeight = 10.0;
// The most pieces a margin may cut the ground into.
constexpr size_t kMaxMarginPieces = 4096;

// Whether a walker's middle at (x, z) on ground of height h comes nearer
// than the margin to the foot of a wall rising more than a step above it or
// to a box standing on its ground.
bool NearSolid(const std::vector<const WallFoot*>& walls, const std::vector<const LevelBox*>& boxes, double margin,
               double x, double z, double h) {
  const double reach = margin - 1e-3;
  for (const WallFoot* foot : walls) {
    const WallFoot& wall = *foot;
    const double ex = wall.bx - wall.ax, ez = wall.bz - wall.az;
    const double t = std::clamp(((x - wall.ax) * ex + (z - wall.az) * ez) / (ex * ex + ez * ez), 0.0, 1.0);
    const double wx = wall.ax + ex * t, wz = wall.az + ez * t;
    if ((x - wx) * wall.lowX + (z - wz) * wall.lowZ < -1e-6 || std::hypot(x - wx, z - wz) >= reach)
      continue;
    if (wall.topA + (wall.topB - wall.topA) * t - h > kStepHeight)
      return true;
  }
  for (const LevelBox* box : boxes)
    if (box->min[1] < h + kStepHeight && box->max[1] > h &&
        DistanceToRect(x, z, box->min[0], box->min[2], box->max[0], box->max[2]) < reach)
      return true;
  return false;
}

// How far apart two rectangles lie (0 when they touch or overlap).
double RectGap(double ax0, double az0, double ax1, double az1, double bx0, double bz0, double bx1, double bz1) {
  return std::hypot(std::max({bx0 - ax1, 0.0, ax0 - bx1}), std::max({bz0 - az1, 0.0, az0 - bz1}));
}

// Whether the box stands on (or sinks into) the ground of a walkable cell
// under it: its bottom no more than a step above that ground, its top above
// it. A box hung higher is walked under.
bool StandsOnGround(const MeshGrid& cells, const LevelBox& box) {
  for (int r = 0; r < cells.Rows(); ++r)
    for (int c = 0; c < cells.Columns(); ++c) {
      const LevelCell& cell = cells.Cell(c, r);
      if (!cell.walkable || cells.xs[size_t(c + 1)] <= box.min[0] || cells.xs[size_t(c)] >= box.max[0] ||
          cells.zs[size_t(r + 1)] <= box.min[2] || cells.zs[size_t(r)] >= box.max[2])
        continue;
      const double low = *std::min_element(cell.heights, cell.heights + 4);
      const double high = *std::max_element(cell.heights, cell.heights + 4);
      if (box.min[1] < high + kStepHeight && box.max[1] > low)
        return true;
    }
  return false;
}

// Whether the wall drops from a drop area to ground outside every drop
// area (the cells on either side of its middle).
bool DropsFromArea(const LevelDescription& level, const WallFoot& wall) {
  const double x = (wall.ax + wall.bx) / 2.0, z = (wall.az + wall.bz) / 2.0, half = level.size / 2.0;
  return level.InDropArea(x - wall.lowX * half, z - wall.lowZ * half) &&
         !level.InDropArea(x + wall.lowX * half, z + wall.lowZ * half);
}

// The description's cells cut along lines a margin away from the foot of
// every wall and round every box; each piece keeps its cell's plane, and a
// piece on which a walker's middle would come nearer than the margin to a
// wall taller than a step or to a box on its ground is not walkable. The
// drop areas' pieces go to `shoved`, on the same lines: the walkers' pieces
// inside the areas, and outside them the pieces of the cells at the foot of
// the walls the areas drop by that were cut for those walls alone (their
// landing).
bool MarginGrid(const LevelDescription& level, MeshGrid& grid, MeshGrid& shoved, std::string& error) {
  const MeshGrid cells = DescriptionGrid(level);
  const std::vector<WallFoot> walls = DescriptionWalls(cells);
  // The walls the areas drop by, and the cells at their feet.
  std::vector<bool> drops(walls.size()), landings(cells.cells.size());
  for (size_t w = 0; w < walls.size(); ++w) {
    const WallFoot& wall = walls[w];
    drops[w] = DropsFromArea(level, wall);
    if (drops[w]) {
      const double x = (wall.ax + wall.bx + wall.lowX * level.size) / 2.0;
      const double z = (wall.az + wall.bz + wall.lowZ * level.size) / 2.0;
      const int column = int(std::floor((x - level.originX) / level.size));
      const int row = int(std::floor((z - level.originZ) / level.size));
      landings[size_t(row) * size_t(level.columns) + size_t(column)] = true;
    }
  }
  const double m = level.margin;
  // Lines nearer than half a margin fall together: fewer, wider pieces.
  const double spacing = std::max(1.0, m / 2.0);
  grid = cells;
  // Whether another wall's foot goes on from the point along the same line,
  // facing the same way.
  const auto continued = [&](const WallFoot& wall, double x, double z) {
    for (const WallFoot& other : walls)
      if (&other != &wall && other.lowX == wall.lowX && other.lowZ == wall.lowZ &&
          ((other.ax == x && other.az == z) || (other.bx == x && other.bz == z)))
        return true;
    return false;
  };
  for (const WallFoot& wall : walls) {
    // Along its foot, and a margin out past each end where the wall stops
    // (round its corner).
    const bool alongZ = wall.ax == wall.bx;
    AddLine(alongZ ? grid.xs : grid.zs, alongZ ? wall.ax + wall.lowX * m : wall.az + wall.lowZ * m, spacing);
    const double a = alongZ ? wall.az : wall.ax, b = alongZ ? wall.bz : wall.bx;
    if (!continued(wall, wall.ax, wall.az))
      AddLine(alongZ ? grid.zs : grid.xs, a < b ? a - m : a + m, spacing);
    if (!continued(wall, wall.bx, wall.bz))
      AddLine(alongZ ? grid.zs : grid.xs, a < b ? b + m : b - m, spacing);
  }
  for (const LevelBox& box : level.boxes) {
    if (!StandsOnGround(cells, box))
      continue;
    AddLine(grid.xs, box.min[0] - m, spacing);
    AddLine(grid.xs, box.max[0] + m, spacing);
    AddLine(grid.zs, box.min[2] - m, spacing);
    AddLine(grid.zs, box.max[2] + m, spacing);
  }
  if (size_t(grid.Columns()) * size_t(grid.Rows()) > kMaxMarginPieces) {
    error = "line " + std::to_string(level.marginLine) + ": the margin cuts the ground into more than " +
            std::to_string(kMaxMarginPieces) + " pieces";
    return false;
  }
  grid.cells.assign(size_t(grid.Columns()) * size_t(grid.Rows()), LevelCell{});
  shoved = grid;
  int row = 0; // the description's cell under the piece
  for (int r = 0; r < grid.Rows(); ++r) {
    const double z0 = grid.zs[size_t(r)], z1 = grid.zs[size_t(r + 1)];
    while (cells.zs[size_t(row + 1)] <= z0)
      ++row;
    int column = 0;
    for (int c = 0; c < grid.Columns(); ++c) {
      const double x0 = grid.xs[size_t(c)], x1 = grid.xs[size_t(c + 1)];
      while (cells.xs[size_t(column + 1)] <= x0)
        ++column;
      LevelCell& piece = grid.cells[size_t(r) * size_t(grid.Columns()) + size_t(c)];
      LevelCell& shovedPiece = shoved.cells[size_t(r) * size_t(grid.Columns()) + size_t(c)];
      piece = cells.Cell(column, row);
      shovedPiece = piece;
      shovedPiece.walkable = false;
      if (!piece.walkable)
        continue;
      const double xs[4] = {x0, x1, x1, x0}, zs[4] = {z0, z0, z1, z1};
      for (int k = 0; k < 4; ++k)
        piece.heights[k] = CellHeight(cells, column, row, xs[k], zs[k]);
      // Along the piece's sides, every ten units (at most 64 points a side),
      // and its middle: walls lie on cell lines and the lines a margin out
      // from them and from the boxes cut the pieces, so a piece comes
      // nearest to a wall or a box at its sides, or lies in a box.
      const int nx = std::clamp(int(std::ceil((x1 - x0) / 10.0)), 1, 64);
      const int nz = std::clamp(int(std::ceil((z1 - z0) / 10.0)), 1, 64);
      // The walls and boxes within the margin of the piece: the walls a drop
      // area drops by apart from the others.
      std::vector<const WallFoot*> nearWalls, nearDrops;
      for (size_t w = 0; w < walls.size(); ++w) {
        const WallFoot& wall = walls[w];
        if (RectGap(x0, z0, x1, z1, std::min(wall.ax, wall.bx), std::min(wall.az, wall.bz), std::max(wall.ax, wall.bx),
                    std::max(wall.az, wall.bz)) < m)
          (drops[w] ? nearDrops : nearWalls).push_back(&wall);
      }
      std::vector<const LevelBox*> nearBoxes;
      for (const LevelBox& box : level.boxes)
        if (RectGap(x0, z0, x1, z1, box.min[0], box.min[2], box.max[0], box.max[2]) < m)
          nearBoxes.push_back(&box);
      const auto solid = [&](const std::vector<const WallFoot*>& near, const std::vector<const LevelBox*>& boxes) {
        if (near.empty() && boxes.empty())
          return false;
        const auto at = [&](double x, double z) {
          return NearSolid(near, boxes, m, x, z, CellHeight(cells, column, row, x, z));
        };
        bool found = at((x0 + x1) / 2.0, (z0 + z1) / 2.0);
        for (int i = 0; i <= nx && !found; ++i) {
          const double x = x0 + (x1 - x0) * i / nx;
          found = at(x, z0) || at(x, z1);
        }
        for (int j = 0; j <= nz && !found; ++j) {
          const double z = z0 + (z1 - z0) * j / nz;
          found = at(x0, z) || at(x1, z);
        }
        return found;
      };
      const bool nearOther = solid(nearWalls, nearBoxes);
      const bool nearDrop = solid(nearDrops, {});
      piece.walkable = !nearOther && !nearDrop;
      shovedPiece.walkable = level.InDropArea((x0 + x1) / 2.0, (z0 + z1) / 2.0)
                                 ? piece.walkable
                                 : landings[size_t(row) * size_t(level.columns) + size_t(column)] && nearDrop &&
                                       !nearOther;
    }
  }
  return true;
}

// Appends the triangles of `more` after those of the mesh, with their own
// vertices: the two pieces share no edge.
void AppendMesh(LevelNavMesh& mesh, const LevelNavMesh& more) {
  const int32_t vertices = int32_t(mesh.vertices.size()), triangles = int32_t(mesh.triangles.size());
  mesh.vertices.insert(mesh.vertices.end(), more.vertices.begin(), more.vertices.end());
  for (LevelNavTri tri : more.triangles) {
    for (int32_t& v : tri.verts)
      v += vertices;
    for (int32_t& n : tri.neighbors)
      n = n < 0 ? n : n + triangles;
    mesh.triangles.push_back(tri);
  }
}

} // namespace

bool BuildLevelNavMesh(const LevelDescription& level, LevelNavMesh& mesh, std::string& error) {
  return BuildGridMesh(DescriptionGrid(level), level.gridLine, mesh, error);
}

bool BuildLevelWalkMesh(const LevelDescription& level, LevelNavMesh& mesh, std::string& error) {
  if (level.margin <= 0.0)
    return BuildLevelNavMesh(level, mesh, error);
  MeshGrid grid, shoved;
  if (!MarginGrid(level, grid, shoved, error))
    return false;
  if (level.drops.empty())
    return BuildGridMesh(grid, level.gridLine, mesh, error);
  // The drop areas' piece first: a thing placed over it is placed on it.
  LevelNavMesh walkers;
  if (!BuildGridMesh(shoved, level.gridLine, mesh, error) || !BuildGridMesh(grid, level.gridLine, walkers, error))
    return false;
  AppendMesh(mesh, walkers);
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
