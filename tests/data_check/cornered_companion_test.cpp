// A companion backed into a corner of 1_1's yard by its leader, who stands
// inside the distance the companion keeps from it: it cannot back off any
// farther, so it comes to rest there, showing the idle, instead of walking
// or running on the spot against the walls.
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/SimpleMovable.h"

#include <string>
#include <vector>

namespace {

using datacheck::Flat;
using datacheck::PlayedLevel;
using Vec3 = vix::TVector3<float>;

constexpr int kFramesToBackIn = 60; // two seconds
constexpr int kWatchedFrames = 60;

// Stands the character there, drawn there too: the follow steering measures
// from the leader's drawn body, which the frame would only move at its end.
void Place(vix::ent::Entity* entity, const Vec3& place) {
  datacheck::Stand(entity, place, 0.0f);
  entity->GetDagNode().GetTransformNode().GetTransform()->SetPosition(
      entity->GetTypedComponent<tolv::ent::SimpleMovableInst>()->GetPosition());
}

Vec3 At(vix::ent::Entity* entity) { return entity->GetTypedComponent<tolv::ent::SimpleMovableInst>()->GetPosition(); }

TEST(CorneredCompanion, ComesToRestInTheCornerInsteadOfWalkingOnTheSpot) {
  struct Corner {
    const char* what;
    Vec3 corner;  // where a walker's middle meets both sides (45 units off a wall's foot)
    Vec3 inward;  // into the yard, along both axes
  };
  const Corner corners[] = {
      {"south-west: the yard's two outer edges", Vec3(-800, 0, -800), Vec3(1, 0, 1)},
      {"north-east: the ledge's wall and the yard's north edge", Vec3(355, 0, 800), Vec3(-1, 0, -1)},
  };
  for (const Corner& c : corners) {
    SCOPED_TRACE(c.what);
    PlayedLevel played("levels/1/1/1_1");
    tolv::WorldControllerInst* world = played.WorldAfterTheOpening();
    ASSERT_NE(world, nullptr);
    datacheck::Printed([&] { world->KillAllEnemies(); });
    vix::ent::Entity* leader = nullptr;
    std::vector<vix::ent::Entity*> companions;
    for (vix::ent::Entity* player : world->GetPlayers()) {
      if (auto* health = player->GetTypedComponent<tolv::ent::HealthControllableInst>())
        health->SetTakeDamage(false);
      const auto* follow = player->GetTypedComponent<tolv::ent::FollowControllableInst>();
      ASSERT_NE(follow, nullptr);
      if (follow->GetFollowedEntity() == nullptr)
        leader = player;
      else
        companions.push_back(player);
    }
    ASSERT_NE(leader, nullptr);
    ASSERT_FALSE(companions.empty());
    vix::ent::Entity* cornered = companions.front();
    // The leader 113 units out from the corner, the companion 14: well inside
    // the 300 the companion keeps, so it backs off straight into the corner.
    // The other companions stand in their band on the yard's side of the
    // leader, farther than 300 units from the cornered one, whose steering
    // they would otherwise bend.
    const Vec3 lead = c.corner + c.inward * 80.0f + Vec3(0, 10, 0);
    Place(leader, lead);
    Place(cornered, c.corner + c.inward * 10.0f + Vec3(0, 10, 0));
    for (size_t i = 1; i < companions.size(); ++i)
      Place(companions[i], lead + (i == 1 ? Vec3(c.inward.x, 0, 0) : Vec3(0, 0, c.inward.z)) * 350.0f);
    played.Frames(kFramesToBackIn);

    const Vec3 rest = At(cornered);
    ASSERT_LT(Flat(rest, c.corner), 5.0f) << "backed into the corner, at " << rest.x << " " << rest.z;
    ASSERT_LT(Flat(At(leader), rest), 300.0f) << "its leader still crowds it";
    const auto* ground = cornered->GetTypedComponent<tolv::ent::GroundControllableInst>();
    ASSERT_NE(ground, nullptr);
    int walkingOnTheSpot = 0;
    for (int frame = 0; frame < kWatchedFrames; ++frame) {
      played.Frames(1);
      if (Flat(At(cornered), rest) < 1.0f && !ground->IsIdle())
        ++walkingOnTheSpot;
    }
    EXPECT_EQ(walkingOnTheSpot, 0) << "frames of " << kWatchedFrames << " showing " << cornered->GetName().c_str()
                                   << " walking or running in the corner";
    EXPECT_LT(Flat(At(cornered), rest), 1.0f);
    EXPECT_FALSE(datacheck::Complains(played.PrintedSoFar())) << played.PrintedSoFar();
  }
}

} // namespace
