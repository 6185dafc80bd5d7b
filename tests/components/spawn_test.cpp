// The spawner: spawn descriptions read from a scene file, requests replayed
// against the engine's random sequence, pools handing out recycled and free
// entities, the events that spawn, and the data's archetype slots.
#include "common/components/control/SimpleMovable.h"
#include "common/components/control/Spawner.h"
#include "common/events/collision_events.h"
#include "common/events/spawn_events.h"
#include "common/events/surface_events.h"
#include "component_harness.h"
#include "pkg/ent/scene.h"
#include "testing/test_data_dir.h"
#include "vix/kernel/random.h"
#include "vix/object/LoadObject.h"
#include "vix/reflect/Description.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using comptest::P;
using tolv::ent::SpawnerComponentData;
using tolv::ent::SpawnerComponentInst;
using tolv::ent::SpawnInfo;
using Vec3 = vix::TVector3<float>;

// The engine's sequence from a seed, drawn one number at a time.
class Replay {
public:
  explicit Replay(uint32_t seed) {
    vix::SRand(seed);
    for (int i = 0; i < 256; ++i)
      mDraws.push_back(vix::Rand());
    vix::SRand(seed);
  }
  int Next() {
    const int value = mDraws.front();
    mDraws.pop_front();
    return value;
  }
  // The generator has made exactly the draws taken from the replay.
  void ExpectInStep() {
    EXPECT_EQ(vix::Rand(), Next()) << "the generator drew a different number of values";
  }

private:
  std::deque<int> mDraws;
};

// The crate's matrix: turned 90 degrees (its z axis along world x), scaled
// by 2, at (100, 0, 50).
Vec3 CratePoint(const Vec3& offset) {
  return Vec3(100.0f + 2.0f * offset.z, 2.0f * offset.y, 50.0f - 2.0f * offset.x);
}
Vec3 CrateTurn(const Vec3& v) { return Vec3(2.0f * v.z, 2.0f * v.y, -2.0f * v.x); }

class SpawnScene : public ::testing::Test {
protected:
  void SetUp() override {
    comptest::InitializeOnce();
    const std::string path = std::string(vixtest::TestDataDir()) + "/components/spawn_scene.qsx";
    vix::Object* object = vix::LoadObject(path.c_str());
    mData.reset(dynamic_cast<vix::ent::SceneData*>(object));
    ASSERT_NE(mData, nullptr) << path;
    mScene = std::make_unique<vix::ent::SceneInst>(mData.get());
    comptest::CaptureOutput([&] { mScene->SetMode(2); });
  }
  void TearDown() override { mScene.reset(); }

  vix::ent::Archetype* Kind(const char* name) {
    return dynamic_cast<vix::ent::Archetype*>(mData->FindSceneObject(P(name)));
  }
  SpawnerComponentInst* Spawner(const char* entity = "crate") {
    return mScene->FindTypedEntityComponent<SpawnerComponentInst>(entity);
  }
  // The pool's entities in hand-out order (the next one first).
  std::vector<vix::ent::Entity*> Pool(const char* archetype) {
    const auto& pools = mScene->GetSpawnerPools();
    auto it = pools.find(Kind(archetype));
    if (it == pools.end())
      return {};
    return {it->second.mEntities.begin(), it->second.mEntities.end()};
  }
  int Spawned(const char* name, const char* archetype = nullptr) {
    int total = 0;
    for (const auto& entry : Spawner()->GetSpawnTable())
      if (entry.first == P(name) &&
          (archetype == nullptr || entry.second.mpInfo->GetArchetype() == Kind(archetype)))
        total += entry.second.miSpawned;
    return total;
  }
  static Vec3 Position(vix::ent::Entity* entity) {
    return entity->GetDagNode().GetTransformNode().GetTransform()->GetMatrix().GetTranslation();
  }
  static tolv::ent::SimpleMovableInst* Movable(vix::ent::Entity* entity) {
    return entity->GetTypedComponent<tolv::ent::SimpleMovableInst>();
  }

  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
};

