// A follower whose step the navigation mesh stops: backed into a corner or
// walking straight at the mesh's border it stands, with no speed for the
// ground control to animate, instead of pushing on the spot; where the
// border lets it slide, or the way is open, it goes on moving. The follow
// field's borders are its edges x = 0 and z = 0 (and 10000).
#include "follow_fixtures.h"

#include "common/components/control/GroundControllable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using followtest::FollowScene;
using followtest::kFollower;
using followtest::kLeader;
using followtest::Vec3;

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kFrames = 60;
// The last second: the follower has come to rest or reached its band.
constexpr int kLastFrames = 30;

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
float FlatSpeed(const Vec3& v) { return std::hypot(v.x, v.z); }

TEST(FollowBlocked, AFollowerStandsWhereItsStepIsBlockedAndMovesWhereItIsNot) {
  struct Case {
    const char* what;
    Vec3 leader;
    Vec3 follower;
    bool stands;
  };
  const Case cases[] = {
      {"backed into the corner", Vec3(150, 0, 150), Vec3(10, 0, 10), true},
      {"backing straight at a border", Vec3(200, 0, 5000), Vec3(10, 0, 5000), true},
      {"running straight at a border, the leader beyond it", Vec3(-450, 0, 5000), Vec3(10, 0, 5000), true},
      {"backing slantwise at a border: slides along it", Vec3(200, 0, 4900), Vec3(10, 0, 5000), false},
      {"backing off on open ground", Vec3(5000, 0, 5000), Vec3(4800, 0, 5000), false},
  };
  const float walkAway = tolv::ent::FollowControllableData().mfWalkAwayRadius;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FollowScene scene;
    scene.StartFollowing(c.leader, c.follower);
    int shownMovingInPlace = 0;
    float lastTravelled = 0.0f;
    for (int i = 0; i < kFrames; ++i) {
      // The ground control reads the velocity before the frame's step; the
      // step then moves the follower by it.
      const float shown = FlatSpeed(scene.Movable(kFollower)->GetVelocity());
      const Vec3 before = scene.Movable(kFollower)->GetPosition();
      scene.Frame(kFrame);
      const float moved = Flat(before, scene.Movable(kFollower)->GetPosition());
      if (moved <= tolv::ent::FollowControllableInst::kEpsilon && shown > tolv::ent::GroundControllableInst::kRestSpeed)
        ++shownMovingInPlace;
      if (i >= kFrames - kLastFrames)
        lastTravelled += moved;
    }
    // A motive takes effect a frame after it is set: the step the follower
    // was already set on when it reached the border is shown for that one
    // frame.
    EXPECT_LE(shownMovingInPlace, 1);
    if (c.stands) {
      EXPECT_EQ(lastTravelled, 0.0f);
      EXPECT_EQ(scene.Follow(kFollower)->GetSpeed(), 0.0f);
      EXPECT_EQ(scene.Movable(kFollower)->GetMotive(), Vec3(0, 0, 0));
    } else {
      EXPECT_GE(Flat(scene.Movable(kFollower)->GetPosition(), c.leader), walkAway - 1.0f) << "reached its band";
    }
  }
}

// A stand is no lasting state: once the leader steps round so that backing
// off leads along the border, the follower sets off again from a standstill
// at the acceleration rate and slides out to its band.
TEST(FollowBlocked, AStandingFollowerSetsOffOnceTheWayOpens) {
  FollowScene scene;
  scene.StartFollowing(Vec3(200, 0, 5000), Vec3(10, 0, 5000));
  for (int i = 0; i < kLastFrames; ++i)
    scene.Frame(kFrame);
  ASSERT_EQ(scene.Follow(kFollower)->GetSpeed(), 0.0f);
  const Vec3 leader(100, 0, 4800); // south-east of it: away is north-west
  scene.Place(kLeader, leader);
  scene.Frame(kFrame);
  const float step = scene.Follow(kFollower)->GetFollowData()->mfAcceleration * kFrame;
  EXPECT_NEAR(scene.Follow(kFollower)->GetSpeed(), -step, 1e-3f);
  for (int i = 0; i < kFrames; ++i)
    scene.Frame(kFrame);
  const float walkAway = scene.Follow(kFollower)->GetFollowData()->mfWalkAwayRadius;
  EXPECT_GE(Flat(scene.Movable(kFollower)->GetPosition(), leader), walkAway - 1.0f);
}

} // namespace
