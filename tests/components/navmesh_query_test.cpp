// Queries on single triangles of the navigation mesh.
#include "nav_fixtures.h"

#include "testing/death.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace navtest;

namespace {

// 0: the unit ground triangle (0,0,0) (0,0,1) (1,0,0), facing up.
// 1: a ground triangle sloping up along x, at height 2 and more.
// 2: a wall in the plane x = 3 (faces -x), 3: a wall in the plane z = 3.
// 4: the unit triangle again, 10 units higher (a bridge over triangle 0).
const char* const kShapes = "vertex 0 0 0\nvertex 0 0 1\nvertex 1 0 0\n"
                            "vertex 0 2 5\nvertex 0 2 7\nvertex 2 4 5\n"
                            "vertex 3 0 0\nvertex 3 0 2\nvertex 3 2 2\n"
                            "vertex 0 0 3\nvertex 2 0 3\nvertex 2 2 3\n"
                            "vertex 0 10 0\nvertex 0 10 1\nvertex 1 10 0\n"
                            "tri 0 0 1 2 -1 -1 -1\n"
                            "tri 0 3 4 5 -1 -1 -1\n"
                            "tri 1 6 7 8 -1 -1 -1\n"
                            "tri 1 9 10 11 -1 -1 -1\n"
                            "tri 0 12 13 14 -1 -1 -1\n";

class NavMeshQuery : public testing::Test {
protected:
  static void SetUpTestSuite() { sMesh = LoadMesh(kShapes).release(); }
  static void TearDownTestSuite() {
    delete sMesh;
    sMesh = nullptr;
  }
  static tolv::ent::NavMeshData* sMesh;
};
tolv::ent::NavMeshData* NavMeshQuery::sMesh = nullptr;

TEST_F(NavMeshQuery, SortsByTheNormalAlone) {
  const auto& m = *sMesh;
  EXPECT_FALSE(m.IsVerticalTri(0));
  EXPECT_FALSE(m.IsVerticalTri(1));
  EXPECT_TRUE(m.IsVerticalTri(2));
  EXPECT_TRUE(m.IsVerticalTri(3));
  EXPECT_EQ(m.GetTriNormal(2), Vec3(-1, 0, 0));
  EXPECT_EQ(m.GetTriNormal(3), Vec3(0, 0, 1));
  // A normal y of 2^-23 is ground; half of it is a wall.
  for (const auto& [lean, vertical] : {std::pair{1.1920929e-7f, false}, std::pair{5.9604645e-8f, true}}) {
    char text[128];
    std::snprintf(text, sizeof text, "vertex 0 0 0\nvertex 0 0 1\nvertex %.9g 1 0\ntri 0 0 1 2\n", double(lean));
    auto steep = LoadMesh(text);
    EXPECT_EQ(steep->IsVerticalTri(0), vertical) << lean;
  }
}

TEST_F(NavMeshQuery, DistanceAndNeighbours) {
  const auto& m = *sMesh;
  EXPECT_FLOAT_EQ(m.DistanceToTriPlane(0, Vec3(0.2f, 3, 0.2f)), 3.0f);
  EXPECT_FLOAT_EQ(m.DistanceToTriPlane(2, Vec3(1, 1, 1)), 2.0f); // in front of the wall
  auto square = LoadMesh("vertex 0 0 0\nvertex 0 0 1\nvertex 1 0 0\nvertex 1 0 1\ntri 0 0 1 2\ntri 0 3 2 1\n");
  EXPECT_EQ(square->GetNeighbor(0, 1), 1);
  EXPECT_EQ(square->GetNeighbor(0, 0), -1);
  EXPECT_EQ(square->GetNeighbor(1, 1), 0);
  EXPECT_EQ(square->GetNeighbor(1, -1), 1);
}

TEST_F(NavMeshQuery, GroundCoordinates) {
  const auto& m = *sMesh;
  EXPECT_EQ(m.PositionToUVGround(0, Vec2(0, 0), false), Vec2(0, 0));
  EXPECT_EQ(m.PositionToUVGround(0, Vec2(0, 1), false), Vec2(1, 0));
  EXPECT_EQ(m.PositionToUVGround(0, Vec2(1, 0), false), Vec2(0, 1));
  const Vec2 centroid = m.PositionToUVGround(0, Vec2(1.0f / 3, 1.0f / 3), false);
  EXPECT_FLOAT_EQ(centroid.x, 1.0f / 3);
  EXPECT_FLOAT_EQ(centroid.y, 1.0f / 3);
  // Triangle 1 starts at (0, 5): relative coordinates leave that out.
  EXPECT_EQ(m.PositionToUVGround(1, Vec2(0, 7), false), Vec2(1, 0));
  EXPECT_EQ(m.PositionToUVGround(1, Vec2(0, 2), true), Vec2(1, 0));
  EXPECT_EQ(m.PositionToUVGround(1, Vec2(2, 5), false), Vec2(0, 1));
}

TEST_F(NavMeshQuery, WallCoordinatesUseTheWallsOwnAxis) {
  const auto& m = *sMesh;
  // Wall 2 faces x, so its horizontal axis is z; wall 3 faces z and uses x.
  EXPECT_EQ(m.PositionToUVWall(2, Vec3(3, 0, 2), false), Vec2(1, 0));
  EXPECT_EQ(m.PositionToUVWall(2, Vec3(9, 2, 2), false), Vec2(0, 1));
  EXPECT_EQ(m.PositionToUVWall(2, Vec3(0, 2, 0), true), Vec2(-1, 1));
  EXPECT_EQ(m.PositionToUVWall(3, Vec3(2, 0, 3), false), Vec2(1, 0));
  EXPECT_EQ(m.PositionToUVWall(3, Vec3(2, 2, -4), false), Vec2(0, 1));
}

TEST_F(NavMeshQuery, UVToPositionLiesOnThePlane) {
  const auto& m = *sMesh;
  EXPECT_EQ(m.UVToPosition(1, Vec2(0, 0)), Vec3(0, 2, 5));
  EXPECT_EQ(m.UVToPosition(1, Vec2(1, 0)), Vec3(0, 2, 7));
  EXPECT_EQ(m.UVToPosition(1, Vec2(0, 1)), Vec3(2, 4, 5));
  // Outside the triangle: the point of its plane outside it.
  const Vec3 out = m.UVToPosition(1, Vec2(-1, 2));
  EXPECT_NEAR(out.x, 4, 1e-5);
  EXPECT_NEAR(out.y, 6, 1e-5);
  EXPECT_NEAR(out.z, 3, 1e-5);
  // A round trip over the slope stays on its plane.
  for (float u = 0; u <= 1; u += 0.125f) {
    const Vec3 p = m.UVToPosition(1, Vec2(u, 0.3f));
    EXPECT_NEAR(m.DistanceToTriPlane(1, p), 0, 1e-6) << u;
  }
}

TEST_F(NavMeshQuery, IsInTriTolerances) {
  const auto& m = *sMesh;
  struct Case {
    Vec3 p;
    bool inside;
  } cases[] = {
      {{0.5f, 0, 0}, true},          // on edge 2 (u = 0)
      {{0.5f, 0, -1e-8f}, true},     // just outside it
      {{0.5f, 0, -1e-6f}, false},
      {{-1e-8f, 0, 0.5f}, true},     // edge 0 (v = 0)
      {{-1e-6f, 0, 0.5f}, false},
      {{0.5f, 0, 0.5f}, true},       // on edge 1 (u + v = 1)
      {{0.5f, 0, 0.5f + 1e-8f}, true},
      {{0.5f, 0, 0.5f + 1e-6f}, false},
      {{0.2f, -50, 0.2f}, true},     // height plays no part
  };
  for (const Case& c : cases)
    EXPECT_EQ(m.IsInTri(0, c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(NavMeshQuery, FindTriScansInIndexOrder) {
  const auto& m = *sMesh;
  // The bridge (4) lies over triangle 0: the lower index wins at any height.
  EXPECT_EQ(m.FindTri(Vec3(0.2f, 10, 0.2f)), 0);
  EXPECT_EQ(m.FindTri(Vec3(0.2f, -1000, 0.2f)), 0);
  EXPECT_EQ(m.FindTri(Vec3(0.5f, 1000, 6)), 1);
  EXPECT_EQ(m.FindTri(Vec3(3, 1, 1)), -1); // walls are never found
  EXPECT_EQ(m.FindTri(Vec3(50, 0, 50)), -1);
  // A triangle facing down is a wall: never found.
  auto down = LoadMesh("vertex 0 0 0\nvertex 1 0 0\nvertex 0 0 1\ntri 0 0 1 2\n");
  EXPECT_EQ(down->GetTriNormal(0), Vec3(0, -1, 0));
  EXPECT_EQ(down->FindTri(Vec3(0.2f, 0, 0.2f)), -1);
}

// FindTri asks only the triangles whose bounds hold the point: its answer
// must be that of asking every ground triangle in index order, also for
// points just off an edge (IsInTri's tolerance), slivers, a triangle too
// small to have an area (IsInTri holds anywhere), coordinates far from the
// origin and points or corners that are not finite numbers.
TEST(NavMeshFindTri, AnswersAsAskingEveryGroundTriangleInOrder) {
  const float nan = std::nanf(""), inf = INFINITY;
  struct Mesh {
    const char* what;
    std::unique_ptr<tolv::ent::NavMeshData> mesh;
  };
  std::vector<Mesh> meshes;
  meshes.push_back({"shapes", LoadMesh(kShapes)});
  // Terraces with walls between them: the kind of mesh a level has.
  meshes.push_back({"terraces", LoadMesh("grid 6 4 50\nrow 0 0 10 10 20 20\nrow 0 0 10 10 20 20\n"
                                         "row 5 5 5 30 30 30\nrow 5 5 5 30 30 30\n")});
  meshes.push_back({"slivers and a speck",
                    LoadMesh("vertex 0 0 0\nvertex 100 0 0.01\nvertex 0 0 -0.01\n"   // a long sliver
                             "vertex 40 0 0\nvertex 41 0 0\nvertex 40 0.5 1e-7\n"       // steep: no x-z area
                             "vertex 0 0 20\nvertex 0 0 20.001\nvertex 60 0 20.0005\n" // sharp at both ends
                             "vertex -5 0 -5\nvertex -5 0 5\nvertex 5 0 -5\n"
                             "tri 0 0 1 2\ntri 0 6 7 8\ntri 0 3 5 4\ntri 0 9 10 11\n")});
  meshes.push_back({"far from the origin", LoadMesh("vertex 100000 0 -250000\nvertex 100000 0 -249990\n"
                                                    "vertex 100010 0 -250000\nvertex 100010 0 -249990\n"
                                                    "tri 0 0 1 2 -1 1 -1\ntri 0 3 2 1 -1 0 -1\n")});
  // Corners that are not finite numbers, or whose edges are not, between
  // two sound triangles.
  const int32_t one = FloatBits(1.0f), zero = FloatBits(0.0f);
  bool loaded = false;
  MeshFiles files;
  meshes.push_back({"corners not finite",
                    LoadFile(files.FromBytes("odd.nav", NavBytes({6, 4,
                                                                  zero, zero, zero, 0, 0, 0, 0, 0,
                                                                  zero, zero, one, 0, 0, 0, 0, 0,
                                                                  one, zero, zero, 0, 0, 0, 0, 0,
                                                                  FloatBits(nan), zero, zero, 0, 0, 0, 0, 0,
                                                                  FloatBits(inf), zero, one, 0, 0, 0, 0, 0,
                                                                  FloatBits(3e38f), zero, FloatBits(-3e38f), 0, 0, 0, 0, 0,
                                                                  0, 3, 1, 2, -1, -1, -1,
                                                                  0, 4, 1, 2, -1, -1, -1,
                                                                  0, 0, 1, 5, -1, -1, -1,
                                                                  0, 0, 1, 2, -1, -1, -1})),
                             &loaded)});
  ASSERT_TRUE(loaded);

  const float offsets[] = {0, 1e-8f, 1e-7f, 3e-7f, 1e-5f, 1e-3f, 0.05f, 0.3f, 2, 60};
  size_t asked = 0, found = 0;
  for (const Mesh& m : meshes) {
    ASSERT_NE(m.mesh, nullptr) << m.what;
    const tolv::ent::NavMeshData& mesh = *m.mesh;
    const auto everyGround = [&](const Vec3& p) {
      for (int tri = 0; tri < mesh.GetNumTris(); ++tri)
        if (!mesh.IsVerticalTri(tri) && mesh.IsInTri(tri, p))
          return tri;
      return -1;
    };
    std::vector<Vec3> points = {{nan, 0, 0}, {0, 0, nan}, {inf, 0, 0}, {-inf, 0, -inf}, {1e30f, 0, 1e30f},
                                {-7, 0, 3}, {0, 0, 0}};
    for (int tri = 0; tri < mesh.GetNumTris(); ++tri) {
      Vec3 centre(0, 0, 0);
      for (int corner : mesh.GetTri(tri).miVerts) {
        const Vec3& v = mesh.GetVert(corner);
        points.push_back(v);
        centre = centre + v * (1.0f / 3.0f);
      }
      points.push_back(centre);
    }
    for (const Vec3& base : points)
      for (float dx : offsets)
        for (float dz : offsets)
          for (int signs = 0; signs < 4; ++signs) {
            // Offsets grow with the coordinates, so that they still move a
            // point far from the origin.
            const float scale = 1.0f + std::fmax(std::fabs(base.x), std::fabs(base.z)) * 1e-7f;
            const Vec3 p(base.x + ((signs & 1) != 0 ? -dx : dx) * scale, base.y,
                         base.z + ((signs & 2) != 0 ? -dz : dz) * scale);
            const int want = everyGround(p);
            ++asked;
            found += want >= 0 ? 1 : 0;
            ASSERT_EQ(mesh.FindTri(p), want) << m.what << " at " << p.x << " " << p.z;
          }
  }
  // The points reach inside triangles as well as past them.
  EXPECT_GT(found, asked / 10);
  EXPECT_LT(found, asked);
  // Written out: the speck (no area) answers for every point the triangles
  // before it do not hold; the sliver holds a point just inside its long edge.
  const tolv::ent::NavMeshData& specks = *meshes[2].mesh;
  EXPECT_EQ(specks.FindTri(Vec3(-100, 0, -100)), 2);
  EXPECT_EQ(specks.FindTri(Vec3(50, 0, 0.0049f)), 0);
  EXPECT_EQ(specks.FindTri(Vec3(-4, 0, -4)), 2);
  EXPECT_EQ(specks.GetNumTris(), 4);
  EXPECT_FALSE(specks.IsVerticalTri(2));
}

using NavMeshQueryDeathTest = NavMeshQuery;

TEST_F(NavMeshQueryDeathTest, BadIndexOrWrongSortStops) {
  const auto& m = *sMesh;
  const std::string index = vixtest::AssertCondition("tri >= 0 && tri < int(mTris.size())");
  EXPECT_DEATH(m.GetNeighbor(5, 0), index);
  EXPECT_DEATH(m.IsVerticalTri(-1), index);
  EXPECT_DEATH(m.UVToPosition(7, Vec2()), index);
  EXPECT_DEATH(m.DistanceToTriPlane(-2, Vec3()), index);
  EXPECT_DEATH(m.PositionToUVGround(2, Vec2(), false),
               vixtest::AssertMessage("PositionToUVGround called on non-ground tri"));
  EXPECT_DEATH(m.PositionToUVWall(0, Vec3(), false),
               vixtest::AssertMessage("PositionToUVWall called on a non-wall tri"));
  EXPECT_DEATH(m.IsInTri(3, Vec3()), vixtest::AssertMessage("IsInTri called on a vertical tri"));
}

} // namespace