void ExpectVec(const Vec3& got, const Vec3& want, const std::string& what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

TEST_F(SpawnScene, BuildingTheSpawnerCreatesThePoolsOfItsArchetypes) {
  ASSERT_NE(Spawner(), nullptr);
  EXPECT_EQ(Pool("coin").size(), 2u);
  EXPECT_EQ(Pool("rock").size(), 5u);
  EXPECT_EQ(Pool("/player/rocket").size(), 1u);
  // No pool for an archetype of pool size 0; a null description is left out
  // of the spawn table, one without archetype is kept.
  EXPECT_TRUE(Pool("dud").empty());
  // Nineteen descriptions in the file.
  EXPECT_EQ(Spawner()->GetSpawnTable().size(), 19u);
}

// Two descriptions under one name, each replayed draw by draw: the count,
// then per entity three offset draws and, for an entity with a movable,
// impulse draws on the axes whose ends differ.
TEST_F(SpawnScene, BurstReplaysTheDrawsInOrder) {
  for (uint32_t seed : {1u, 7u, 12345u}) {
    SCOPED_TRACE(seed);
    Replay replay(seed);
    const int coinsBefore = Spawned("burst", "coin");
    Spawner()->Spawn(P("burst"));

    const int coins = 2 + replay.Next() % 3;
    std::vector<Vec3> points;
    std::vector<Vec3> impulses;
    for (int i = 0; i < coins; ++i) {
      Vec3 offset;
      offset.x = float(-50 + replay.Next() % 101);
      offset.y = float(replay.Next() % 1);
      offset.z = float(replay.Next() % 4);
      EXPECT_GE(offset.x, -50.0f);
      EXPECT_LE(offset.x, 50.0f);
      points.push_back(CratePoint(offset));
      const float x = float(replay.Next() % 1);
      const float y = float(10 + replay.Next() % 10);
      const float z = float(replay.Next() % 5);
      impulses.push_back(CrateTurn(Vec3(x, y, z)));
    }
    const int rocks = 1 + replay.Next() % 1;
    Vec3 rockOffset;
    rockOffset.x = float(replay.Next() % 1);
    rockOffset.y = float(replay.Next() % 3);
    rockOffset.z = float(replay.Next() % 1);
    replay.ExpectInStep();

    EXPECT_EQ(Spawned("burst", "coin") - coinsBefore, coins);
    // The pool of two hands out in turn: the last two coins handed out are
    // the pool's last two entities, placed where the last draws said.
    const auto pool = Pool("coin");
    for (int k = 0; k < 2; ++k) {
      vix::ent::Entity* coin = pool[size_t(k)];
      const size_t which = size_t(coins - 2 + k);
      ExpectVec(Position(coin), points[which], "coin position");
      ExpectVec(Movable(coin)->GetPosition(), points[which], "coin warped");
      ExpectVec(Movable(coin)->GetVelocity(), impulses[which], "coin impulse");
      EXPECT_TRUE(Movable(coin)->IsApplyGravity());
    }
    EXPECT_EQ(rocks, 1);
    ExpectVec(Position(Pool("rock").back()), CratePoint(rockOffset), "rock position");
  }
}

struct Request {
  const char* name;
  int times;         // requests made
  int draws;         // draws they make in all
  int spawned;       // the entries' spawned count afterwards
  const char* output; // printed text
};

TEST_F(SpawnScene, RequestsDrawAndCountAsTheirDescriptionsSay) {
  const Request requests[] = {
      {"missing", 1, 0, 0, ""},
      {"noarchetype", 1, 0, 0, ""},
      // One count draw, then nothing to spawn.
      {"none", 1, 1, 0, ""},
      // The count draw is made; the pool of size 0 hands out nothing.
      {"dud", 1, 1, 0, "Cannot spawn!!! poolsize==0\n"},
      // Fixed ends: one count draw and three offset draws; no impulse draw.
      {"fixed", 1, 4, 1, ""},
      // Five wanted, three allowed in all; later requests draw nothing.
      {"limited", 1, 1 + 3 * 3, 3, ""},
      {"limited", 3, 1 + 3 * 3, 3, ""},
      // Maxima below minima give the minima with the same draws: three
      // coins, each with three offset draws and one impulse draw (x).
      {"backwards", 1, 1 + 3 * 4, 3, ""},
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(std::string(request.name) + " x" + std::to_string(request.times));
    SetUp();
    Replay replay(99);
    const std::string output = comptest::CaptureOutput([&] {
      for (int i = 0; i < request.times; ++i)
        Spawner()->Spawn(P(request.name));
    });
    for (int i = 0; i < request.draws; ++i)
      replay.Next();
    replay.ExpectInStep();
    EXPECT_EQ(Spawned(request.name), request.spawned);
    EXPECT_EQ(output, request.output);
  }
}

TEST_F(SpawnScene, FixedEndsPlaceAndPushExactly) {
  Spawner()->Spawn(P("fixed"));
  vix::ent::Entity* coin = Pool("coin").back();
  // 100 along the crate's z axis, scaled and turned with it.
  ExpectVec(Position(coin), Vec3(300.0f, 0.0f, 50.0f), "placed");
  // (3.9, -2.5, 0) truncated to (3, -2, 0), then turned.
  ExpectVec(Movable(coin)->GetVelocity(), CrateTurn(Vec3(3.0f, -2.0f, 0.0f)), "pushed");
  // The spawned entity takes the spawner's orientation.
  const auto m = coin->GetDagNode().GetTransformNode().GetTransform()->GetMatrix();
  EXPECT_FLOAT_EQ(m.GetElemYX(2, 0), 2.0f);
  EXPECT_FLOAT_EQ(m.GetElemYX(0, 2), -2.0f);
  // Started and queued for activation: active after the queue runs.
  EXPECT_TRUE(Movable(coin)->IsStarted());
  EXPECT_FALSE(mScene->IsEntityActive(coin));
  mScene->ProcessActivationQueue();
  EXPECT_TRUE(mScene->IsEntityActive(coin));
}

TEST_F(SpawnScene, BackwardsRangesUseTheirMinima) {
  Spawner()->Spawn(P("backwards"));
  for (vix::ent::Entity* coin : Pool("coin")) {
    ExpectVec(Position(coin), CratePoint(Vec3(5.0f, 0.0f, 0.0f)), "placed at the minimum");
    ExpectVec(Movable(coin)->GetVelocity(), CrateTurn(Vec3(4.0f, 0.0f, 0.0f)), "pushed by the minimum");
  }
}

TEST_F(SpawnScene, RecyclingHandsOutTheOldestEntityAgain) {
  Spawner()->Spawn(P("fixed"));
  vix::ent::Entity* first = Pool("coin").back();
  Spawner()->Spawn(P("fixed"));
  mScene->ProcessActivationQueue();
  vix::ent::Entity* second = Pool("coin").back();
  EXPECT_NE(first, second);
  Movable(first)->SetPosition(Vec3(1.0f, 2.0f, 3.0f));
  Spawner()->Spawn(P("fixed"));
  EXPECT_EQ(Pool("coin").back(), first);
  ExpectVec(Movable(first)->GetPosition(), Vec3(300.0f, 0.0f, 50.0f), "restarted at the new place");
  EXPECT_EQ(Spawned("fixed"), 3);
}

TEST_F(SpawnScene, WithoutRecyclingAPoolInPlayHandsOutNothing) {
  Spawner()->Spawn(P("fixed"));
  Spawner()->Spawn(P("fixed"));
  mScene->ProcessActivationQueue();
  Replay replay(5);
  const std::string output = comptest::CaptureOutput([&] { Spawner()->Spawn(P("free")); });
  replay.Next(); // the count draw only
  replay.ExpectInStep();
  EXPECT_EQ(output, "");
  EXPECT_EQ(Spawned("free"), 0);
}

TEST_F(SpawnScene, EventsSpawnTheirGroups) {
  EXPECT_TRUE(Spawner()->Notify(std::make_unique<tolv::ent::event::SpawnEvent>("floor").get()));
  EXPECT_EQ(Spawned("floor"), 1);
  tolv::ent::event::FloorCollisionEvent floor;
  EXPECT_TRUE(Spawner()->Notify(&floor));
  EXPECT_EQ(Spawned("floor"), 2);

  struct Touch {
    const char* source;
    const char* key;
    std::vector<const char*> groups;
  };
  const Touch touches[] = {
      {"/player/grix", "body", {"player_collide", "player_collide.grix", "player_collide.not_rocket"}},
      {"/player/kesh", "attack2", {"attack", "attack.kesh", "attack.not_rocket"}},
      {"/player/kesh", "foot", {}},
      // Not a player: no spawn, still handled.
      {"crate", "body", {}},
  };
  const char* const allGroups[] = {"player_collide", "player_collide.grix", "player_collide.not_rocket",
                                   "player_collide.rocket", "attack", "attack.kesh", "attack.not_rocket"};
  for (const Touch& touch : touches) {
    SCOPED_TRACE(touch.key);
    SetUp();
    tolv::ent::event::CollisionEvent collision(mScene->FindEntity(P(touch.source)), touch.key, "body");
    EXPECT_TRUE(Spawner()->Notify(&collision));
    for (const char* group : allGroups) {
      const bool expected = std::find_if(touch.groups.begin(), touch.groups.end(), [&](const char* g) {
                              return std::string(g) == group;
                            }) != touch.groups.end();
      EXPECT_EQ(Spawned(group), expected ? 1 : 0) << group;
    }
  }
  // A player's own spawner does not react to another player.
  SetUp();
  tolv::ent::event::CollisionEvent collision(mScene->FindEntity(P("/player/kesh")), "body", "body");
  auto* own = Spawner("/player/grix");
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->Notify(&collision));
  EXPECT_EQ(own->GetSpawnTable().begin()->second.miSpawned, 0);
  tolv::ent::event::FallCollisionEvent fall;
  EXPECT_FALSE(own->Notify(&fall));
}

