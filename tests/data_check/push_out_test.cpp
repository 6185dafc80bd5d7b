// The player characters' bodies push out: companions that come to rest near
// one another stand side by side rather than inside one another, and a
// character that walks into an enemy's body is held off it instead of
// walking through.
#include "held_keys.h"
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/events/control_events.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace push_out {

using datacheck::Flat;
using datacheck::PlayedLevel;
using Vec3 = vix::TVector3<float>;

float BodyRadius(vix::ent::Entity* entity) {
  auto* collision = entity->GetTypedComponent<tolv::ent::DynamicCollisionInst>();
  return collision != nullptr ? collision->GetRadius(vix::AddPooledString("body")) : 0.0f;
}

// The level started, its opening cinematic played out, nobody hurt.
void Start(PlayedLevel& played, tolv::WorldControllerInst*& world) {
  world = played.WorldAfterTheOpening();
  ASSERT_NE(world, nullptr);
  for (vix::ent::Entity* player : world->GetPlayers()) {
    ASSERT_GT(BodyRadius(player), 0.0f) << player->GetName().c_str() << " has no body";
    if (auto* health = player->GetTypedComponent<tolv::ent::HealthControllableInst>())
      health->SetTakeDamage(false);
  }
}

class RestingCompanions : public testing::TestWithParam<const char*> {};

TEST_P(RestingCompanions, StandSideBySide) {
  PlayedLevel played(GetParam());
  tolv::WorldControllerInst* world = nullptr;
  Start(played, world);
  if (HasFatalFailure())
    return;
  // Long enough for the companions to gather round the lead and come to rest.
  played.Frames(240);
  const auto& players = world->GetPlayers();
  for (size_t i = 0; i < players.size(); ++i)
    for (size_t j = i + 1; j < players.size(); ++j) {
      const float apart = Flat(players[i]->GetPosition(), players[j]->GetPosition());
      const float bodies = BodyRadius(players[i]) + BodyRadius(players[j]);
      // A little overlap is the push's own balance against a follower's step.
      EXPECT_GT(apart, bodies - 5.0f) << players[i]->GetName().c_str() << " and " << players[j]->GetName().c_str()
                                      << " stand " << apart << " apart, their bodies " << bodies << " round";
    }
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, RestingCompanions,
                         testing::Values("levels/1/0/1_0", "levels/1/1/1_1", "levels/2/1/2_1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(name.rfind('/') + 1);
                         });

TEST(PushOut, TheLeadIsHeldOffAnEnemysBody) {
  PlayedLevel played("levels/1/1/1_1");
  tolv::WorldControllerInst* world = nullptr;
  Start(played, world);
  if (HasFatalFailure())
    return;
  vix::ent::Entity* grunt = played.Find("grunt");
  ASSERT_NE(grunt, nullptr);
  // The grunt stands still and senses nobody: it is only a body in the way.
  auto* collision = grunt->GetTypedComponent<tolv::ent::DynamicCollisionInst>();
  ASSERT_NE(collision, nullptr);
  collision->Disable(vix::AddPooledString("sense"));
  tolv::ent::event::GroundControlEvent still(false);
  grunt->GetTypedComponent<tolv::ent::GroundControllableInst>()->Notify(&still);

  vix::ent::Entity* lead = datacheck::Leader(*world);
  ASSERT_NE(lead, nullptr);
  auto keys = std::make_unique<datacheck::HeldKeys>(lead);

  // The lead goes straight at the grunt on the stick, turned each frame as
  // the camera turns it, for six seconds.
  const auto* camera = played.Find("world")->GetTypedComponent<tolv::ent::CameraComponentInst>();
  ASSERT_NE(camera, nullptr);
  const Vec3 from = lead->GetPosition();
  const Vec3 target = grunt->GetPosition();
  const float course = Flat(from, target);
  const float bodies = BodyRadius(lead) + BodyRadius(grunt);
  ASSERT_GT(course, bodies + 100.0f) << "the lead starts at the grunt";
  float nearest = std::numeric_limits<float>::infinity();
  float along = 0.0f;
  for (int frame = 0; frame < 180; ++frame) {
    const Vec3 here = lead->GetPosition();
    const Vec3 there = grunt->GetPosition();
    const float apart = Flat(here, there);
    nearest = std::min(nearest, apart);
    along = std::max(along, ((here.x - from.x) * (target.x - from.x) + (here.z - from.z) * (target.z - from.z)) / course);
    keys->StickToward(*camera, (there.x - here.x) / std::max(apart, 1.0f), (there.z - here.z) / std::max(apart, 1.0f));
    keys->BeginCycle();
    played.Frames(1);
  }
  keys->StickLetGo();
  keys.reset();
  // Pressing on at full speed, the lead sinks into the body until the push
  // (ten times the overlap, a second) balances its step; without the push it
  // walks through the grunt's middle and on past it.
  const float sinks = tolv::ent::InputControllableInst::kMotiveSpeed / 10.0f;
  EXPECT_GT(nearest, bodies - sinks - 10.0f) << "the lead walked into the grunt's body: " << nearest
                                             << " from its middle, the bodies " << bodies << " round";
  EXPECT_LT(along, course) << "the lead walked on past the grunt";
}

} // namespace push_out
