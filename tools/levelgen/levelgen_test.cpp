// levelgen's generator: the mesh it derives from a level (ground, walls,
// neighbours, borders), its own check of the mesh's rules, the descriptions
// it writes, and the descriptions it refuses.
#include "level_mesh.h"

#include "testing/temp_folder.h"
#include "testing/tool_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace vixtools;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LevelNavMesh MeshOf(const std::string& text) {
  std::istringstream in(text);
  LevelDescription level;
  LevelNavMesh mesh;
  std::string error;
  EXPECT_TRUE(ParseLevelDescription(in, level, error)) << error;
  EXPECT_TRUE(BuildLevelNavMesh(level, mesh, error)) << error;
  EXPECT_TRUE(CheckLevelNavMesh(mesh, level.gridLine, error)) << error;
  return mesh;
}

int Count(const LevelNavMesh& mesh, int32_t kind) {
  int n = 0;
  for (const LevelNavTri& tri : mesh.triangles)
    n += tri.kind == kind;
  return n;
}

NavPoint Centre(const LevelNavMesh& mesh, const LevelNavTri& tri) {
  NavPoint c;
  for (int32_t v : tri.verts) {
    c.x += mesh.vertices[size_t(v)].x / 3;
    c.y += mesh.vertices[size_t(v)].y / 3;
    c.z += mesh.vertices[size_t(v)].z / 3;
  }
  return c;
}

// Two cells side by side: the right one raised by 4. The walls face the
// lower cell and join its edge to the higher cell's; every other edge of the
// ground is a border.
TEST(Levelgen, AStepBecomesTwoWallsFacingTheLowerCellLinkedEdgeToEdge) {
  const LevelNavMesh mesh = MeshOf("grid 10 2 1\nmaterial m t 1\nheight 10 0 20 10 4\n");
  ASSERT_EQ(Count(mesh, kNavGround), 4);
  ASSERT_EQ(Count(mesh, kNavWall), 2);
  int borders = 0;
  for (size_t t = 0; t < mesh.triangles.size(); ++t) {
    const LevelNavTri& tri = mesh.triangles[t];
    if (tri.kind == kNavWall) {
      const auto n = NavTriNormal(mesh, tri);
      EXPECT_FLOAT_EQ(n[0], -1.0f); // toward the lower cell at x < 10
      EXPECT_EQ(n[1], 0.0f);
      EXPECT_NEAR(Centre(mesh, tri).x, 10.0f, 1e-4f);
    }
    for (int e = 0; e < 3; ++e) {
      const int32_t d = tri.neighbors[e];
      if (d < 0) {
        ++borders;
        continue;
      }
      // A ground triangle meets the wall along its own level edge.
      if (tri.kind == kNavGround && mesh.triangles[size_t(d)].kind == kNavWall) {
        EXPECT_EQ(mesh.vertices[size_t(tri.verts[e])].y, mesh.vertices[size_t(tri.verts[0])].y);
        EXPECT_EQ(mesh.vertices[size_t(tri.verts[(e + 1) % 3])].y, mesh.vertices[size_t(tri.verts[0])].y);
      }
    }
  }
  // Six ground sides on the outline, two wall sides standing at the corners.
  EXPECT_EQ(borders, 8);
}

// Where both ends of an edge agree in height the cells share it directly; a
// ramp whose end meets a platform's height needs no wall there, and a ramp
// side that starts at ground height gets a single wall triangle.
TEST(Levelgen, RampsShareTheirEdgesWhereHeightsMeetAndWallTheirSides) {
  const LevelNavMesh mesh = MeshOf("grid 10 3 2\nmaterial m t 1\nheight 20 0 30 20 5\nramp 0 0 20 10 x 0 5\n");
  // Ground cells 6 (12 triangles). Walls: the platform's side above the flat
  // cell (2), and the ramp's side along z = 10 over the flat row: a triangle
  // at the low end and a quad beside it.
  EXPECT_EQ(Count(mesh, kNavGround), 12);
  EXPECT_EQ(Count(mesh, kNavWall), 5);
  // The ramp's top edge at x = 20, z 0..10 is shared with the platform.
  bool joined = false;
  for (const LevelNavTri& tri : mesh.triangles)
    for (int e = 0; e < 3; ++e) {
      const NavPoint& a = mesh.vertices[size_t(tri.verts[e])];
      const NavPoint& b = mesh.vertices[size_t(tri.verts[(e + 1) % 3])];
      if (tri.kind == kNavGround && a.x == 20 && b.x == 20 && a.z < 10.5f && b.z < 10.5f && tri.neighbors[e] >= 0)
        joined = joined || mesh.triangles[size_t(tri.neighbors[e])].kind == kNavGround;
    }
  EXPECT_TRUE(joined);
}