using SpawnSceneDeathTest = SpawnScene;

TEST_F(SpawnSceneDeathTest, ConstrainingWithoutANavigatableStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* group : {"rocket", "guided"}) {
    EXPECT_DEATH(Spawner()->Spawn(P(group)),
                 "Assert At: \\[File src/common/components/SpawnerComponent\\] \\[Line 355\\] \\[Reason: Can't "
                 "constrain entities to navmesh if spawner entity doesn't have a navigatable! crate\\]")
        << group;
  }
}

///////////////////////////////////////////////////////////////////////////////

TEST(SpawnData, DescriptionsHaveTheirDefaultsAndAnnotations) {
  comptest::InitializeOnce();
  SpawnInfo info;
  EXPECT_EQ(info.GetArchetype(), nullptr);
  EXPECT_EQ(info.miMinCount, 1);
  EXPECT_EQ(info.miMaxCount, 1);
  EXPECT_EQ(info.miTotalCount, 0);
  EXPECT_FALSE(info.mbRunFadeScript);
  EXPECT_TRUE(info.mbTurnOnGravity);
  EXPECT_TRUE(info.mbRecycleEntities);
  EXPECT_FALSE(info.mbConstrainEntitiesToNavMesh);
  const auto& d = SpawnInfo::GetClassStatic()->Description();
  struct Note {
    const char* property;
    const char* key;
    const char* value;
  };
  const Note notes[] = {
      {"Archetype", "editor.choicelist", "archetype"}, {"Archetype", "editor.factorylistbase", "Ent3dArchetype"},
      {"MinCount", "editor.range.min", "0"},           {"MinCount", "editor.range.max", "100"},
      {"MaxCount", "editor.range.min", "1"},           {"MaxCount", "editor.range.max", "100"},
      {"TotalCount", "editor.range.min", "0"},         {"TotalCount", "editor.range.max", "1000"},
  };
  for (const Note& note : notes)
    EXPECT_STREQ(d.GetPropertyAnnotation(note.property, note.key).c_str(), note.value)
        << note.property << " " << note.key;
  for (const char* name : {"MinOffset", "MaxOffset", "MinImpulse", "MaxImpulse", "RunFadeScript", "TurnOnGravity",
                           "RecycleEntities", "ConstrainEntitiesToNavMesh"})
    EXPECT_NE(d.FindProperty(name), nullptr) << name;
  EXPECT_STREQ(SpawnerComponentData::GetClassStatic()
                   ->Description()
                   .GetPropertyAnnotation("SpawnerMap", "editor.factorylistbase")
                   .c_str(),
               "SpawnInfo");
  SpawnerComponentData data;
  EXPECT_TRUE(data.GetFamily().IsSet());
  EXPECT_STREQ(data.GetFamily().c_str(), "");
}

