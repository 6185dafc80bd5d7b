// Companions in the sample world's levels rejoin their leader wherever they
// are left: the leader stands at each place of its level that something is
// placed at (a pickup, an enemy, the exit, a character's start), the three
// companions start on open ground all over the level, and after three
// seconds each stands within its follow band of the leader, having walked
// there or been warped to the leader's side past a wall, a platform or a pit.
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/SimpleMovable.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using datacheck::Flat;
using datacheck::PlayedLevel;
using Vec3 = vix::TVector3<float>;

// A companion at rest sits 300 to 400 units from its leader's body, plus
// the leader's body radius; with the radii and a step to spare, 500 units
// apart on the ground is rejoined.
constexpr float kRejoined = 500.0f;
// The companions' starts: open ground on this grid.
constexpr float kGrid = 400.0f;
constexpr int kFramesToRejoin = 90; // three seconds

// The ground under p, when p stands on it (within a step).
bool OnGround(tolv::ent::NavigatableInst& navigatable, const Vec3& p, Vec3& ground) {
  ground = Vec3(p.x, p.y + 1000.0f, p.z);
  return navigatable.PlaceOnMesh(ground) >= 0 && std::fabs(ground.y - p.y) < 60.0f;
}

TEST(SampleCompanions, EveryCompanionRejoinsItsLeaderFromAnywhereInTheLevel) {
  // The boss arena is left out: its companions go for the boss, whose end
  // ends the level.
  for (const char* level : {"levels/1/0/1_0", "levels/1/1/1_1", "levels/2/1/2_1"}) {
    SCOPED_TRACE(level);
    PlayedLevel played(level);
    tolv::WorldControllerInst* world = played.WorldAfterTheOpening();
    ASSERT_NE(world, nullptr);
    // Without enemies to fight, every companion only follows.
    datacheck::Printed([&] { world->KillAllEnemies(); });
    played.Frames(30);
    vix::ent::Entity* leader = nullptr;
    std::vector<vix::ent::Entity*> companions;
    for (vix::ent::Entity* player : world->GetPlayers()) {
      auto* follow = player->GetTypedComponent<tolv::ent::FollowControllableInst>();
      ASSERT_NE(follow, nullptr);
      if (follow->GetFollowedEntity() == nullptr)
        leader = player;
      else
        companions.push_back(player);
      if (auto* health = player->GetTypedComponent<tolv::ent::HealthControllableInst>())
        health->SetTakeDamage(false);
    }
    ASSERT_NE(leader, nullptr);
    ASSERT_EQ(companions.size(), 3u);
    for (vix::ent::Entity* companion : companions)
      ASSERT_EQ(companion->GetTypedComponent<tolv::ent::FollowControllableInst>()->GetFollowedEntity(), leader);
    auto& navigatable = *leader->GetTypedComponent<tolv::ent::NavigatableInst>();

    // The places, one of each group closer than 250 units.
    std::vector<Vec3> places;
    for (vix::ent::Entity* entity : played.Scene()->GetActiveEntities()) {
      Vec3 ground;
      if (!OnGround(navigatable, entity->GetPosition(), ground))
        continue;
      bool near = false;
      for (const Vec3& place : places)
        near = near || (Flat(place, ground) < 250.0f && std::fabs(place.y - ground.y) < 1.0f);
      if (!near)
        places.push_back(ground);
    }
    std::vector<Vec3> starts;
    for (float x = -1500.0f; x <= 1500.0f; x += kGrid)
      for (float z = -1500.0f; z <= 1500.0f; z += kGrid) {
        Vec3 ground(x, 1000.0f, z);
        if (navigatable.PlaceOnMesh(ground) >= 0)
          starts.push_back(ground);
      }
    ASSERT_GE(places.size(), 5u);
    // Starts for two rounds of the three companions at least (2_1's court
    // gives eight: its north-east corner lies in its exit's margin).
    ASSERT_GE(starts.size(), 2 * companions.size());

    int runs = 0;
    for (const Vec3& place : places)
      for (size_t first = 0; first < starts.size(); first += companions.size()) {
        datacheck::Stand(leader, place + Vec3(0.0f, 10.0f, 0.0f), 0.0f);
        for (size_t i = 0; i < companions.size(); ++i)
          datacheck::Stand(companions[i], starts[(first + i) % starts.size()] + Vec3(0.0f, 10.0f, 0.0f), 0.0f);
        played.Frames(kFramesToRejoin);
        for (size_t i = 0; i < companions.size(); ++i) {
          ++runs;
          const Vec3 from = starts[(first + i) % starts.size()];
          const Vec3 at = companions[i]->GetPosition();
          EXPECT_LE(Flat(at, leader->GetPosition()), kRejoined)
              << companions[i]->GetName().c_str() << " from " << from.x << " " << from.y << " " << from.z
              << " stays at " << at.x << " " << at.y << " " << at.z << ", away from its leader at " << place.x << " "
              << place.y << " " << place.z;
        }
      }
    EXPECT_GT(runs, 0);
    EXPECT_FALSE(datacheck::Complains(played.PrintedSoFar())) << played.PrintedSoFar();
  }
}

} // namespace
