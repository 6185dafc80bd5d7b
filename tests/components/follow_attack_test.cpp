// The follow controllable's fights: which enemy it picks around its leader,
// charging it, turning to face it, the attack trigger and the random pause
// between attacks, and the wider band while engaged.
#include "follow_fixtures.h"

#include "common/archetypes/WorldController.h"
#include "component_harness.h"
#include "vix/kernel/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using followtest::FollowScene;
using followtest::kFollower;
using followtest::kLeader;
using followtest::Vec3;

// The leader at (5000, 0, 5000), the follower 350 west of it (inside the
// band), following it; the other players and actors far away.
void Build(FollowScene& scene, float followerHeading = 0.0f) {
  scene.StartFollowing(Vec3(5000, 0, 5000), Vec3(4650, 0, 5000), followerHeading);
}

std::string Name(vix::ent::Entity* entity) { return entity != nullptr ? entity->GetName().c_str() : "none"; }

// With default data and no capsules the ring around the leader runs from 0
// to 750 and the reach is 550 from the follower; the enemy must stand within
// 100 units of the follower's height.
TEST(FollowTargets, ChoiceOfOneCandidate) {
  struct Case {
    const char* what;
    const char* who;
    Vec3 where;
    bool bodies;
    const char* want;
  };
  const Case cases[] = {
      {"in reach", "enemy1", Vec3(4650, 0, 5300), false, "enemy1"},
      {"99 above", "enemy1", Vec3(4650, 99, 5300), false, "enemy1"},
      {"120 above", "enemy1", Vec3(4650, 120, 5300), false, "none"},
      {"120 below", "enemy1", Vec3(4650, -120, 5300), false, "none"},
      {"just in reach", "enemy1", Vec3(4650, 0, 5549), false, "enemy1"},
      {"just out of reach", "enemy1", Vec3(4650, 0, 5551), false, "none"},
      {"in reach outside the ring", "enemy1", Vec3(4150, 0, 5000), false, "none"},
      {"on the leader", "enemy1", Vec3(5000, 0, 5000), false, "none"},
      {"a player is no enemy", "/player/quorr", Vec3(4650, 0, 5300), false, "none"},
      // Bodies of radius 40: the enemy's surface is 545 away.
      {"surface in reach", "enemy1", Vec3(4650, 0, 5585), true, "enemy1"},
      {"centre out of reach without bodies", "enemy1", Vec3(4650, 0, 5585), false, "none"},
  };
  for (const Case& c : cases) {
    FollowScene scene;
    Build(scene);
    if (c.bodies)
      for (const char* name : {kLeader, kFollower, c.who})
        scene.EnableBody(name);
    scene.Place(c.who, c.where);
    EXPECT_EQ(Name(scene.Follow(kFollower)->FindAttackTarget(&scene.Scene())), c.want) << c.what;
  }
}

TEST(FollowTargets, DeadEnemiesAndReferencedActors) {
  FollowScene scene;
  scene.PlaceByReference("enemy3");
  Build(scene);
  ASSERT_NE(dynamic_cast<vix::ent::ReferenceArchetype*>(scene.Find("enemy3")->GetArchetype()), nullptr);
  scene.Place("enemy1", Vec3(4650, 0, 5200)); // nearest, but dead
  scene.SetHealth("enemy1", 0.0f);
  scene.Place("enemy3", Vec3(4650, 0, 5300));
  EXPECT_EQ(Name(scene.Follow(kFollower)->FindAttackTarget(&scene.Scene())), "enemy3");
  scene.SetHealth("enemy1", 0.5f);
  EXPECT_EQ(Name(scene.Follow(kFollower)->FindAttackTarget(&scene.Scene())), "enemy1");
}

