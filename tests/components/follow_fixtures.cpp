/*
 * Builds a small level from a data file and steps it by hand, so that tests can watch followers
 * frame by frame. The constructor loads the descriptions and puts the mesh and the state machine
 * into them. Changes to those descriptions belong before Start, which brings the entities to life
 * from them, while the followed entity is set after it. Each Frame then updates the components
 * family by family and notes which attack triggers were set, and Attacked answers from those notes
 * until the next frame replaces them.
 */
#include "follow_fixtures.h"

#include "common/components/collide/DynamicCollision.h"
#include "common/archetypes/WorldController.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/HealthControllable.h"
#include "component_harness.h"
#include "motion_fixtures.h"
#include "vix/asset/Asset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace followtest {

namespace {

using comptest::P;

const char* const kPlayers[] = {"/player/grix", "/player/tobble", "/player/quorr", "/player/kesh"};

vix::chsm::ComponentAsset* FollowMachine() {
  static vix::chsm::ComponentAsset* sAsset = [] {
    std::ifstream input(std::string(vixtest::TestDataDir()) + "/components/follow_machine.qsx", std::ios::binary);
    std::stringstream bytes;
    bytes << input.rdbuf();
    comptest::WriteDataFile("chsms/grix.qsx", bytes.str());
    vix::chsm::ComponentAsset* asset = nullptr;
    comptest::CaptureOutput([&] { asset = vix::asset::LoadAsset<vix::chsm::ComponentAsset>("data://chsms/grix"); });
    EXPECT_NE(asset, nullptr);
    return asset;
  }();
  return sAsset;
}

} // namespace

void PlayerArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const {
  if (auto* chsm = entity->GetTypedComponent<tolv::ent::ChsmControllableInst>())
    chsm->BindMachine();
}

// Reset also forgets the followed entity, so a leader chosen before the scene starts would be lost
// here.
void PlayerArchetype::DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity* entity) const {
  if (auto* follow = entity->GetTypedComponent<tolv::ent::FollowControllableInst>())
    follow->Reset();
}

FollowScene::FollowScene(const std::string& mesh) {
  comptest::InitializeOnce();
  motiontest::InitializeOnce();
  mData = motiontest::LoadSceneFile(std::string(vixtest::TestDataDir()) + "/components/follow_scene.qsx");
  if (mData == nullptr)
    return;
  // Both archetypes go through the same steps, and the typed lookups decide which apply: mesh data
  // gets the generated mesh, machine data the shared asset. "actor_kind" is not in the list and
  // keeps what the file gave it.
  for (const char* name : {"world_kind", "player_kind"}) {
    auto* kind = dynamic_cast<vix::ent::Archetype*>(mData->FindSceneObject(P(name)));
    if (kind == nullptr)
      continue;
    if (auto* mesh_data = kind->GetComponentDataTable().GetTypedData<tolv::ent::NavMeshData>()) {
      mesh_data->SetMeshFile(vix::file::Path(mFiles.FromDescription("follow.nav", mesh).c_str()));
      EXPECT_TRUE(mesh_data->Load());
    }
    if (auto* chsm = kind->GetComponentDataTable().GetTypedData<tolv::ent::ChsmControllableData>())
      chsm->SetComponentAsset(FollowMachine());
  }
  // The instance is made after the assets are in place and points into mData, which therefore has
  // to outlive it.
  mScene = std::make_unique<vix::ent::SceneInst>(mData.get());
  // The players stand 2000 apart along the far edge unless a test places them.
  float x = 1000.0f;
  for (const char* name : kPlayers) {
    SetStart(name, Vec3(x, 0.0f, 9000.0f));
    x += 2000.0f;
  }
  // The enemies stand at z = 500 and the players at z = 9000. That is at least 8500 apart, far
  // beyond the default warp radius of 1000, so neither group disturbs the other unless a test
  // moves them.
  x = 1000.0f;
  for (const char* name : {"enemy1", "enemy2", "enemy3"}) {
    SetStart(name, Vec3(x, 0.0f, 500.0f));
    x += 2000.0f;
  }
}

FollowScene::~FollowScene() {
  // The entities go before the descriptions they point to.
  mScene.reset();
}

// Refers to the archetype's own data, not a copy, so a value changed here applies to every player
// built from it.
tolv::ent::FollowControllableData& FollowScene::FollowData() {
  auto* kind = dynamic_cast<vix::ent::Archetype*>(mData->FindSceneObject(P("player_kind")));
  return *kind->GetComponentDataTable().GetTypedData<tolv::ent::FollowControllableData>();
}

void FollowScene::DropVishack() {
  auto* kind = dynamic_cast<vix::ent::Archetype*>(mData->FindSceneObject(P("player_kind")));
  auto& lut = kind->GetComponentDataTable().GetComponents();
  for (auto it = lut.begin(); it != lut.end(); ++it)
    if (dynamic_cast<tolv::ent::PlayerFollowVishackComponentData*>(it->second) != nullptr) {
      // The table holds plain pointers, so the data is deleted while the iterator still reaches it
      // and the entry is erased afterwards. Returning at once matters, because the erase makes the
      // iterator unusable for the loop's next step.
      delete it->second;
      lut.erase(it);
      return;
    }
}