// Holes take their cells away: the edges around them are borders, and no
// wall hangs into them.
TEST(Levelgen, HolesLeaveBordersAndNoWalls) {
  const LevelNavMesh mesh = MeshOf("grid 10 3 1\nmaterial m t 1\nheight 0 0 30 10 2\nhole 10 0 20 10\n");
  EXPECT_EQ(Count(mesh, kNavGround), 4);
  EXPECT_EQ(Count(mesh, kNavWall), 0);
  for (const LevelNavTri& tri : mesh.triangles)
    for (int e = 0; e < 3; ++e) {
      if (tri.neighbors[e] < 0)
        continue;
      const LevelNavTri& other = mesh.triangles[size_t(tri.neighbors[e])];
      EXPECT_LT(std::abs(Centre(mesh, tri).x - Centre(mesh, other).x), 10.0f);
    }
}

// The vertex lines of one mesh of a generated model description: position,
// normal and texture coordinates.
std::vector<std::vector<float>> MeshVertices(const std::string& model, const std::string& mesh) {
  std::istringstream in(model);
  std::string line;
  std::vector<std::vector<float>> vertices;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("mesh ", 0) == 0)
      inside = line == "mesh " + mesh;
    else if (inside && line.rfind("vertex ", 0) == 0) {
      std::istringstream words(line.substr(7));
      std::vector<float> values(8);
      for (float& v : values)
        words >> v;
      vertices.push_back(values);
    }
  }
  return vertices;
}

// The model: a mesh per material used, the ground facing up with the
// material's repeat per unit across x and z, the walls standing with it
// along the wall and down y, every vertex on the joint "root".
TEST(Levelgen, TheModelMapsEachMaterialsRepeatPerUnitOverGroundAndWalls) {
  std::istringstream in("grid 10 2 1\nmaterial dirt d 0.1\nmaterial rock r 0.5\nmaterial unused u 1\nwalls rock\n"
                        "height 10 0 20 10 4\n");
  std::string model, nav, error;
  ASSERT_TRUE(GenerateLevel(in, model, nav, error)) << error;
  EXPECT_EQ(model.find("unused"), std::string::npos);
  EXPECT_NE(model.find("joint root -1\n"), std::string::npos);
  EXPECT_NE(model.find("bounds 10 2 5 20 4 10\n"), std::string::npos) << model.substr(0, 200);
  const auto ground = MeshVertices(model, "dirt");
  ASSERT_EQ(ground.size(), 8u); // two cells of four corners
  for (const auto& v : ground) {
    EXPECT_EQ(v[4], 1.0f);
    EXPECT_FLOAT_EQ(v[6], v[0] * 0.1f);
    EXPECT_FLOAT_EQ(v[7], v[2] * 0.1f);
  }
  const auto walls = MeshVertices(model, "rock");
  ASSERT_EQ(walls.size(), 4u);
  for (const auto& v : walls) {
    EXPECT_EQ(v[0], 10.0f);
    EXPECT_EQ(v[3], -1.0f); // facing the lower cell
    EXPECT_FLOAT_EQ(v[6], v[2] * 0.5f);
    EXPECT_FLOAT_EQ(v[7], -v[1] * 0.5f);
  }
}