// The nearest wins; of two at the same distance the one met first in the
// scene's active entities stays.
TEST(FollowTargets, NearestWinsAndTiesKeepTheFirst) {
  FollowScene scene;
  Build(scene);
  scene.Place("enemy1", Vec3(4650, 0, 5300));
  scene.Place("enemy2", Vec3(4650, 0, 4750));
  EXPECT_EQ(Name(scene.Follow(kFollower)->FindAttackTarget(&scene.Scene())), "enemy2");
  scene.Place("enemy2", Vec3(4650, 0, 4700)); // 300 away, as enemy1
  std::string first;
  for (vix::ent::Entity* entity : scene.Scene().GetActiveEntities())
    if (Name(entity) == "enemy1" || Name(entity) == "enemy2") {
      first = Name(entity);
      break;
    }
  EXPECT_EQ(Name(scene.Follow(kFollower)->FindAttackTarget(&scene.Scene())), first);
}

// A smaller AggressiveRadius opens a hole in the ring around the leader.
TEST(FollowTargets, TheRingsInnerEdge) {
  FollowScene scene;
  scene.FollowData().mfAggressiveRadius = 50.0f; // ring from 100 to 650, reach 450
  Build(scene);
  scene.Place("enemy1", Vec3(5000, 0, 5050));
  EXPECT_EQ(Name(scene.Follow(kFollower)->FindAttackTarget(&scene.Scene())), "none");
  scene.Place("enemy1", Vec3(5000, 0, 5150));
  EXPECT_EQ(Name(scene.Follow(kFollower)->FindAttackTarget(&scene.Scene())), "enemy1");
}

// The engine's generator seeded: the pause after an attack is
// lo + (r & 0x7fff) / 32768 * (hi - lo) for the generator's next number r.
float NextPause(uint32_t& state, float lo, float hi) {
  state = state * 214013u + 2531011u;
  const int r = int((state >> 16) & 0x7fff);
  return lo + float(r) / 32768.0f * (hi - lo);
}

// Facing an enemy in reach: the first attack at once, then one after each
// random pause; the follower stays put meanwhile.
TEST(FollowAttack, AttacksAtOnceThenAfterRandomPauses) {
  FollowScene scene;
  Build(scene, 0.0f); // facing +z
  scene.Place("enemy1", Vec3(4650, 0, 5300)); // straight ahead, 300 away
  vix::SRand(1234);
  uint32_t state = 1234;
  const float dt = 0.05f;
  float next = 0.0f; // seconds until the next attack
  int attacks = 0;
  for (int frame = 0; frame < 200; ++frame) {
    scene.Frame(dt);
    next -= dt;
    const bool due = next <= 0.0f;
    ASSERT_EQ(scene.Attacked(kFollower), due) << "frame " << frame;
    if (due) {
      ++attacks;
      next = NextPause(state, 0.2f, 1.5f);
      ASSERT_NEAR(scene.Follow(kFollower)->GetAttackTimer(), next, 1e-5f) << frame;
    }
    ASSERT_TRUE(scene.Follow(kFollower)->IsEngaged());
  }
  EXPECT_GE(attacks, 7);
  EXPECT_EQ(scene.Movable(kFollower)->GetMotive(), Vec3(0, 0, 0));
}

// Not facing the enemy: turn at the ground HeadingSpeed (360 per second)
// until within one degree, and only then attack.
TEST(FollowAttack, TurnsToFaceTheTargetFirst) {
  FollowScene scene;
  Build(scene, 90.0f); // facing +x; the enemy is north, at heading 0
  scene.Place("enemy1", Vec3(4650, 0, 5300));
  const float dt = 0.05f; // 18 degrees a frame
  const float headings[] = {72, 54, 36, 18, 0};
  for (float heading : headings) {
    scene.Frame(dt);
    EXPECT_FALSE(scene.Attacked(kFollower));
    EXPECT_NEAR(scene.Movable(kFollower)->GetHeading(), heading, 1e-3f);
  }
  scene.Frame(dt);
  EXPECT_TRUE(scene.Attacked(kFollower));
}

