// The level models are closed where their navigation meshes say ground:
// every ground and wall triangle of a level's mesh is drawn by its model;
// together they form one surface whose every inner edge joins exactly two
// triangles running it opposite ways; an open edge has no ground beyond it
// (the level's rim, or a hole); and the model draws no sliver triangle.
// Each part of a mesh joined by its neighbours is such a surface.
// Read from the generated descriptions the level model and mesh files are
// written from, beside them in data/models/levels.
#include "data_check_testing.h"
#include "level_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using datacheck::ForEachLine;
using datacheck::ModelTriangles;
using datacheck::Point;
using datacheck::ReadPoint;
using datacheck::Triangle;
// A position to a hundredth of a unit.
using PointKey = std::array<long long, 3>;

PointKey KeyOf(const Point& p) {
  return {std::llround(p[0] * 100.0), std::llround(p[1] * 100.0), std::llround(p[2] * 100.0)};
}

std::set<PointKey> Corners(const Triangle& t) { return {KeyOf(t[0]), KeyOf(t[1]), KeyOf(t[2])}; }

struct NavMeshText {
  std::vector<Triangle> ground;
  std::vector<Triangle> walls;
};

// The mesh's parts: its triangles joined across the edges they name as
// neighbours, each a surface of its own (a drop area's piece, for the
// things shoved about on it, is laid apart from the walkers' mesh).
std::vector<NavMeshText> NavParts(const std::string& path) {
  std::vector<Point> vertices;
  struct Tri {
    int kind = 0;
    Triangle corners{};
    long neighbors[3] = {-1, -1, -1};
  };
  std::vector<Tri> tris;
  ForEachLine(path, [&](const std::string& word, std::istream& words) {
    if (word == "vertex") {
      vertices.push_back(ReadPoint(words));
    } else if (word == "tri") {
      Tri tri;
      size_t v[3] = {};
      words >> tri.kind >> v[0] >> v[1] >> v[2] >> tri.neighbors[0] >> tri.neighbors[1] >> tri.neighbors[2];
      for (int k = 0; k < 3; ++k)
        tri.corners[size_t(k)] = v[k] < vertices.size() ? vertices[v[k]] : Point{};
      tris.push_back(tri);
    }
  });
  std::vector<NavMeshText> parts;
  std::vector<bool> placed(tris.size(), false);
  for (size_t first = 0; first < tris.size(); ++first) {
    if (placed[first])
      continue;
    NavMeshText part;
    std::vector<size_t> open = {first};
    placed[first] = true;
    while (!open.empty()) {
      const Tri& tri = tris[open.back()];
      open.pop_back();
      (tri.kind == 0 ? part.ground : part.walls).push_back(tri.corners);
      for (long n : tri.neighbors)
        if (n >= 0 && size_t(n) < tris.size() && !placed[size_t(n)]) {
          placed[size_t(n)] = true;
          open.push_back(size_t(n));
        }
    }
    parts.push_back(part);
  }
  return parts;
}