// Another kind of object in the "Archetype" place: see the damaged tables
// below.
TEST(SpawnData, TheArchetypeSetterKeepsArchetypes) {
  comptest::InitializeOnce();
  SpawnInfo info;
  std::unique_ptr<vix::ent::Archetype> archetype(
      static_cast<vix::ent::Archetype*>(vix::rtti::Class::FindClass(P("ModelArchetype"))->CreateObject()));
  info.SetArchetypeAccessor(archetype.get());
  EXPECT_EQ(info.GetArchetype(), archetype.get());
}

TEST(SpawnData, ArchetypeSlotsScanTheTable) {
  comptest::InitializeOnce();
  std::unique_ptr<vix::ent::Archetype> a(
      static_cast<vix::ent::Archetype*>(vix::rtti::Class::FindClass(P("ModelArchetype"))->CreateObject()));
  std::unique_ptr<vix::ent::Archetype> b(
      static_cast<vix::ent::Archetype*>(vix::rtti::Class::FindClass(P("ModelArchetype"))->CreateObject()));
  auto make = [](vix::ent::Archetype* archetype) {
    auto* info = new SpawnInfo;
    info->SetArchetype(archetype);
    return info;
  };
  auto data = std::make_unique<SpawnerComponentData>();
  data->AddSpawnInfo(P("one"), make(a.get()));
  data->AddSpawnInfo(P("one"), make(b.get()));
  data->AddSpawnInfo(P("hole"), nullptr);
  data->AddSpawnInfo(P("two"), make(a.get()));
  // An instance built now keeps its table, and the descriptions it uses.
  comptest::EntityHarness harness("spawner");
  auto* inst = harness.Add<SpawnerComponentInst>(*data);
  EXPECT_EQ(inst->GetSpawnTable().size(), 3u);

  std::string output = comptest::CaptureOutput([&] { EXPECT_TRUE(data->SlotArchetypeReferenced(b.get())); });
  EXPECT_EQ(output, "uhoh, spawninfo<hole> has a null SpawnInfo\n");
  output = comptest::CaptureOutput([&] { data->SlotArchetypeDeleted(a.get()); });
  EXPECT_NE(output.find("uhoh, spawninfo<hole> has a null SpawnInfo\n"), std::string::npos);
  ASSERT_EQ(data->GetSpawnerMap().size(), 2u);
  EXPECT_EQ(data->GetSpawnerMap()[0].first, P("hole"));
  EXPECT_EQ(data->GetSpawnerMap()[1].second->GetArchetype(), b.get());
  comptest::CaptureOutput([&] { EXPECT_FALSE(data->SlotArchetypeReferenced(a.get())); });
  EXPECT_EQ(inst->GetSpawnTable().size(), 3u);
  EXPECT_EQ(inst->GetSpawnTable()[0].second.mpInfo->GetArchetype(), a.get());
  // The removed descriptions go with the data (the leak check of the
  // sanitizer build would report them otherwise).
  data.reset();
}

} // namespace