// A target beyond the attack reach is charged at the run speed; on arrival
// the follower slows down.
TEST(FollowAttack, ChargesATargetOutOfReach) {
  FollowScene scene;
  scene.FollowData().mfAttackRadius = 100.0f; // reach 250
  Build(scene);
  scene.Place("enemy1", Vec3(4650, 0, 5240)); // 240 north: in reach of the search only
  scene.Frame(0.1f);
  EXPECT_TRUE(scene.Follow(kFollower)->IsEngaged());
  EXPECT_NEAR(scene.Follow(kFollower)->GetSpeed(), 100.0f, 1e-3f);
  const Vec3 motive = scene.Movable(kFollower)->GetMotive();
  EXPECT_NEAR(motive.x, 0.0f, 1e-3f);
  EXPECT_NEAR(motive.z, 100.0f, 1e-3f); // straight at the enemy
  // Running up at 1000 per second squared to the run speed until the enemy
  // is within reach; then slowing down at the same rate.
  bool arrived = false;
  for (int frame = 0; frame < 20 && !arrived; ++frame) {
    const float before = scene.Follow(kFollower)->GetSpeed();
    const float distance = 5240.0f - scene.Drawn(kFollower).z;
    scene.Frame(0.1f);
    const float speed = scene.Follow(kFollower)->GetSpeed();
    arrived = distance < 100.0f;
    EXPECT_NEAR(speed, arrived ? before - 100.0f : std::min(before + 100.0f, 500.0f), 1e-3f) << frame;
  }
  EXPECT_TRUE(arrived);
}

// Engaged, the band widens to 150..600: a follower 550 from its leader
// stays with its target; once the target dies it walks back in.
TEST(FollowAttack, EngagedTheBandWidens) {
  FollowScene scene;
  scene.FollowData().mfAcceleration = 100000.0f;
  Build(scene);
  scene.Place("enemy1", Vec3(4650, 0, 5300));
  scene.Frame(0.05f);
  ASSERT_TRUE(scene.Follow(kFollower)->IsEngaged());
  // Pulled 550 west of the leader, the enemy beside it.
  scene.Place(kFollower, Vec3(4450, 0, 5000));
  scene.Place("enemy1", Vec3(4450, 0, 5300));
  scene.Place(kLeader, Vec3(5000, 0, 5000));
  scene.Frame(0.05f);
  EXPECT_TRUE(scene.Follow(kFollower)->IsEngaged());
  EXPECT_EQ(scene.Follow(kFollower)->GetSpeed(), 0.0f);
  // Beyond 600 it runs back toward the leader and lets the fight go.
  scene.Place(kFollower, Vec3(4390, 0, 5000));
  scene.Place("enemy1", Vec3(4390, 0, 5300));
  scene.Frame(0.05f);
  EXPECT_FALSE(scene.Follow(kFollower)->IsEngaged());
  EXPECT_EQ(scene.Follow(kFollower)->GetSpeed(), 500.0f);
  // Not engaged, 450 is beyond the walking band again.
  scene.Place(kFollower, Vec3(4550, 0, 5000));
  scene.SetHealth("enemy1", 0.0f);
  scene.Frame(0.05f);
  EXPECT_EQ(scene.Follow(kFollower)->GetSpeed(), 250.0f);
}

// While the follower glides after a warp it is no active player; it is one
// again once it follows nobody and the glide is over.
TEST(FollowAttack, AWarpingFollowerIsNoActivePlayer) {
  FollowScene scene;
  scene.SetStart(kLeader, Vec3(5000, 0, 6000));
  scene.SetStart(kFollower, Vec3(3999, 0, 6000));
  scene.Start();
  auto* world = scene.Find("world")->GetTypedComponent<tolv::WorldControllerInst>();
  ASSERT_EQ(world->GetPlayers().size(), 4u);
  EXPECT_TRUE(tolv::IsActivePlayer(scene.Find(kFollower)));
  scene.Follow(kFollower)->SetFollowedEntity(scene.Find(kLeader));
  scene.Frame(1.0f / 30.0f);
  ASSERT_TRUE(scene.Vishack(kFollower)->IsWarping());
  scene.Follow(kFollower)->SetFollowedEntity(nullptr);
  EXPECT_FALSE(tolv::IsActivePlayer(scene.Find(kFollower)));
  int frames = 0;
  while (scene.Vishack(kFollower)->IsWarping() && frames < 30) {
    scene.Frame(1.0f / 30.0f);
    ++frames;
  }
  EXPECT_TRUE(tolv::IsActivePlayer(scene.Find(kFollower)));
}

} // namespace
