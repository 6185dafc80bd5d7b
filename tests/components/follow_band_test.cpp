// The follow controllable steering a companion around its leader on flat
// ground, frame by frame: the band and its speeds, the acceleration limit,
// the avoidance of the other players, warps with the vishack's glide, and
// the cases where it does nothing.
#include "follow_fixtures.h"

#include "common/components/control/HealthControllable.h"
#include "component_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using followtest::FollowScene;
using followtest::kFollower;
using followtest::kLeader;
using followtest::Vec3;

// The leader at (5000, 0, 5000); the follower west of it at the given
// distance, following it.
class FollowBand : public ::testing::Test {
protected:
  void Build(float distance, float leaderMotive = 0.0f) {
    mScene.StartFollowing(Vec3(5000, 0, 5000), Vec3(5000 - distance, 0, 5000));
    // The leader walks north (across the line between the two).
    mScene.Movable(kLeader)->SetMotive(Vec3(0, 0, leaderMotive));
  }
  float X(const char* name) { return mScene.Movable(name)->GetPosition().x; }

  FollowScene mScene;
};

// Walking in from 450: the speed climbs 100 a frame (1000 per second at a
// tenth of a second) to the walk speed, the follower moves by the last
// frame's motive, and once inside 400 it slows down at the same rate to a
// stop, 50 units inside the band.
TEST_F(FollowBand, WalksInAndSlowsToAStopFrameByFrame) {
  Build(450.0f);
  struct Step {
    float speed;    // after the frame's control
    float distance; // after the frame's movement
  };
  const Step steps[] = {{100, 450}, {200, 440}, {250, 420}, {250, 395}, {150, 370},
                        {50, 355},  {0, 350},   {0, 350},   {0, 350}};
  int frame = 0;
  for (const Step& step : steps) {
    ++frame;
    mScene.Frame(0.1f);
    EXPECT_NEAR(mScene.Follow(kFollower)->GetSpeed(), step.speed, 1e-3f) << "frame " << frame;
    EXPECT_NEAR(5000.0f - X(kFollower), step.distance, 1e-2f) << "frame " << frame;
    const Vec3 motive = mScene.Movable(kFollower)->GetMotive();
    EXPECT_NEAR(motive.x, step.speed, 1e-3f) << "frame " << frame;
    EXPECT_NEAR(motive.z, 0.0f, 1e-4f) << "frame " << frame;
  }
  EXPECT_FALSE(mScene.Follow(kFollower)->IsEngaged());
}

// The wanted speed of each stretch of the band, with the acceleration high
// enough to reach it in one frame: walking at the larger of the leader's
// motive speed and the walk speed (250), running at the larger of 1.25
// times it and the run speed (500); backing off at the same speeds.
TEST_F(FollowBand, WantedSpeedsOfTheBand) {
  struct Case {
    float distance;
    float leaderMotive;
    float speed;
  };
  const Case cases[] = {
      {350, 0, 0},       // in band, nothing to attack: stays
      {450, 0, 250},     // walk toward
      {450, 300, 300},   // walk at the leader's speed
      {599, 0, 250},     // still walking: running starts beyond 600
      {700, 0, 500},     // run toward
      {700, 300, 500},   // 375 is less than the run speed
      {700, 480, 600},   // 1.25 times the leader's speed
      {299, 0, -250},    // walk away
      {200, 300, -300},  // walk away at the leader's speed
      {149, 0, -500},    // run away
      {100, 480, -600},  // run away at the catch-up speed
  };
  for (const Case& c : cases) {
    FollowScene scene;
    scene.FollowData().mfAcceleration = 100000.0f;
    scene.StartFollowing(Vec3(5000, 0, 5000), Vec3(5000 - c.distance, 0, 5000));
    scene.Movable(kLeader)->SetMotive(Vec3(0, 0, c.leaderMotive));
    scene.Frame(0.1f);
    EXPECT_NEAR(scene.Follow(kFollower)->GetSpeed(), c.speed, 1e-3f) << c.distance << " " << c.leaderMotive;
    // The motive points at the leader; a negative speed turns it round.
    EXPECT_NEAR(scene.Movable(kFollower)->GetMotive().x, c.speed, 1e-3f) << c.distance;
  }
}

// Crowding the leader after walking toward it: the speed turns round only
// at the acceleration rate, so the follower slows down before it backs off.
TEST_F(FollowBand, TurningRoundFollowsTheAccelerationLimit) {
  Build(450.0f);
  for (int i = 0; i < 4; ++i)
    mScene.Frame(0.1f);
  ASSERT_NEAR(mScene.Follow(kFollower)->GetSpeed(), 250.0f, 1e-3f);
  mScene.Movable(kFollower)->Warp(Vec3(4800, 0, 5000)); // 200 away: inside 300
  const float speeds[] = {150, 50, -50, -150, -250, -250};
  for (float speed : speeds) {
    mScene.Frame(0.1f);
    EXPECT_NEAR(mScene.Follow(kFollower)->GetSpeed(), speed, 1e-3f);
    EXPECT_NEAR(mScene.Movable(kFollower)->GetMotive().x, speed, 1e-3f);
  }
}