double Length(const Point& a, const Point& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The least height of the triangle over its sides: twice its area over its
// longest side.
double LeastHeight(const Triangle& t) {
  const Point u{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
  const Point v{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
  const Point n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double area2 = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double longest = std::max({Length(t[0], t[1]), Length(t[1], t[2]), Length(t[2], t[0])});
  return longest > 0.0 ? area2 / longest : 0.0;
}

// Whether the point (x, z) lies inside the triangle's footprint seen from
// above (its edges excluded).
bool InsideFootprint(const Triangle& t, double x, double z) {
  auto side = [&](const Point& a, const Point& b) { return (b[0] - a[0]) * (z - a[2]) - (b[2] - a[2]) * (x - a[0]); };
  const double s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
  return (s0 > 1e-6 && s1 > 1e-6 && s2 > 1e-6) || (s0 < -1e-6 && s1 < -1e-6 && s2 < -1e-6);
}

// Whether the point lies on the triangle (within a hundredth of a unit of
// its plane, inside it or on its sides).
bool OnTriangle(const Triangle& t, const Point& p) {
  const Point u{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
  const Point v{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
  const Point w{p[0] - t[0][0], p[1] - t[0][1], p[2] - t[0][2]};
  const Point n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double area2 = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (area2 == 0.0 || std::fabs(n[0] * w[0] + n[1] * w[1] + n[2] * w[2]) / area2 > 0.01)
    return false;
  // Barycentric weights of p.
  const auto dot = [](const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const double uu = dot(u, u), uv = dot(u, v), vv = dot(v, v), wu = dot(w, u), wv = dot(w, v);
  const double d = uu * vv - uv * uv;
  const double s = (vv * wu - uv * wv) / d, r = (uu * wv - uv * wu) / d;
  return s >= -1e-6 && r >= -1e-6 && s + r <= 1.0 + 1e-6;
}

// Whether the model draws the whole triangle: its corners and its middle
// lie on drawn triangles (the mesh may cut the drawn cells finer).
bool Drawn(const std::vector<Triangle>& model, const std::set<std::set<PointKey>>& drawn, const Triangle& t) {
  if (drawn.count(Corners(t)) != 0)
    return true;
  const Point middle{(t[0][0] + t[1][0] + t[2][0]) / 3.0, (t[0][1] + t[1][1] + t[2][1]) / 3.0,
                     (t[0][2] + t[1][2] + t[2][2]) / 3.0};
  for (const Point& p : {t[0], t[1], t[2], middle})
    if (std::none_of(model.begin(), model.end(), [&](const Triangle& m) { return OnTriangle(m, p); }))
      return false;
  return true;
}

// What is wrong with a level's surface; empty when it is closed.
std::string SurfaceFaults(const std::vector<Triangle>& model, const NavMeshText& nav) {
  std::ostringstream faults;
  std::set<std::set<PointKey>> drawn;
  for (const Triangle& t : model) {
    drawn.insert(Corners(t));
    if (LeastHeight(t) < 1.0)
      faults << "the model draws a sliver (least height " << LeastHeight(t) << ") at (" << t[0][0] << ", "
             << t[0][1] << ", " << t[0][2] << ")\n";
  }
  std::vector<Triangle> surface = nav.ground;
  surface.insert(surface.end(), nav.walls.begin(), nav.walls.end());
  // Each directed edge and how often it is run.
  std::map<std::pair<PointKey, PointKey>, int> runs;
  for (const Triangle& t : surface) {
    if (!Drawn(model, drawn, t))
      faults << "the mesh's triangle at (" << t[0][0] << ", " << t[0][1] << ", " << t[0][2] << ") ("
             << t[1][0] << ", " << t[1][1] << ", " << t[1][2] << ") (" << t[2][0] << ", " << t[2][1] << ", "
             << t[2][2] << ") is not drawn\n";
    for (int e = 0; e < 3; ++e)
      ++runs[{KeyOf(t[size_t(e)]), KeyOf(t[size_t((e + 1) % 3)])}];
  }
  for (const auto& [edge, count] : runs) {
    const auto back = runs.find({edge.second, edge.first});
    const int opposite = back != runs.end() ? back->second : 0;
    const PointKey& a = edge.first;
    const PointKey& b = edge.second;
    if (count > 1 || opposite > 1) {
      faults << "the edge from (" << a[0] / 100.0 << ", " << a[1] / 100.0 << ", " << a[2] / 100.0
             << ") is run " << count << " and " << opposite << " times\n";
      continue;
    }
    if (opposite == 1)
      continue;
    // An open edge: ground on one side of it only. Of the two points a
    // unit across its middle, seen from above, at most one lies on ground.
    const double mx = (a[0] + b[0]) / 200.0, mz = (a[2] + b[2]) / 200.0;
    const double dx = (b[0] - a[0]) / 100.0, dz = (b[2] - a[2]) / 100.0;
    const double length = std::sqrt(dx * dx + dz * dz);
    if (length == 0.0)
      continue; // a wall's upright edge: its ground edges are checked
    int sides = 0;
    for (const double sign : {-1.0, 1.0}) {
      const double px = mx + sign * dz / length, pz = mz - sign * dx / length;
      for (const Triangle& g : nav.ground)
        if (InsideFootprint(g, px, pz)) {
          ++sides;
          break;
        }
    }
    if (sides > 1)
      faults << "a gap: the open edge from (" << a[0] / 100.0 << ", " << a[1] / 100.0 << ", " << a[2] / 100.0
             << ") to (" << b[0] / 100.0 << ", " << b[1] / 100.0 << ", " << b[2] / 100.0
             << ") has ground on both sides and no wall\n";
  }
  return faults.str();
}

class LevelSurface : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelSurface, IsClosedWhereTheMeshSaysGround) {
  const std::string base = datacheck::kData + "models/levels/" + GetParam();
  const std::vector<Triangle> model = ModelTriangles(base + ".model.txt");
  const std::vector<NavMeshText> parts = NavParts(base + ".nav.txt");
  ASSERT_FALSE(model.empty()) << base;
  ASSERT_FALSE(parts.empty()) << base;
  for (const NavMeshText& part : parts) {
    EXPECT_FALSE(part.ground.empty()) << GetParam();
    EXPECT_EQ(SurfaceFaults(model, part), "") << GetParam();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelSurface, ::testing::Values("menu", "1_0", "1_1", "1_7", "2_1"));

// The check itself, on a square of two cells: closed as made, and each
// fault it must see.
TEST(LevelSurfaceCheck, FindsGapsMissingTrianglesAndSlivers) {
  const Point a{0, 0, 0}, b{100, 0, 0}, c{100, 0, 100}, d{0, 0, 100};
  const Point e{200, 50, 0}, f{200, 50, 100}, b2{100, 50, 0}, c2{100, 50, 100};
  NavMeshText nav;
  // Cell one on the ground, cell two raised by 50, a wall between them.
  nav.ground = {{a, d, b}, {d, c, b}, {b2, c2, e}, {c2, f, e}};
  nav.walls = {{b, c, c2}, {c2, b2, b}};
  std::vector<Triangle> model = nav.ground;
  model.insert(model.end(), nav.walls.begin(), nav.walls.end());
  EXPECT_EQ(SurfaceFaults(model, nav), "");

  NavMeshText open = nav;
  open.walls.clear();
  EXPECT_NE(SurfaceFaults(nav.ground, open).find("a gap"), std::string::npos);

  std::vector<Triangle> undrawn(model.begin(), model.end() - 1);
  EXPECT_NE(SurfaceFaults(undrawn, nav).find("is not drawn"), std::string::npos);

  std::vector<Triangle> sliver = model;
  sliver.push_back({a, b, Point{50, 0.2, 0}});
  EXPECT_NE(SurfaceFaults(sliver, nav).find("sliver"), std::string::npos);
}

} // namespace