// The checker refuses a mesh that breaks a rule, naming the line the
// triangle comes from; a sound mesh passes.
TEST(Levelgen, TheCheckerNamesTheLineOfTheFirstTriangleThatBreaksARule) {
  const LevelNavMesh sound = MeshOf("grid 10 2 1\nmaterial m t 1\n\nheight 10 0 20 10 4\n");
  struct Case {
    const char* what;
    void (*damage)(LevelNavMesh&);
    const char* message;
  } cases[] = {
      {"out of bounds", [](LevelNavMesh& m) { m.triangles[0].neighbors[1] = int32_t(m.triangles.size()); },
       "line 1: navigation triangle 0 has the neighbour 6 outside the table across edge 1"},
      {"no backlink", [](LevelNavMesh& m) { m.triangles[1].neighbors[2] = -1; },
       "line 1: navigation triangle 0 names triangle 1 across edge 1, which does not name it back"},
      {"a wall that faces up", [](LevelNavMesh& m) { m.triangles[0].kind = kNavWall; }, "line 1: navigation triangle 0 is a wall but faces up"},
      {"a ground that stands", [](LevelNavMesh& m) { m.triangles[4].kind = kNavGround; }, "line 4: navigation triangle 4 is ground but does not face up"},
      {"vertex", [](LevelNavMesh& m) { m.triangles[5].verts[2] = 99; }, "line 4: navigation triangle 5 names the vertex 99"},
  };
  std::string error;
  ASSERT_TRUE(CheckLevelNavMesh(sound, 1, error)) << error;
  for (const Case& c : cases) {
    LevelNavMesh mesh = sound;
    c.damage(mesh);
    EXPECT_FALSE(CheckLevelNavMesh(mesh, 1, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
  LevelNavMesh mirrored = sound;
  std::swap(mirrored.triangles[0].verts[0], mirrored.triangles[0].verts[1]);
  mirrored.triangles[0].kind = kNavWall; // faces down now: a wall to the loader, but its edge runs along the neighbour's
  EXPECT_FALSE(CheckLevelNavMesh(mirrored, 1, error));
  EXPECT_NE(error.find("without running it the other way"), std::string::npos) << error;
}

// The walkers' mesh of a description.
LevelNavMesh WalkMeshOf(const std::string& text) {
  std::istringstream in(text);
  LevelDescription level;
  LevelNavMesh mesh;
  std::string error;
  EXPECT_TRUE(ParseLevelDescription(in, level, error)) << error;
  EXPECT_TRUE(BuildLevelWalkMesh(level, mesh, error)) << error;
  EXPECT_TRUE(CheckLevelNavMesh(mesh, level.gridLine, error)) << error;
  return mesh;
}

// Whether the triangle is ground over (x, z): its height there.
bool GroundOver(const LevelNavMesh& mesh, const LevelNavTri& tri, float x, float z, float& height) {
  if (tri.kind != kNavGround)
    return false;
  const NavPoint& a = mesh.vertices[size_t(tri.verts[0])];
  const NavPoint& b = mesh.vertices[size_t(tri.verts[1])];
  const NavPoint& c = mesh.vertices[size_t(tri.verts[2])];
  const float d = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
  const float s = ((x - a.x) * (c.z - a.z) - (z - a.z) * (c.x - a.x)) / d;
  const float r = ((b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x)) / d;
  if (s >= 0 && r >= 0 && s + r <= 1) {
    height = a.y + s * (b.y - a.y) + r * (c.y - a.y);
    return true;
  }
  return false;
}

// Whether the mesh has ground at (x, z): the height there, or none.
bool GroundAt(const LevelNavMesh& mesh, float x, float z, float& height) {
  for (const LevelNavTri& tri : mesh.triangles)
    if (GroundOver(mesh, tri, x, z, height))
      return true;
  return false;
}

// A block 50 high east of x = 40, a ramp up to it along its west side
// (z = 40..60) and a box on the low ground: with a margin of 8 the low
// ground keeps its walkers 8 units from the block's foot, from the box and
// from the ramp's side where it stands taller than a step; the block's
// top, the ramp's own ground and the open ground stay, on their planes.
TEST(Levelgen, AMarginKeepsWalkersOffTheFootOfWallsAndBoxes) {
  const std::string text = "grid 20 4 3\nmaterial m t 1\nmargin 8\nheight 40 0 80 60 50\n"
                           "ramp 0 40 40 60 x 0 50\nbox 4 0 4 8 30 8 m\n";
  const LevelNavMesh walk = WalkMeshOf(text);
  struct Probe {
    float x, z;
    bool ground;
    float height;
  };
  const Probe probes[] = {
      {30.0f, 20.0f, true, 0.0f},    // open ground, 10 from the block
      {33.0f, 20.0f, false, 0.0f},   // 7 from the block's foot
      {39.5f, 20.0f, false, 0.0f},   // at its foot
      {41.0f, 20.0f, true, 50.0f},   // on top, at its edge
      {2.0f, 7.0f, false, 0.0f},     // beside the box
      {6.0f, 6.0f, false, 0.0f},     // in it
      {7.0f, 19.0f, true, 0.0f},     // 11 north of it
      {20.0f, 50.0f, true, 25.0f},   // halfway up the ramp
      {25.0f, 35.0f, false, 0.0f},   // 5 from the ramp's side, 30 high there
      {10.0f, 50.0f, true, 12.5f},   // the ramp's ground near its foot
  };
  for (const Probe& p : probes) {
    float height = -1.0f;
    EXPECT_EQ(GroundAt(walk, p.x, p.z, height), p.ground) << p.x << " " << p.z;
    if (p.ground) {
      EXPECT_NEAR(height, p.height, 1e-3) << p.x << " " << p.z;
    }
  }
  // Nothing of the cut pieces joins the block's foot: no wall is left
  // taller than a step.
  for (const LevelNavTri& tri : walk.triangles)
    if (tri.kind == kNavWall) {
      float lo = 1e9f, hi = -1e9f;
      for (int32_t v : tri.verts)
        lo = std::min(lo, walk.vertices[size_t(v)].y), hi = std::max(hi, walk.vertices[size_t(v)].y);
      EXPECT_LE(hi - lo, 10.0f);
    }
  // Without a margin the walkers walk the cells themselves.
  const LevelNavMesh plain = WalkMeshOf("grid 20 4 3\nmaterial m t 1\nheight 40 0 80 60 50\nbox 4 0 4 8 30 8 m\n");
  EXPECT_EQ(NavDescriptionText(plain),
            NavDescriptionText(MeshOf("grid 20 4 3\nmaterial m t 1\nheight 40 0 80 60 50\nbox 4 0 4 8 30 8 m\n")));
}

// The heights of the ground triangles over (x, z), in the mesh's order (a
// point is placed on the first).
std::vector<float> GroundLayers(const LevelNavMesh& mesh, float x, float z) {
  std::vector<float> heights;
  float height = 0.0f;
  for (const LevelNavTri& tri : mesh.triangles)
    if (GroundOver(mesh, tri, x, z, height))
      heights.push_back(height);
  return heights;
}

// Which triangles are joined to the first ground over (x, z) across shared
// edges, walls included.
std::vector<bool> JoinedTo(const LevelNavMesh& mesh, float x, float z) {
  std::vector<bool> joined(mesh.triangles.size(), false);
  std::vector<int32_t> open;
  float height = 0.0f;
  for (size_t t = 0; t < mesh.triangles.size() && open.empty(); ++t)
    if (GroundOver(mesh, mesh.triangles[t], x, z, height))
      open.push_back(int32_t(t));
  while (!open.empty()) {
    const int32_t t = open.back();
    open.pop_back();
    if (joined[size_t(t)])
      continue;
    joined[size_t(t)] = true;
    for (int32_t n : mesh.triangles[size_t(t)].neighbors)
      if (n >= 0)
        open.push_back(n);
  }
  return joined;
}

// The block and ramp above, the block a drop area: its own piece comes
// first, its top as the walkers' and its west side walled down to the strip
// at its foot that the margin cuts from the walkers' ground, clear of the
// ramp's side; nothing of it joins the walkers' mesh, whose top still ends
// at a border.
TEST(Levelgen, ADropAreaIsLaidApartWithAWallDownToTheStripAtItsFoot) {
  const std::string block = "grid 20 4 3\nmaterial m t 1\nmargin 8\nheight 40 0 80 60 50\nramp 0 40 40 60 x 0 50\n";
  const LevelNavMesh walk = WalkMeshOf(block + "drop 40 0 80 60\n");
  struct Probe {
    float x, z;
    std::vector<float> layers; // the drop area's piece first, then the walkers'
  };
  const Probe probes[] = {
      {41.5f, 13.5f, {50.0f, 50.0f}}, // on top, at the edge it drops by
      {61.5f, 52.5f, {50.0f, 50.0f}}, // on top, away from its edges
      {36.5f, 13.5f, {0.0f}},         // in the strip at its foot: the area's landing alone
      {33.5f, 2.5f, {0.0f}},          // the strip's far end
      {36.5f, 36.5f, {}},             // the strip beside the ramp's side: neither
      {29.5f, 13.5f, {0.0f}},         // open ground past the strip: the walkers'
      {20.5f, 50.5f, {25.625f}},      // halfway up the ramp: the walkers'
  };
  for (const Probe& p : probes) {
    const std::vector<float> layers = GroundLayers(walk, p.x, p.z);
    ASSERT_EQ(layers.size(), p.layers.size()) << p.x << " " << p.z;
    for (size_t i = 0; i < layers.size(); ++i)
      EXPECT_NEAR(layers[i], p.layers[i], 1e-3) << p.x << " " << p.z;
  }
  // The area's top reaches its strip over a wall; the walkers' top and
  // ground do not meet the area's piece.
  const std::vector<bool> area = JoinedTo(walk, 41.5f, 13.5f);
  const std::vector<bool> walkers = JoinedTo(walk, 29.5f, 13.5f);
  EXPECT_EQ(JoinedTo(walk, 36.5f, 13.5f), area);
  int areaWalls = 0;
  for (size_t t = 0; t < walk.triangles.size(); ++t) {
    EXPECT_FALSE(area[t] && walkers[t]) << t;
    areaWalls += area[t] && walk.triangles[t].kind == kNavWall;
  }
  EXPECT_GT(areaWalls, 0);
  size_t firstWalker = 0;
  while (firstWalker < walkers.size() && !walkers[firstWalker])
    ++firstWalker;
  for (size_t t = firstWalker; t < walk.triangles.size(); ++t)
    EXPECT_FALSE(area[t]) << t << ": the area's piece comes first";
  // Without the drop line the strip has no ground and the top one layer.
  const LevelNavMesh plain = WalkMeshOf(block);
  EXPECT_TRUE(GroundLayers(plain, 36.5f, 13.5f).empty());
  EXPECT_EQ(GroundLayers(plain, 41.5f, 13.5f).size(), 1u);
}

struct Refused {
  const char* text;
  const char* message;
};

// Every refusal names its line; the bounds hold before anything is built.
TEST(Levelgen, RefusedDescriptions) {
  const Refused cases[] = {
      {"material m t 1\n", "line 1: the description has no grid"},
      {"grid 10 2 2\n", "line 1: the description has no material"},
      {"grid 10 2 2\ngrid 10 2 2\n", "line 2: the grid is given twice"},
      {"grid 0 2 2\n", "line 1: the cell size must be above 0"},
      {"grid 10 0 2\n", "line 1: a grid has 1 to 256 columns and rows"},
      {"grid 10 257 1\n", "line 1: a grid has 1 to 256 columns and rows"},
      {"grid 1e300 2 2\n", "line 1: grid needs a cell size, columns and rows"},
      {"grid 10000 200 1\n", "line 1: the grid reaches beyond 1000000 units"},
      {"# level\nheight 0 0 10 10 1\n", "line 2: height before the grid"},
      {"grid 10 2 2\nmaterial a/b t 1\n", "line 2: the material name a/b is refused"},
      {"grid 10 2 2\nmaterial m ../up 1\n", "line 2: the texture ../up is refused"},
      {"grid 10 2 2\nmaterial m /abs/t 1\n", "line 2: the texture /abs/t is refused"},
      {"grid 10 2 2\nmaterial m t 0\n", "line 2: the repeat per unit must be above 0"},
      {"grid 10 2 2\nmaterial m t 1\nmaterial m u 1\n", "line 3: the material m is given twice (line 2)"},
      {"grid 10 2 2\nmaterial m t 1\nground rock\n", "line 3: no material is named rock"},
      {"grid 10 2 2\nmaterial m t 1\nheight 0 0 15 10 1\n", "line 3: the rectangle does not lie on cell lines"},
      {"grid 10 2 2\nmaterial m t 1\nheight 0 0 30 10 1\n", "line 3: the rectangle does not lie on cell lines"},
      {"grid 10 2 2\nmaterial m t 1\nhole 10 0 10 10\n", "line 3: the rectangle is empty"},
      {"grid 10 2 2\nmaterial m t 1\nramp 0 0 10 10 y 0 1\n", "line 3: ramp needs an axis (x or z)"},
      {"grid 10 2 2\nmaterial m t 1\nheight 0 0 10 10 1 m extra\n", "line 3: unexpected extra"},
      {"grid 10 2 2\nmaterial m t 1\nbox 0 0 0 1 1 0 m\n", "line 3: a box's first corner must lie below"},
      {"grid 10 2 2\nmaterial m t 1\nbridge\n", "line 3: unknown keyword bridge"},
      {"grid 10 2 2\nmaterial m t 1\nhole 0 0 20 20\n", "line 1: the level has no walkable cell"},
      // 23 x 22 cells: 1012 ground triangles, refused before the mesh is built.
      {"grid 1 23 22\nmaterial m t 1\n", "line 1: the navigation mesh would have at least 1012 triangles; at most 999"},
      // 968 ground triangles and 44 of walls along a step.
      {"grid 1 22 22\nmaterial m t 1\nheight 0 0 22 11 1\n",
       "line 1: the navigation mesh would have 1012 triangles; at most 999 load"},
      // Two ramps side by side sloping opposite ways cross along their edge.
      {"grid 10 1 2\nmaterial m t 1\nramp 0 0 10 10 x 0 2\nramp 0 10 10 20 x 2 0\n",
       "line 4: the cells beside the edge from (0, 10) to (10, 10) cross in height"},
      {"grid 10 2 2\nmaterial m t 1\nmargin -1\n", "line 3: margin needs one distance from 0 to 1000"},
      {"grid 10 2 2\nmaterial m t 1\nmargin 1001\n", "line 3: margin needs one distance from 0 to 1000"},
      {"grid 10 2 2\nmaterial m t 1\nmargin 5 5\n", "line 3: margin needs one distance from 0 to 1000"},
      // 64 x 64 cells, a row of them walkable, and a box on it: the lines a
      // margin round it make 66 x 66 pieces.
      {"grid 10 64 64\nmaterial m t 1\nmargin 2\nhole 0 0 640 640\nheight 0 0 640 10 0\nbox 13 0 3 14 1 4 m\n",
       "line 3: the margin cuts the ground into more than 4096 pieces"},
      {"grid 10 2 2\nmaterial m t 1\nheight 10 0 20 20 30\ndrop 10 0 20 20\n", "line 4: a drop area needs a margin"},
      {"grid 10 2 2\nmaterial m t 1\nmargin 2\ndrop 0 0 15 10\n", "line 4: the rectangle does not lie on cell lines"},
      {"drop 0 0 10 10\n", "line 1: drop before the grid"},
      // So steep that the ground's normal y falls below 2^-23.
      {"grid 0.001 1 1\nmaterial m t 1\nramp 0 0 0.001 0.001 x 0 100000\n",
       "line 3: navigation triangle 0 is ground but does not face up"},
  };
  for (const Refused& c : cases) {
    std::istringstream in(c.text);
    std::string model, nav, error;
    EXPECT_FALSE(GenerateLevel(in, model, nav, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  got: " << error;
  }
}

// The tool: the same description gives the same bytes every run; a refused
// one names the file and line and writes nothing.
TEST(Levelgen, TheToolWritesTheSameBytesEachRunAndNothingOnError) {
  const vixtest::TempFolder folder;
  const std::string level = std::string(VIX_TOOLS_DATA) + "/level.lvl";
  std::string errors;
  for (const char* run : {"a", "b"})
    ASSERT_EQ(vixtest::RunToolCommand(std::string(VIX_LEVELGEN) + " " + level + " " + folder / run + ".model " +
                                          folder / run + ".nav",
                                      folder, errors),
              0)
        << errors;
  EXPECT_EQ(ReadFile(folder / "a.model"), ReadFile(folder / "b.model"));
  EXPECT_EQ(ReadFile(folder / "a.nav"), ReadFile(folder / "b.nav"));
  EXPECT_FALSE(ReadFile(folder / "a.nav").empty());

  const std::string bad = folder.Write("bad.lvl", "grid 10 2 2\nmaterial m t 1\n# a ramp\nramp 0 0 10 10 w 0 1\n");
  EXPECT_EQ(vixtest::RunToolCommand(std::string(VIX_LEVELGEN) + " " + bad + " " + folder / "c.model " +
                                        folder / "c.nav",
                                    folder, errors),
            1);
  EXPECT_NE(errors.find("ERROR: " + bad + ": line 4: ramp needs an axis"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(folder / "c.model"));
  EXPECT_FALSE(std::filesystem::exists(folder / "c.nav"));
}

} // namespace