// Backing off out of the inner edge into the band: the follower slows to a
// stop still moving away, its motive shrinking along the way it went; it
// never turns round toward the leader on the way (which would step it back
// inside the edge and out again, frame after frame).
TEST_F(FollowBand, BackingOffSlowsToAStopWithoutTurningRound) {
  Build(200.0f);
  float distance = 200.0f;
  bool decelerated = false;
  for (int frame = 1; frame <= 30; ++frame) {
    mScene.Frame(0.1f);
    const Vec3 motive = mScene.Movable(kFollower)->GetMotive();
    EXPECT_LE(motive.x, 0.0f) << "frame " << frame << ": the motive points at the leader";
    const float now = 5000.0f - X(kFollower);
    EXPECT_GE(now, distance) << "frame " << frame << ": stepped back toward the leader";
    distance = now;
    decelerated = decelerated || (now > 300.0f && mScene.Follow(kFollower)->GetSpeed() > -250.0f);
  }
  EXPECT_TRUE(decelerated);
  EXPECT_EQ(mScene.Follow(kFollower)->GetSpeed(), 0.0f);
  EXPECT_EQ(mScene.Movable(kFollower)->GetMotive(), Vec3(0, 0, 0));
  EXPECT_GT(X(kFollower), 5000.0f - 400.0f) << "at rest inside the band";
}

// Two other players inside 300 units on the same side add up to twice the
// avoidance speed, which bends the aim and is added again in full.
TEST_F(FollowBand, OtherPlayersNearbyAddTheirAvoidance) {
  mScene.SetStart("/player/quorr", Vec3(4550, 0, 4900)); // 100 south of the follower
  mScene.SetStart("/player/kesh", Vec3(4550, 0, 4800));  // 200 south
  Build(450.0f);
  mScene.Frame(0.1f);
  // avoid = (0, 200); aim (450, 0) + avoid, normalised, times the speed
  // (100 after one frame), plus avoid.
  const double length = std::sqrt(450.0 * 450.0 + 200.0 * 200.0);
  const Vec3 want(float(450.0 / length * 100.0), 0.0f, float(200.0 / length * 100.0 + 200.0));
  navtest::ExpectNear(mScene.Movable(kFollower)->GetMotive(), want, 1e-3f);
}

TEST_F(FollowBand, PlayersOnOneSideAndOnTheFarSideOfTheRadius) {
  // One player 100 west (pushes east), one 299.9 north (pushes south), one
  // 300 east (outside: pushes nothing).
  mScene.SetStart("/player/quorr", Vec3(4450, 0, 5000));
  mScene.SetStart("/player/kesh", Vec3(4550, 0, 5299.9f));
  Build(450.0f);
  mScene.Frame(0.1f);
  const double ax = 100.0, az = -100.0;
  const double vx = 450.0 + ax, vz = az;
  const double length = std::sqrt(vx * vx + vz * vz);
  const Vec3 want(float(vx / length * 100.0 + ax), 0.0f, float(vz / length * 100.0 + az));
  navtest::ExpectNear(mScene.Movable(kFollower)->GetMotive(), want, 1e-3f);

  FollowScene far;
  far.SetStart("/player/quorr", Vec3(4850, 0, 5000)); // exactly 300 east of the follower
  far.StartFollowing(Vec3(5000, 0, 5000), Vec3(4550, 0, 5000));
  far.Frame(0.1f);
  navtest::ExpectNear(far.Movable(kFollower)->GetMotive(), Vec3(100, 0, 0), 1e-3f);
}

// Positions that coincide give no direction: the motive stays finite.
TEST_F(FollowBand, CoincidingPositionsKeepTheMotiveFinite) {
  mScene.SetStart("/player/quorr", Vec3(5000, 0, 5000)); // on the follower and leader
  Build(0.0f);
  for (int i = 0; i < 5; ++i) {
    mScene.Frame(0.1f);
    const Vec3 motive = mScene.Movable(kFollower)->GetMotive();
    ASSERT_TRUE(std::isfinite(motive.x) && std::isfinite(motive.y) && std::isfinite(motive.z)) << i;
    const Vec3 p = mScene.Movable(kFollower)->GetPosition();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.z)) << i;
  }
  // Running away (closer than 150), with no direction to run along.
  EXPECT_NEAR(mScene.Follow(kFollower)->GetSpeed(), -500.0f, 1e-3f);
  EXPECT_EQ(mScene.Movable(kFollower)->GetMotive(), Vec3(0, 0, 0));
}

TEST_F(FollowBand, WithoutALeaderNothingHappens) {
  Build(700.0f);
  mScene.Follow(kFollower)->SetFollowedEntity(nullptr);
  mScene.Movable(kFollower)->SetMotive(Vec3(1, 2, 3));
  mScene.Frame(0.1f);
  EXPECT_EQ(mScene.Movable(kFollower)->GetMotive(), Vec3(1, 2, 3));
  EXPECT_EQ(mScene.Follow(kFollower)->GetSpeed(), 0.0f);
}

// A dead follower stops steering: the motive keeps its last value and the
// attack timer stands still.
TEST_F(FollowBand, ADeadFollowerKeepsItsLastMotive) {
  Build(700.0f);
  mScene.Frame(0.1f);
  const Vec3 last = mScene.Movable(kFollower)->GetMotive();
  ASSERT_NEAR(last.x, 100.0f, 1e-3f);
  mScene.Find(kFollower)->GetTypedComponent<tolv::ent::HealthControllableInst>()->SetHealth(0.0f);
  const float timer = mScene.Follow(kFollower)->GetAttackTimer();
  mScene.Frame(0.1f);
  EXPECT_EQ(mScene.Movable(kFollower)->GetMotive(), last);
  EXPECT_EQ(mScene.Follow(kFollower)->GetSpeed(), 100.0f);
  EXPECT_EQ(mScene.Follow(kFollower)->GetAttackTimer(), timer);
}

} // namespace
