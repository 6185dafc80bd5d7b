// The game camera over the world controller's players: a player that
// follows another character, dies or is being warped leaves the centroid;
// other followed entities always count.
#include "cammove_fixtures.h"
#include "component_harness.h"
#include "follow_fixtures.h"

#include "common/archetypes/WorldController.h"
#include "pkg/ent/entity.h"

#include <gtest/gtest.h>

namespace {

using cammovetest::MakeSector;
using cammovetest::Vec3;
using followtest::FollowScene;

constexpr const char* kGrix = "/player/grix";
constexpr const char* kTobble = "/player/tobble";
constexpr const char* kQuorr = "/player/quorr";
constexpr const char* kKesh = "/player/kesh";

// The follow level with a camera component and a game camera over one
// sector covering the field on "world".
class CameraFollowScene : public FollowScene {
public:
  CameraFollowScene() {
    auto* world = dynamic_cast<vix::ent::Archetype*>(Data().FindSceneObject(comptest::P("world_kind")));
    if (world == nullptr) {
      ADD_FAILURE() << "no world_kind";
      return;
    }
    auto* game = new tolv::ent::CameraMovableData();
    game->AddSector(MakeSector(Vec3(-1e5f, -1e5f, -1e5f), Vec3(1e5f, 1e5f, 1e5f)));
    world->GetComponentDataTable().AddComponent(game);
    if (world->GetComponentDataTable().GetTypedData<tolv::ent::CameraComponentData>() == nullptr)
      world->GetComponentDataTable().AddComponent(new tolv::ent::CameraComponentData());
  }
  tolv::ent::CameraMovableInst& Game() const {
    return *Find("world")->GetTypedComponent<tolv::ent::CameraMovableInst>();
  }
  tolv::ent::CameraComponentInst& Camera() const {
    return *Find("world")->GetTypedComponent<tolv::ent::CameraComponentInst>();
  }
  void Follow(const std::vector<const char*>& names) const {
    tolv::ent::CameraMovableInst& game = Game();
    game.mTargets.clear();
    for (const char* name : names)
      game.SetTarget(Find(name));
  }
  void CameraFrame(float dt) {
    Scene().mfDeltaTime = dt;
    Game().Update(&Scene());
  }
};

TEST(GameCameraPlayers, InactivePlayersLeaveTheCentroid) {
  CameraFollowScene level;
  level.Start();
  for (const char* name : {kGrix, kTobble, kQuorr, kKesh})
    level.FollowScene::Follow(name)->SetFollowedEntity(nullptr);
  level.FollowScene::Follow(kTobble)->SetFollowedEntity(level.Find(kGrix));
  level.SetHealth(kKesh, 0.0f);
  ASSERT_TRUE(tolv::IsActivePlayer(level.Find(kGrix)));
  ASSERT_FALSE(tolv::IsActivePlayer(level.Find(kTobble)));
  ASSERT_FALSE(tolv::IsActivePlayer(level.Find(kKesh)));

  // Grix, Quorr and the actor count; the actor is no player and always does.
  level.Follow({kGrix, kTobble, kQuorr, kKesh, "enemy1"});
  level.CameraFrame(0.0f);
  const Vec3 centroid =
      (level.Find(kGrix)->GetPosition() + level.Find(kQuorr)->GetPosition() + level.Find("enemy1")->GetPosition()) /
      3.0f;
  EXPECT_EQ(level.Game().mLookAtSpring.mGoal, centroid);
  EXPECT_EQ(level.Camera().GetLookat(), centroid);

  // Only inactive players: the camera stops where it is.
  level.Follow({kTobble, kKesh});
  level.Camera().SetEye(Vec3(1, 2, 3));
  level.CameraFrame(0.1f);
  EXPECT_EQ(level.Camera().GetEye(), Vec3(1, 2, 3));
  EXPECT_EQ(level.Game().mLookAtSpring.mGoal, centroid);

  // Tobble leads again and counts.
  level.FollowScene::Follow(kTobble)->SetFollowedEntity(nullptr);
  level.CameraFrame(0.0f);
  EXPECT_EQ(level.Game().mLookAtSpring.mGoal, level.Find(kTobble)->GetPosition());
}

} // namespace