namespace {

// Damaged spawn tables lose only the damaged values; nothing stops or leaks.
TEST(SpawnData, DamagedTablesLoseOnlyTheirDamagedValues) {
  comptest::InitializeOnce();
  const std::string file = comptest::WriteDataFile(
      "damaged_spawner.qsx",
      "<object type='SpawnerComponentData' id='0'><property name='SpawnerMap'>"
      "<item key='a'><reference category='ObjectClass'><object type='SpawnInfo' id='1'>"
      "<property name='MinCount'>x</property><property name='MaxCount'>4</property></object></reference></item>"
      "<item key='b'><reference category='ObjectClass'><object type='HealthControllableData' id='2'>"
      "</object></reference></item>"
      "<item key='c'><reference category='ObjectClass'><object type='SpawnInfo' id='3'>"
      "<property name='Archetype'><reference category='ObjectClass'><object type='SpawnInfo' id='4'>"
      "</object></reference></property></object></reference></item>"
      "</property></object>");
  std::unique_ptr<vix::Object> object;
  comptest::CaptureOutput([&] { object.reset(vix::LoadObject(file.c_str())); });
  auto* data = dynamic_cast<SpawnerComponentData*>(object.get());
  ASSERT_NE(data, nullptr);
  std::string keys;
  for (const auto& entry : data->GetSpawnerMap())
    keys += entry.first.c_str();
  EXPECT_EQ(keys, "ac");
  EXPECT_EQ(data->GetSpawnerMap()[0].second->miMaxCount, 4);
  for (const auto& entry : data->GetSpawnerMap()) {
    ASSERT_NE(entry.second, nullptr);
    EXPECT_EQ(entry.second->GetArchetype(), nullptr) << entry.first.c_str();
  }
}

} // namespace
