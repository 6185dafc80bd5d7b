// The steps a walk is built from: clamping, edge normals, the landing test,
// the exit edge of a ray and the walks over one ground or wall triangle.
#include "nav_fixtures.h"

#include "testing/death.h"

#include <gtest/gtest.h>

using tolv::ent::NavMeshData;
using namespace navtest;

namespace {

// Checks each step of a walk by itself on meshes small enough to work out by hand. The plane tests
// start from a triangle's barycentric u and v: points are clamped into the triangle, and the edge
// a ray leaves through is found as an index. The walks over ground and wall triangles return the
// same kind of edge index, which GetNeighbor turns into the next triangle, or -1 when no edge was
// reached. Results come back through reference arguments, so several tests preset these to
// impossible values to tell a written result from an untouched one.
TEST(NavWalkStep, ClampUVKeepsCoordinatesInsideTheTriangle) {
  // Each coordinate is clamped to [0, 1] before the pair is scaled by its sum. (2, 0.5) first
  // becomes (1, 0.5) and is then divided by 1.5; scaling first would give (0.8, 0.2) instead.
  struct Case {
    Vec2 in, out;
  } cases[] = {
      {{0.5f, 0.25f}, {0.5f, 0.25f}},
      {{-1, 0.5f}, {0, 0.5f}},
      {{0, 0}, {0, 0}},
      {{0.25f, -3}, {0.25f, 0}},
      {{2, 0.5f}, {1 / 1.5f, 0.5f / 1.5f}},
      {{1, 1}, {0.5f, 0.5f}},
      {{0.6f, 0.6f}, {0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    const Vec2 got = NavMeshData::ClampUV(c.in);
    EXPECT_FLOAT_EQ(got.x, c.out.x) << c.in.x << "," << c.in.y;
    EXPECT_FLOAT_EQ(got.y, c.out.y) << c.in.x << "," << c.in.y;
    EXPECT_LE(got.x + got.y, 1.0f);
  }
  // Past the line u + v = 1 the result lies strictly inside it.
  const Vec2 scaled = NavMeshData::ClampUV(Vec2(0.75f, 0.75f));
  EXPECT_LT(scaled.x + scaled.y, 1.0f);
}

TEST(NavWalkStep, EdgeNormalsPointIntoTheTriangle) {
  // Edge e runs from vertex e to the next one, so edge 0 lies along z and edge 2 along x. The
  // normals are Vec2 pairs of x and z and have length 1 even though these sides are 2 long.
  auto mesh = LoadMesh("vertex 0 0 0\nvertex 0 0 2\nvertex 2 0 0\ntri 0 0 1 2\n");
  EXPECT_EQ(mesh->GetEdgeNormal(0, 0), Vec2(1, 0));
  EXPECT_EQ(mesh->GetEdgeNormal(0, 2), Vec2(0, 1));
  const Vec2 diagonal = mesh->GetEdgeNormal(0, 1);
  EXPECT_FLOAT_EQ(diagonal.x, -0.70710677f);
  EXPECT_FLOAT_EQ(diagonal.y, -0.70710677f);
}

TEST(NavWalkStep, IntersectTriPlaneNeedsASegmentGoingDownThroughThePlane) {
  auto mesh = LoadMesh("vertex 0 0 0\nvertex 0 0 1\nvertex 1 0 0\ntri 0 0 1 2\n");
  // The plane is unbounded: "through" meets it at x = 2, halfway down from 4 to -4, although the
  // triangle ends at x = 1. Endpoints within a hair of the plane count as on it and are themselves
  // the expected point, but only if the segment descends.
  struct Case {
    const char* name;
    Vec3 a, b;
    bool hit;
    Vec3 p;
  } cases[] = {
      {"through", {1, 4, 0}, {3, -4, 0}, true, {2, 0, 0}},
      {"far outside the triangle", {100, 1, 100}, {100, -3, 100}, true, {100, 0, 100}},
      {"starts on the plane", {0.5f, 1e-8f, 0}, {0.5f, -2, 0}, true, {0.5f, 1e-8f, 0}},
      {"ends on the plane", {0.5f, 2, 0}, {0.7f, -1e-8f, 0}, true, {0.7f, -1e-8f, 0}},
      {"going up", {0, -1, 0}, {0, 1, 0}, false, {}},
      {"above", {0, 3, 0}, {0, 1, 0}, false, {}},
      {"below", {0, -1, 0}, {0, -3, 0}, false, {}},
      {"on the plane, not moving", {0, 0, 0}, {0, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    // A miss must leave p alone, so it starts from a value that no case can produce.
    Vec3 p(-9, -9, -9);
    EXPECT_EQ(mesh->IntersectTriPlane(0, c.a, c.b, p), c.hit) << c.name;
    EXPECT_EQ(p, c.hit ? c.p : Vec3(-9, -9, -9)) << c.name;
  }
}

TEST(NavWalkStep, FindExitEdge) {
  // Edges are numbered 0 for v = 0, 1 for u + v = 1 and 2 for u = 0. t is the fraction of
  // direction travelled: from (0.5, 0.25) along (-0.1, 0.5) the sum grows from 0.75 by 0.4 per
  // unit of t, so it reaches 1 at t = 0.625. The last four cases bracket the tolerances: a t of
  // 1.000005 still counts as reaching the edge and 1.00001 does not, and a ray must approach the
  // edge by more than 5e-6 to leave through it.
  struct Case {
    const char* name;
    Vec2 direction, start;
    int edge;
    Vec2 crossing;
    float t;
  } cases[] = {
      {"down through v = 0", {0, -1}, {0.5f, 0.5f}, 0, {0.5f, 0}, 0.5f},
      {"left through u = 0", {-1, 0}, {0.5f, 0.25f}, 2, {0, 0.25f}, 0.5f},
      {"out through u + v = 1", {0.5f, 0.5f}, {0.25f, 0.25f}, 1, {0.5f, 0.5f}, 0.5f},
      {"u + v = 1 moving toward smaller u", {-0.1f, 0.5f}, {0.5f, 0.25f}, 1, {0.4375f, 0.5625f}, 0.625f},
      {"corner: edge 2 faces the ray more", {-0.5f, -0.25f}, {0.5f, 0.25f}, 2, {0, 0}, 1},
      {"corner: edge 0 faces the ray more", {-0.25f, -0.5f}, {0.25f, 0.5f}, 0, {0, 0}, 1},
      {"ends inside", {0.1f, 0.1f}, {0.2f, 0.2f}, -1, {}, 0},
      {"reaches the edge just past its end", {0, -0.5f}, {0.5f, 0.5000025f}, 0, {0.5f, 0}, 1.000005f},
      {"stops short of the edge", {0, -0.5f}, {0.5f, 0.500005f}, -1, {}, 0},
      {"grazing edge 0 too little", {0.4f, -5e-6f}, {0.5f, 0}, -1, {}, 0},
      {"grazing edge 0 enough", {0.4f, -1e-5f}, {0.5f, 0}, 0, {0.5f, 0}, 0},
  };
  for (const Case& c : cases) {
    Vec2 crossing(-7, -7);
    float t = -7;
    EXPECT_EQ(NavMeshData::FindExitEdge(c.direction, c.start, crossing, t), c.edge) << c.name;
    // With no exit edge the crossing has to keep its preset value, and there is no t to compare.
    if (c.edge < 0) {
      EXPECT_EQ(crossing, Vec2(-7, -7)) << c.name;
      continue;
    }
    EXPECT_NEAR(crossing.x, c.crossing.x, 1e-6) << c.name;
    EXPECT_NEAR(crossing.y, c.crossing.y, 1e-6) << c.name;
    // Tighter than the 5e-6 by which one case overshoots, so a t cut back to 1 would fail here.
    EXPECT_NEAR(t, c.t, 2e-7) << c.name;
  }
}

// The unit triangle ten units wide, u along z and v along x.
const char* const kWide = "vertex 0 0 0\nvertex 0 0 10\nvertex 10 0 0\ntri 0 0 1 2\n";

TEST(NavWalkStep, WalkGround) {
  auto mesh = LoadMesh(kWide);
  // Start and displacement are x and z; the height comes from the triangle's plane. The fraction
  // is the share of the displacement used, and 1 when the walk ends inside. For the long edge, x +
  // z starts at 4 and grows by 11, so it reaches 10 at 6/11.
  struct Case {
    const char* name;
    Vec2 start, displacement;
    int edge;
    Vec3 position;
    float fraction;
  } cases[] = {
      {"ends inside", {2, 2}, {1, 3}, -1, {3, 0, 5}, 1},
      {"leaves through the long edge", {2, 2}, {10, 1}, 1, {2 + 60 / 11.0f, 0, 2 + 6 / 11.0f}, 6 / 11.0f},
      {"leaves through x = 0, z dominant", {2, 2}, {-4, 8}, 0, {0, 0, 6}, 0.5f},
      {"no move: the start moved into the triangle", {-1, 5}, {0, 0}, -1, {0, 0, 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 position;
    float fraction = -1;
    EXPECT_EQ(mesh->WalkGround(0, c.start, c.displacement, position, fraction), c.edge) << c.name;
    ExpectNear(position, c.position, 2e-6f);
    EXPECT_NEAR(fraction, c.fraction, 2e-7) << c.name;
  }
}

// Two cells ten wide at heights 0 and 5 and the wall between them:
// triangles 0 and 1 low (1 along the wall), 2 (along the wall) and 3 high,
// 4 (lower half) and 5 (upper half) the wall in the plane x = 10, facing the
// low cell.
const char* const kStep = "grid 2 1 10\nrow 0 5\n";

TEST(NavWalkStep, WalkWallClimbsAndDescendsStraight) {
  auto mesh = LoadMesh(kStep);
  ASSERT_EQ(mesh->GetNumTris(), 6);
  ASSERT_TRUE(mesh->IsVerticalTri(4));
  EXPECT_EQ(mesh->GetTriNormal(4), Vec3(-1, 0, 0));
  Vec3 w;
  // Up the lower half to its diagonal, then the upper half to the top edge.
  const int diagonal = mesh->WalkWall(4, Vec3(10, 0, 5), true, w);
  EXPECT_EQ(mesh->GetNeighbor(4, diagonal), 5);
  EXPECT_NEAR(w.y, 2.5f, 1e-6);
  EXPECT_NEAR(w.z, 5, 1e-6);
  const int top = mesh->WalkWall(5, w, true, w);
  EXPECT_EQ(mesh->GetNeighbor(5, top), 2);
  EXPECT_EQ(w, Vec3(10, 5, 5));
  // Down from the top to the foot.
  const int down = mesh->WalkWall(5, Vec3(10, 5, 2), false, w);
  EXPECT_EQ(mesh->GetNeighbor(5, down), 4);
  const int foot = mesh->WalkWall(4, w, false, w);
  EXPECT_EQ(mesh->GetNeighbor(4, foot), 1);
  EXPECT_NEAR(w.y, 0, 1e-6);
  EXPECT_NEAR(w.z, 2, 1e-6);
}

TEST(NavWalkStep, WalkWallWithoutAnExitStaysWhereItMetTheWall) {
  // A wall 40000 units tall: the 10000-unit probe reaches no edge.
  auto mesh = LoadMesh("grid 2 1 10\nrow 0 40000\n");
  // At z = 5 the diagonal is 20000 up, twice the probe's reach. The preset -1s show that w is
  // still written, with the starting point, although no edge is returned.
  Vec3 w(-1, -1, -1);
  EXPECT_EQ(mesh->WalkWall(4, Vec3(10, 0, 5), true, w), -1);
  EXPECT_NEAR(w.x, 10, 1e-6);
  EXPECT_NEAR(w.y, 0, 1e-3);
  EXPECT_NEAR(w.z, 5, 1e-6);
}

using NavWalkStepDeathTest = testing::Test;

// The mesh has triangles 0 to 5, so 6 and -1 are the nearest indices outside it. Triangle 4 is a
// wall and 0 is ground, each given to the walk meant for the other kind. The suite's name ends in
// DeathTest so that GoogleTest runs it ahead of the ordinary suites.
TEST_F(NavWalkStepDeathTest, WrongTrianglesStop) {
  auto mesh = LoadMesh(kStep);
  Vec3 position;
  float fraction;
  EXPECT_DEATH(mesh->WalkGround(6, Vec2(), Vec2(), position, fraction),
               vixtest::AssertMessage("WalkGround tri must be valid triangle index"));
  EXPECT_DEATH(mesh->WalkGround(4, Vec2(), Vec2(), position, fraction),
               vixtest::AssertMessage("WalkGround called on a vertical tri"));
  EXPECT_DEATH(mesh->WalkWall(-1, Vec3(), true, position),
               vixtest::AssertMessage("WalkWall tri must be valid triangle index"));
  EXPECT_DEATH(mesh->WalkWall(0, Vec3(), true, position), vixtest::AssertCondition("IsVerticalTri(tri)"));
}

} // namespace