// Puts a reference between the entity and its archetype: the description points to the reference,
// the reference to an asset, and the asset to "actor_kind". The asset is kept in a member because
// the reference is given a bare pointer to it.
void FollowScene::PlaceByReference(const char* entity) {
  auto* actors = dynamic_cast<vix::ent::Archetype*>(mData->FindSceneObject(P("actor_kind")));
  mActorAsset = std::make_unique<vix::ent::ArchetypeAsset>();
  mActorAsset->SetArchetype(actors);
  auto* reference = new vix::ent::ReferenceArchetype();
  reference->SetName("actor_reference");
  reference->SetAsset(mActorAsset.get());
  mData->AddSceneObject(reference);
  auto* description = dynamic_cast<vix::ent::EntData*>(mData->FindSceneObject(P(entity)));
  ASSERT_NE(description, nullptr) << entity;
  description->SetArchetype(reference);
}

void FollowScene::SetStart(const char* entity, const Vec3& position, float headingDegrees) {
  motiontest::SetStartMatrix(*mData, entity, position, headingDegrees);
}

std::string FollowScene::Start() {
  // GoogleTest allows one capture of stdout at a time, so Start can't be called from inside
  // another capture.
  testing::internal::CaptureStdout();
  mScene->SetMode(2);
  if (auto* world = Find("world")->GetTypedComponent<tolv::WorldControllerInst>())
    world->Startup(mScene.get());
  return testing::internal::GetCapturedStdout();
}

std::string FollowScene::StartFollowing(const Vec3& leader, const Vec3& follower, float followerHeading) {
  SetStart(kLeader, leader);
  SetStart(kFollower, follower, followerHeading);
  const std::string printed = Start();
  // Comes after Start because the players' Reset during the start clears the followed entity.
  Follow(kFollower)->SetFollowedEntity(Find(kLeader));
  return printed;
}

// The step is stored in the scene first, since components updated through the scene take it from
// there.
void FollowScene::Frame(float dt) {
  mScene->mfDeltaTime = dt;
  mAttacked.clear();
  const vix::PoolString attack = P("/Machine/Trigger/FollowAttack");
  for (vix::ent::ComponentInst* component : mScene->GetFamilyComponents(P("control")))
    component->Update(mScene.get());
  for (vix::ent::Entity* entity : mScene->GetActiveEntities()) {
    auto* chsm = entity->GetTypedComponent<tolv::ent::ChsmControllableInst>();
    vix::chsm::Trigger* trigger = chsm != nullptr ? chsm->FindTriggerQuiet(attack) : nullptr;
    if (trigger == nullptr)
      continue;
    // Read before it is cleared. No machine ticks here to use the trigger up, so without the
    // clearing one attack would show again in every later frame.
    mAttacked[entity->GetName().c_str()] = chsm->IsTriggerActive(trigger);
    chsm->TriggerDeactivate(trigger);
  }
  // The vishack goes last so that the position it draws during a warp replaces the one the
  // navigatable has just set.
  for (const char* family : {"physics", "navigate", "vishack"})
    for (vix::ent::ComponentInst* component : mScene->GetFamilyComponents(P(family)))
      component->Update(mScene.get());
}

bool FollowScene::Attacked(const char* name) const {
  // Uses find because a lookup by index would add entries. A name without an entry, such as an
  // entity with no attack trigger, counts as not having attacked.
  auto it = mAttacked.find(name);
  return it != mAttacked.end() && it->second;
}

vix::ent::Entity* FollowScene::Find(const char* name) const { return mScene->FindEntity(P(name)); }

tolv::ent::SimpleMovableInst* FollowScene::Movable(const char* name) const {
  return Find(name)->GetTypedComponent<tolv::ent::SimpleMovableInst>();
}
tolv::ent::NavigatableInst* FollowScene::Nav(const char* name) const {
  return Find(name)->GetTypedComponent<tolv::ent::NavigatableInst>();
}
tolv::ent::FollowControllableInst* FollowScene::Follow(const char* name) const {
  return Find(name)->GetTypedComponent<tolv::ent::FollowControllableInst>();
}
// Gives null once DropVishack has taken the component out of the archetype.
tolv::ent::PlayerFollowVishackComponentInst* FollowScene::Vishack(const char* name) const {
  return Find(name)->GetTypedComponent<tolv::ent::PlayerFollowVishackComponentInst>();
}

// Sets the movable's own position and the transform that Drawn reads, so the two agree before the
// next frame runs.
void FollowScene::Place(const char* name, const Vec3& p) const {
  Movable(name)->Warp(p);
  Find(name)->GetDagNode().GetTransformNode().GetTransform()->SetPosition(p);
}

void FollowScene::SetHealth(const char* name, float health) const {
  Find(name)->GetTypedComponent<tolv::ent::HealthControllableInst>()->SetHealth(health);
}

void FollowScene::EnableBody(const char* name) const {
  Find(name)->GetTypedComponent<tolv::ent::DynamicCollisionInst>()->Enable(P("body"));
}

// Can differ from the movable's position while a warp is being smoothed: a character truly at 3000
// may still be drawn at 2950.
Vec3 FollowScene::Drawn(const char* name) const {
  Vec3 out;
  Find(name)->GetDagNode().GetTransformNode().GetTransform()->GetPosition(out);
  return out;
}

} // namespace followtest

VIX_RTTI_IMPLEMENT(followtest::PlayerArchetype, "FollowTestPlayerArchetype");
VIX_RTTI_IMPLEMENT(followtest::ActorArchetype, "FollowTestActorArchetype");
