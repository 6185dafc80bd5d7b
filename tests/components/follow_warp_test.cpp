// Warps of the follow controllable: the 3D test against the leader's body
// centre, the probe walk on the leader's mesh, the lift and the triangle,
// the vishack's glide afterwards, and the two warnings.
#include "follow_fixtures.h"

#include "component_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using comptest::CaptureOutput;
using followtest::FollowScene;
using followtest::Vec3;

constexpr const char* kLeader = "/player/grix";
constexpr const char* kFollower = "/player/tobble";

void ExpectVec(const Vec3& got, const Vec3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// A follower 1001 units from its leader is put 800 units from it along the
// line between them, 10 units up, on the triangle the probe walk ended on;
// the update goes on with the distance measured before the warp (running).
TEST(FollowWarp, TooFarBehindWarpsToWarpToRadiusOnTheLeadersMesh) {
  FollowScene scene;
  scene.SetStart(kLeader, Vec3(5000, 0, 6000));
  scene.SetStart(kFollower, Vec3(3999, 0, 6000)); // on triangle 0 (x + z <= 10000)
  scene.Start();
  ASSERT_EQ(scene.Nav(kFollower)->GetNavTri(), 0);
  scene.Follow(kFollower)->SetFollowedEntity(scene.Find(kLeader));
  std::string printed = CaptureOutput([&] { scene.Follow(kFollower)->Update(&scene.Scene(), 0.1f); });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(scene.Movable(kFollower)->GetPosition(), Vec3(4200, 10, 6000));
  EXPECT_EQ(scene.Movable(kFollower)->GetPreviousPosition(), Vec3(4200, 10, 6000));
  EXPECT_EQ(scene.Nav(kFollower)->GetNavTri(), 1); // 4200 + 6000 > 10000
  EXPECT_TRUE(scene.Vishack(kFollower)->IsWarping());
  EXPECT_EQ(scene.Vishack(kFollower)->GetDisplayPoint(), Vec3(3999, 0, 6000));
  EXPECT_NEAR(scene.Follow(kFollower)->GetSpeed(), 100.0f, 1e-4f);
  EXPECT_NEAR(scene.Movable(kFollower)->GetMotive().x, 100.0f, 1e-3f);
}

TEST(FollowWarp, AtTheRadiusNoWarp) {
  FollowScene scene;
  scene.SetStart(kLeader, Vec3(5000, 0, 6000));
  scene.SetStart(kFollower, Vec3(4000, 0, 6000)); // exactly 1000
  scene.Start();
  scene.Follow(kFollower)->SetFollowedEntity(scene.Find(kLeader));
  scene.Follow(kFollower)->Update(&scene.Scene(), 0.1f);
  EXPECT_EQ(scene.Movable(kFollower)->GetPosition(), Vec3(4000, 0, 6000));
  EXPECT_FALSE(scene.Vishack(kFollower)->IsWarping());
}

// With body capsules (radius 40, centre 60 up) the warp radius grows by the
// leader's radius, the distance is measured in 3D to the raised centre, and
// the follower lands WarpToRadius minus the radius from the centre, on the
// ground the probe walk followed.
TEST(FollowWarp, BodyCapsulesWidenTheRadiiAndRaiseTheCentre) {
  FollowScene scene;
  scene.SetStart(kLeader, Vec3(5000, 0, 6000));
  scene.SetStart(kFollower, Vec3(3999, 0, 6000));
  scene.Start();
  scene.EnableBody(kLeader);
  scene.EnableBody(kFollower);
  scene.Follow(kFollower)->SetFollowedEntity(scene.Find(kLeader));
  // 1001 across and 60 up: within 1040.
  scene.Follow(kFollower)->Update(&scene.Scene(), 0.1f);
  EXPECT_FALSE(scene.Vishack(kFollower)->IsWarping());

  scene.Movable(kFollower)->Warp(Vec3(3950, 0, 6000));
  scene.Follow(kFollower)->Update(&scene.Scene(), 0.1f); // (1050, 60) away: beyond 1040
  ASSERT_TRUE(scene.Vishack(kFollower)->IsWarping());
  const double dx = 1050.0, dy = 60.0;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double k = 800.0 - 40.0;
  const Vec3 want(float(5000.0 - dx / length * k), 10.0f, 6000.0f); // the probe keeps to the ground
  ExpectVec(scene.Movable(kFollower)->GetPosition(), want, 0.01f);
}

// The aim off the mesh: the probe walk from the leader stops at the border.
TEST(FollowWarp, TheProbeWalkStopsAtTheMeshBorder) {
  FollowScene scene("grid 2 1 5000\nrow 0 0\n"); // x from 0 to 10000, z from 0 to 5000
  scene.SetStart(kLeader, Vec3(300, 0, 2500));
  scene.SetStart(kFollower, Vec3(-701, 0, 2500)); // off the mesh
  scene.Start();
  scene.Follow(kFollower)->SetFollowedEntity(scene.Find(kLeader));
  CaptureOutput([&] { scene.Follow(kFollower)->Update(&scene.Scene(), 0.1f); });
  ExpectVec(scene.Movable(kFollower)->GetPosition(), Vec3(0, 10, 2500), 0.01f);
  EXPECT_EQ(scene.Nav(kFollower)->GetNavTri(), 0);
}

// After a warp the vishack draws the follower where it was and glides the
// drawn position to it at 1500 units per second, then lets it go.
TEST(FollowWarp, TheVishackGlidesTheDrawnPositionAfterTheWarp) {
  FollowScene scene;
  scene.SetStart(kLeader, Vec3(5000, 0, 6000));
  scene.SetStart(kFollower, Vec3(3999, 0, 6000));
  scene.Start();
  scene.Follow(kFollower)->SetFollowedEntity(scene.Find(kLeader));
  const float dt = 1.0f / 30.0f;
  Vec3 drawn(3999, 0, 6000);
  int frames = 0;
  while (frames < 20) {
    scene.Frame(dt);
    ++frames;
    const Vec3 at = scene.Drawn(kFollower);
    // Each update draws the point of the glide before its step.
    EXPECT_NEAR((at - drawn).Mag(), frames == 1 ? 0.0f : 50.0f, 1e-2f) << frames;
    drawn = at;
    if (!scene.Vishack(kFollower)->IsWarping())
      break;
    EXPECT_LT((scene.Vishack(kFollower)->GetDisplayPoint() - at).Mag(), 50.01f) << frames;
  }
  // 201 units behind and the follower moving on at under 500 per second:
  // released within five frames.
  EXPECT_LE(frames, 5);
  EXPECT_GE(frames, 4);
  scene.Frame(dt);
  ExpectVec(scene.Drawn(kFollower), scene.Movable(kFollower)->GetPosition(), 1e-3f);
}

TEST(FollowWarp, WithoutAVishackItWarnsAndWarpsAnyway) {
  FollowScene scene;
  scene.DropVishack();
  scene.SetStart(kLeader, Vec3(5000, 0, 6000));
  scene.SetStart(kFollower, Vec3(3999, 0, 6000));
  scene.Start();
  scene.Follow(kFollower)->SetFollowedEntity(scene.Find(kLeader));
  const std::string printed = CaptureOutput([&] { scene.Follow(kFollower)->Update(&scene.Scene(), 0.1f); });
  EXPECT_EQ(printed, "WARNING: Cannot tell vishack that I'm warping!\n");
  EXPECT_EQ(scene.Movable(kFollower)->GetPosition(), Vec3(4200, 10, 6000));
}

TEST(FollowWarp, ATargetWithoutANavigatableIsWarnedAndNotWarpedTo) {
  FollowScene scene;
  scene.SetStart(kFollower, Vec3(3999, 0, 6000));
  scene.Start();
  const std::string printed =
      CaptureOutput([&] { scene.Follow(kFollower)->Warp(500.0f, scene.Find("world")); });
  EXPECT_EQ(printed, "WARNING: Cannot warp to followed entity because followed entity doesn't have a navigatable!\n");
  EXPECT_EQ(scene.Movable(kFollower)->GetPosition(), Vec3(3999, 0, 6000));
}

// The world controller's warp names another player; a null one means the
// followed entity, and with neither nothing happens.
TEST(FollowWarp, TheTargetDefaultsToTheFollowedEntity) {
  FollowScene scene;
  scene.SetStart(kLeader, Vec3(5000, 0, 6000));
  scene.SetStart("/player/quorr", Vec3(2000, 0, 2000));
  scene.SetStart(kFollower, Vec3(3000, 0, 6000));
  scene.Start();
  std::string printed = CaptureOutput([&] { scene.Follow(kFollower)->WarpTo(500.0f, nullptr); });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(scene.Movable(kFollower)->GetPosition(), Vec3(3000, 0, 6000));
  EXPECT_FALSE(scene.Vishack(kFollower)->IsWarping());

  scene.Follow(kFollower)->Warp(500.0f, scene.Find("/player/quorr"));
  // From (3000, 6000) toward (2000, 2000): 500 short of it along the line.
  const double dx = 1000.0, dz = 4000.0, length = std::sqrt(dx * dx + dz * dz);
  ExpectVec(scene.Movable(kFollower)->GetPosition(),
            Vec3(float(2000.0 + dx / length * 500.0), 10.0f, float(2000.0 + dz / length * 500.0)), 0.01f);

  scene.Follow(kFollower)->SetFollowedEntity(scene.Find(kLeader));
  const Vec3 p = scene.Movable(kFollower)->GetPosition();
  scene.Follow(kFollower)->WarpTo(500.0f, nullptr);
  const double ex = 5000.0 - p.x, ey = 0.0 - p.y, ez = 6000.0 - p.z;
  const double el = std::sqrt(ex * ex + ey * ey + ez * ez);
  ExpectVec(scene.Movable(kFollower)->GetPosition(),
            Vec3(float(5000.0 - ex / el * 500.0), 10.0f, float(6000.0 - ez / el * 500.0)), 0.01f);
}

} // namespace
