// Whole walks over small meshes: shared edges, borders, corners, walls and
// walkers in the air.
#include "nav_fixtures.h"

#include "testing/death.h"

#include <gtest/gtest.h>

using tolv::ent::NavMeshData;
using tolv::ent::NavWalkState;
using namespace navtest;

namespace {

// Two triangles folded along the diagonal of the square x, z in [0, 2]:
// triangle 0 flat at height 0, triangle 1 rising to (2, 2, 2) on the plane
// y = x + z - 2.
const char* const kFold = "vertex 0 0 0\nvertex 0 0 2\nvertex 2 0 0\nvertex 2 2 2\n"
                          "tri 0 0 1 2\ntri 0 3 2 1\n";
// One flat cell ten wide: triangles 0 (x + z <= 10) and 1, bordered all round.
const char* const kCell = "grid 1 1 10\nrow 0\n";
// A strip of three flat cells one wide.
const char* const kStrip = "grid 3 1 1\nrow 0 0 0\n";
// A lone triangle with a sharp corner at (0, 0, 10).
const char* const kSharp = "vertex 0 0 0\nvertex 0 0 10\nvertex 2 0 0\ntri 0 0 1 2\n";
// Three cells ten wide: the middle one at 0 between ledges at 5 and 12.
const char* const kLedges = "grid 3 1 10\nrow 5 0 12\n";
// The same with the side cells 5 and 12 below the middle one.
const char* const kDrops = "grid 3 1 10\nrow -5 0 -12\n";
// A low cell beside one 3 higher.
const char* const kLowWall = "grid 2 1 10\nrow 0 3\n";
// A wall too tall for the wall walk's probe.
const char* const kTower = "grid 2 1 10\nrow 0 40000\n";

struct WalkCase {
  const char* name = nullptr;
  const char* mesh = nullptr;
  Vec3 position{}, displacement{};
  float budget = 10;
  bool grounded = true;
  bool stopAtWall = false;
  // Expected:
  Vec3 endPosition{};
  Vec3 endDisplacement{};
  float endBudget = 10;
  bool endGrounded = true;
  bool hitWall = false;
  float tolerance = 1e-5f;
};

void RunWalk(const WalkCase& c) {
  SCOPED_TRACE(c.name);
  auto mesh = LoadMesh(c.mesh);
  NavWalkState state;
  state.mPosition = c.position;
  state.mDisplacement = c.displacement;
  state.miTriangle = mesh->FindTri(c.position);
  ASSERT_GE(state.miTriangle, 0);
  state.mfStepBudget = c.budget;
  state.mbGrounded = c.grounded;
  state.mbStopAtWall = c.stopAtWall;
  state.mbHitWall = !c.hitWall; // the walk sets it either way
  mesh->Walk(state);
  ExpectNear(state.mPosition, c.endPosition, c.tolerance);
  ExpectNear(state.mDisplacement, c.endDisplacement, c.tolerance);
  EXPECT_FLOAT_EQ(state.mfStepBudget, c.endBudget);
  EXPECT_EQ(state.mbGrounded, c.endGrounded);
  EXPECT_EQ(state.mbHitWall, c.hitWall);
  // The walk ends on a ground triangle under (or over) the end position.
  ASSERT_GE(state.miTriangle, 0);
  EXPECT_FALSE(mesh->IsVerticalTri(state.miTriangle));
  EXPECT_TRUE(mesh->IsInTri(state.miTriangle, state.mPosition));
  if (state.mbGrounded) {
    EXPECT_NEAR(mesh->DistanceToTriPlane(state.miTriangle, state.mPosition), 0, c.tolerance);
  }
}

TEST(NavWalk, OverTheGround) {
  const WalkCase cases[] = {
      {.name = "inside the start triangle", .mesh = kCell, .position = {2, 0, 3}, .displacement = {1, 0, 2},
       .endPosition = {3, 0, 5}},
      {.name = "across the fold, height following each plane", .mesh = kFold, .position = {0.5f, 0, 0.5f},
       .displacement = {1, 0, 1}, .endPosition = {1.5f, 1, 1.5f}},
      {.name = "down the fold", .mesh = kFold, .position = {1.75f, 1.25f, 1.5f}, .displacement = {-1.5f, 0, -1.25f},
       .endPosition = {0.25f, 0, 0.25f}},
      {.name = "across five shared edges", .mesh = kStrip, .position = {0.25f, 0, 0.5f},
       .displacement = {2.5f, 0, 0.25f}, .endPosition = {2.75f, 0, 0.75f}},
      {.name = "into a border obliquely: slides along it", .mesh = kCell, .position = {4, 0, 3},
       .displacement = {10, 0, 2.5f}, .endPosition = {10, 0, 5.5f}, .hitWall = true},
      {.name = "stopping at the border", .mesh = kCell, .position = {4, 0, 3}, .displacement = {10, 0, 2.5f},
       .stopAtWall = true, .endPosition = {10, 0, 4.5f}, .endDisplacement = {0, 0, 1}, .hitWall = true},
      {.name = "into a sharp corner: the ring ends it", .mesh = kSharp, .position = {1, 0, 2},
       .displacement = {-5, 0, 30}, .endPosition = {0, 0, 10}, .hitWall = true, .tolerance = 2e-3f},
  };
  for (const WalkCase& c : cases)
    RunWalk(c);
}

TEST(NavWalk, OverWalls) {
  const WalkCase cases[] = {
      {.name = "climbs 5", .mesh = kLedges, .position = {15, 0, 5}, .displacement = {-10, 0, 0},
       .endPosition = {5, 5, 5}, .endBudget = 5},
      {.name = "refused by 12", .mesh = kLedges, .position = {15, 0, 5}, .displacement = {10, 0, 1},
       .endPosition = {20, 0, 6}, .hitWall = true},
      {.name = "refused by 12, stopping there", .mesh = kLedges, .position = {15, 0, 5},
       .displacement = {10, 0, 1}, .stopAtWall = true, .endPosition = {20, 0, 5.5f},
       .endDisplacement = {0, 0, 0.5f}, .hitWall = true},
      {.name = "steps down 5", .mesh = kDrops, .position = {15, 0, 5}, .displacement = {-10, 0, 0},
       .endPosition = {5, -5, 5}, .endBudget = 5},
      {.name = "drops 12: falls from the top", .mesh = kDrops, .position = {15, 0, 5},
       .displacement = {10, 0, 0}, .endPosition = {25, 0, 5}, .endGrounded = false},
      {.name = "too tall for the probe: deflected", .mesh = kTower, .position = {5, 0, 5},
       .displacement = {10, 0, 0}, .budget = 1e6f, .endPosition = {10, 0, 5}, .endBudget = 1e6f,
       .hitWall = true},
  };
  for (const WalkCase& c : cases)
    RunWalk(c);
}

TEST(NavWalk, InTheAir) {
  const WalkCase cases[] = {
      {.name = "lands where it crosses the plane", .mesh = kCell, .position = {2, 10, 2},
       .displacement = {4, -20, 0}, .grounded = false, .endPosition = {4, 0, 2},
       .endDisplacement = {4, -20, 0}},
      {.name = "stays above the plane", .mesh = kCell, .position = {2, 10, 2}, .displacement = {4, -5, 0},
       .grounded = false, .endPosition = {6, 5, 2}, .endGrounded = false},
      {.name = "passes over a lower wall", .mesh = kLowWall, .position = {5, 5, 5}, .displacement = {10, 0, 0},
       .grounded = false, .endPosition = {15, 5, 5}, .endBudget = 7, .endGrounded = false},
      {.name = "caught by a higher wall's top", .mesh = kLowWall, .position = {5, 1, 5},
       .displacement = {10, 0, 0}, .grounded = false, .endPosition = {15, 3, 5}, .endBudget = 7},
  };
  for (const WalkCase& c : cases)
    RunWalk(c);
}

TEST(NavWalk, NoDisplacementOnlySetsTheSurface) {
  auto mesh = LoadMesh(kFold);
  NavWalkState state;
  state.mPosition = Vec3(3, 9, 3); // beyond triangle 1, over its plane
  state.mDisplacement = Vec3(1e-4f, 0, 0);
  state.miTriangle = 1;
  state.mbHitWall = true;
  mesh->Walk(state);
  EXPECT_EQ(state.mPosition, Vec3(3, 9, 3));
  EXPECT_NEAR(state.mSurfacePosition.x, 3, 1e-6);
  EXPECT_NEAR(state.mSurfacePosition.y, 4, 1e-5);
  EXPECT_NEAR(state.mSurfacePosition.z, 3, 1e-6);
  EXPECT_EQ(state.mDisplacement, Vec3(1e-4f, 0, 0));
  EXPECT_EQ(state.miTriangle, 1);
  EXPECT_FALSE(state.mbHitWall);
}

using NavWalkDeathTest = testing::Test;

TEST_F(NavWalkDeathTest, StartMustBeAGroundTriangle) {
  auto mesh = LoadMesh(kLedges);
  NavWalkState state;
  state.miTriangle = mesh->GetNumTris();
  EXPECT_DEATH(mesh->Walk(state), vixtest::AssertMessage("WalkTri tri must be valid triangle index"));
  state.miTriangle = 7; // a wall
  ASSERT_TRUE(mesh->IsVerticalTri(7));
  EXPECT_DEATH(mesh->Walk(state), vixtest::AssertMessage("Walk called on a vertical tri"));
}

} // namespace
