// navwrite's descriptions: neighbours from shared edges, the grid form, the
// written layout and the errors; its meshes read back through the loader.
#include "nav_fixtures.h"

#include "nav_description.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>

using namespace navtest;

namespace {

// Turns text descriptions of meshes into a NavDescription and checks the result at three depths:
// the parsed vertices and triangles, the bytes BuildNav writes from them, and the mesh the loader
// makes of the same text. Failing input has to return false with a message that starts with a line
// number. The last test goes furthest, walking over a mesh generated from a grid of heights.
bool Parse(const std::string& text, vixtools::NavDescription& mesh, std::string& error) {
  std::istringstream in(text);
  return vixtools::ParseNavDescription(in, mesh, error);
}

// A failed parse is recorded without stopping, because GoogleTest's ASSERT macros cannot be used
// in a function that returns a value. The caller then goes on with whatever was parsed.
vixtools::NavDescription Parsed(const std::string& text) {
  vixtools::NavDescription mesh;
  std::string error;
  EXPECT_TRUE(Parse(text, mesh, error)) << error;
  return mesh;
}

// Flattens the links to three per triangle, so edge e of triangle t is at index 3 * t + e.
std::vector<int32_t> Neighbors(const vixtools::NavDescription& mesh) {
  std::vector<int32_t> out;
  for (const auto& tri : mesh.triangles)
    out.insert(out.end(), tri.neighbors, tri.neighbors + 3);
  return out;
}

TEST(NavWrite, NeighboursFromSharedEdges) {
  const std::string square = "vertex 0 0 0\nvertex 0 0 1\nvertex 1 0 0\nvertex 1 0 1\n";
  // Two triangles are linked only if they run along the shared edge in opposite directions and no
  // third one uses it. In the first case triangle 0 goes from vertex 1 to 2 and triangle 1 from 2
  // to 1, both as their edge 1, so entries 1 and 4 name each other. The given 5 6 7 survive
  // although the mesh has just two triangles, and triangle 1 still gets its link to 0.
  struct Case {
    const char* name;
    std::string tris;
    std::vector<int32_t> neighbors;
  } cases[] = {
      {"opposite directions", "tri 0 0 1 2\ntri 0 3 2 1\n", {-1, 1, -1, -1, 0, -1}},
      {"same direction", "tri 0 0 1 2\ntri 0 3 1 2\n", {-1, -1, -1, -1, -1, -1}},
      {"three sharing an edge", "tri 0 0 1 2\ntri 0 3 2 1\ntri 0 2 1 3\n",
       {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"given neighbours kept, unchecked", "tri 0 0 1 2 5 6 7\ntri 0 3 2 1\n", {5, 6, 7, -1, 0, -1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Neighbors(Parsed(square + c.tris)), c.neighbors) << c.name;
}

TEST(NavWrite, CommentsAndSpacingAreIgnored) {
  // Extra values may be written in hexadecimal, so 0x10 reads as 16, and a # ends the line even
  // after values.
  const auto mesh = Parsed("# a mesh\n\n  vertex\t1 2 3   # first\nvertex 4 5 6 extra 7 0x10 -1 # words\n");
  ASSERT_EQ(mesh.vertices.size(), 2u);
  EXPECT_EQ(mesh.vertices[0].x, 1);
  EXPECT_EQ(mesh.vertices[0].z, 3);
  EXPECT_TRUE(mesh.vertices[0].extra.empty());
  EXPECT_EQ(mesh.vertices[1].extra, (std::vector<int32_t>{7, 16, -1}));
}

TEST(NavWrite, WritesTheDataChunkLayout) {
  const auto bytes = vixtools::BuildNav(Parsed("vertex 1 2 3 extra 9 8\ntri 4 0 0 0 -1 -1 -1\n"));
  // The vertex and triangle counts come first, then the vertex with the number of its extras ahead
  // of them, then the triangle's kind, vertices and neighbours. Floats are compared by their bits
  // so that the whole layout is one list of 32-bit words.
  const std::vector<int32_t> data = {1, 1, FloatBits(1), FloatBits(2), FloatBits(3), 0, 0, 0, 0, 2, 9, 8,
                                     4, 0, 0, 0, -1, -1, -1};
  // Without this check a short result would make the unsigned subtraction below wrap and the copy
  // read out of bounds.
  ASSERT_GE(bytes.size(), data.size() * 4);
  std::vector<int32_t> tail(data.size());
  // The data is compared from the end of the file, so the test does not depend on the size of what
  // precedes it.
  std::memcpy(tail.data(), bytes.data() + bytes.size() - data.size() * 4, data.size() * 4);
  EXPECT_EQ(tail, data);
  EXPECT_EQ(std::memcmp(bytes.data(), "chkf", 4), 0);
}

TEST(NavWrite, ErrorsNameTheLine) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {"vertex 0 0 0\nbridge 1\n", "line 2: unknown keyword bridge"},
      {"vertex 0 0\n", "line 1: vertex needs three numbers X Y Z"},
      {"vertex 0 0 x\n", "line 1: vertex needs three numbers X Y Z"},
      {"vertex 0 0 0 1\n", "line 1: vertex takes only \"extra\" after X Y Z"},
      {"vertex 0 0 0 extra 1 2.5\n", "line 1: not a 32-bit integer: 2.5"},
      {"tri 0 0 1\n", "line 1: tri needs KIND V0 V1 V2, optionally followed by N0 N1 N2"},
      {"tri 0 0 1 2 3 4\n", "line 1: tri needs KIND V0 V1 V2, optionally followed by N0 N1 N2"},
      {"vertex 0 0 0\n\ntri 0 0 0 1\nvertex 1 0 0\ntri 0 0 1 2\n", "line 5: tri names vertex 2 of 2"},
      {"tri 0 0 -1 0\nvertex 0 0 0\n", "line 1: tri names vertex -1 of 1"},
      {"grid 0 1 1\n", "line 1: grid needs COLUMNS ROWS (1 or more) and a cell SIZE above 0"},
      {"grid 1 1 0\n", "line 1: grid needs COLUMNS ROWS (1 or more) and a cell SIZE above 0"},
      {"grid 2000 2000 1\n", "line 1: grid has more than 1000000 cells"},
      {"row 1\n", "line 1: row outside a grid"},
      {"grid 2 1 1\nrow 1\n", "line 2: row needs 2 heights"},
      {"grid 1 1 1\nrow nan\n", "line 2: not a finite number: nan"},
      {"# grid\ngrid 1 2 1\nrow 0\n", "line 2: the grid needs 2 row lines"},
      {"grid 1 2 1\nrow 0\nvertex 0 0 0\n", "line 3: the grid of line 1 needs 2 row lines"},
  };
  for (const Case& c : cases) {
    vixtools::NavDescription mesh;
    std::string error;
    EXPECT_FALSE(Parse(c.text, mesh, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(NavWrite, GridCellsAndWallsReadBackThroughTheLoader) {
  // Heights with every kind of neighbour: equal, higher, lower, in x and z.
  const std::string text = "vertex -5 0 -5\n" // vertices before the grid keep their numbers
                           "grid 3 3 2\n"
                           "row 0 0 1\n"
                           "row 0 4 1\n"
                           "row -2 4 4\n";
  const auto described = Parsed(text);
  // 9 cells and 7 edges between cells of different heights, two triangles each.
  ASSERT_EQ(described.triangles.size(), size_t(2 * (9 + 7)));
  EXPECT_EQ(described.vertices[0].x, -5);
  auto mesh = LoadMesh(text); // the consistency check passes
  ASSERT_EQ(mesh->GetNumTris(), 32);
  int walls = 0;
  // Ground and wall triangles are told apart by geometry, and the kind the grid form gave them has
  // to agree: 0 for ground, 1 for walls.
  for (int t = 0; t < mesh->GetNumTris(); ++t) {
    const auto& tri = mesh->GetTri(t);
    if (!mesh->IsVerticalTri(t)) {
      EXPECT_EQ(tri.miKind, 0) << t;
      EXPECT_EQ(mesh->GetTriNormal(t), Vec3(0, 1, 0)) << t;
      continue;
    }
    ++walls;
    EXPECT_EQ(tri.miKind, 1) << t;
    // Every wall joins two ground triangles (directly or through its other
    // half), and faces the lower one: a step from in front of the wall lands
    // on the lower cell.
    const Vec3 n = mesh->GetTriNormal(t);
    EXPECT_EQ(n.y, 0) << t;
    Vec3 centre = (mesh->GetVert(tri.miVerts[0]) + mesh->GetVert(tri.miVerts[1]) + mesh->GetVert(tri.miVerts[2])) *
                  (1.0f / 3);
    // Half a unit to either side stays inside the adjoining cells, which are 2 wide.
    const int front = mesh->FindTri(centre + n * 0.5f);
    const int back = mesh->FindTri(centre - n * 0.5f);
    ASSERT_GE(front, 0) << t;
    ASSERT_GE(back, 0) << t;
    // Ground cells are flat, so the height of one vertex stands for the whole cell.
    EXPECT_LT(mesh->GetVert(mesh->GetTri(front).miVerts[0]).y, mesh->GetVert(mesh->GetTri(back).miVerts[0]).y)
        << t;
    int linked = 0;
    for (int e = 0; e < 3; ++e)
      linked += tri.miNeighbors[e] >= 0 ? 1 : 0;
    // The diagonal links the two halves and the top or foot edge links to the ground. The upright
    // side may have no neighbour, so two links are enough.
    EXPECT_GE(linked, 2) << t;
  }
  EXPECT_EQ(walls, 14);
  // A walker climbs from the lowest cell to the highest over the walls.
  tolv::ent::NavWalkState state;
  state.mPosition = Vec3(1, -2, 5);
  state.miTriangle = mesh->FindTri(state.mPosition);
  state.mDisplacement = Vec3(2, 0, 0);
  // Exactly the climb from -2 to 4, so the walk must succeed with the budget used up to 0.
  state.mfStepBudget = 6;
  mesh->Walk(state);
  EXPECT_NEAR(state.mPosition.x, 3, 1e-5);
  EXPECT_NEAR(state.mPosition.y, 4, 1e-5);
  EXPECT_FLOAT_EQ(state.mfStepBudget, 0);
  EXPECT_FALSE(state.mbHitWall);
}

} // namespace
