// The world controller's script functions: their registration and a script
// calling them on the world's component, the vectors between entities, the
// aim with a spread, the rocket's turn, the enemy operations, the skull
// comment tables and their play cursors, and the flower counter.
#include "worldarch_fixtures.h"

#include "common/archetypes/ActorArchetype.h"
#include "common/archetypes/world_skullvo.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/components/control/Variables.h"
#include "common/menu/hud.h"
#include "testing/chsm_testing.h"
#include "testing/death.h"

#include "pkg/ent/entity.h"
#include "pkg/script/script.h"
#include "vix/application/app_context.h"
#include "vix/kernel/random.h"
#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/reflect/Description.h"

#include "testing/functor_signatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace worldarch {
namespace {

using tolv::WorldControllerInst;
using tolv::ent::SimpleMovableInst;

constexpr float kPi = 3.14159265f;

// The number beside each name is the function's argument count, as in the calls below:
// HeadtoEntityRandomly takes two entities, a speed and a spread, hence 4.
TEST(WorldScriptFunctions, AreRegisteredInTheClassDescriptionWithTheirSignatures) {
  InitializeOnce();
  const std::map<std::string, int> expected = {
      {"EntityIsEnemy", 1},     {"EntityIsPlayer", 1},      {"PauseAllEnemies", 1},   {"KillAllEnemies", 0},
      {"GetNearestPlayer", 1},  {"HeadtoEntityRandomly", 4}, {"RocketHeadtoEnemy", 4}, {"GetDeltaToEntity", 2},
      {"GetDistanceToEntity", 2}, {"StartCinematic", 1},    {"AllowSkipCinematic", 0}, {"StartGamePlay", 0},
      {"IsConveyorEnabled", 0}, {"SetConveyorEnabled", 1},  {"SetCollisionEnabled", 1}, {"RumbleControllers", 0},
      {"DamageAllEntitiesWithArchetype", 2}, {"PlayQuorrSkullVO", 0}, {"PlayKeshSkullVO", 0},
      {"PlayGrixSkullVO", 0},   {"PlayTobbleSkullVO", 0},   {"ShowFlowers", 0}};
  // A map drops a repeated key silently, so the count catches a name entered twice in the list
  // above.
  ASSERT_EQ(expected.size(), 22u);
  const auto& description = WorldControllerInst::GetClassStatic()->Description();
  vixtest::ExpectFunctors(description, expected);
}

// Two markers and the world, placed in code.
class Markers : public ::testing::Test {
protected:
  // The positions make the offset from a to b (3, 5, 4): different on each axis, so swapped axes
  // or a reversed subtraction would show. Its squared length is 9 + 25 + 16 = 50.
  void SetUp() override {
    vix::ent::Archetype* marker = mScene.AddArchetype("marker", {new tolv::ent::VariablesComponentData()});
    mScene.Place("a", marker, Vec3(10, 0, 20));
    mScene.Place("b", marker, Vec3(13, 5, 24));
    mScene.Start();
  }
  CodeScene mScene;
};

TEST_F(Markers, DeltaAndDistanceBetweenEntitiesAndTheirNullAnswers) {
  WorldControllerInst& world = mScene.Controller();
  vix::ent::Entity* a = mScene.Find("a");
  vix::ent::Entity* b = mScene.Find("b");
  const Vec3 d = world.GetDeltaToEntity(a, b);
  EXPECT_FLOAT_EQ(d.x, 3.0f);
  EXPECT_FLOAT_EQ(d.y, 5.0f);
  EXPECT_FLOAT_EQ(d.z, 4.0f);
  EXPECT_FLOAT_EQ(world.GetDistanceToEntity(a, b), std::sqrt(50.0f));
  // With either end null the offset is zero but the distance is the largest float, so a missing
  // entity never looks like the nearest one.
  for (auto [from, to] : {std::pair{a, static_cast<vix::ent::Entity*>(nullptr)}, std::pair{static_cast<vix::ent::Entity*>(nullptr), b}}) {
    const Vec3 zero = world.GetDeltaToEntity(from, to);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    EXPECT_EQ(world.GetDistanceToEntity(from, to), 3.4028235e38f);
  }
}

TEST_F(Markers, AScriptOnTheWorldsComponentCallsThemByName) {
  vix::ent::Entity* a = mScene.Find("a");
  HUDManager::GetRef().mbShowFlowers = false;
  vix::script::ScriptSelfContext self(a);
  testing::internal::CaptureStdout();
  // The entity a is the script's self and is no player, so EntityIsPlayer gives false, Not turns
  // it into true, and the conveyor is switched on. This shows one call's result passed through
  // another into a world function.
  EXPECT_TRUE(vix::script::CompileAndRunScript(
      "Entity.VariablesComponentInst:SetVariable(\"far\", Script:CompareString(\"x\", \"x\")), "
      "world.WorldControllerInst:ShowFlowers(), "
      "world.WorldControllerInst:SetConveyorEnabled(Script:Not(world.WorldControllerInst:EntityIsPlayer(Entity:Self())))"));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(HUDManager::GetRef().mbShowFlowers) << printed;
  EXPECT_TRUE(mScene.Controller().IsConveyorEnabled()) << printed;
  // The HUD manager is shared by the whole program, so the flag is cleared again for the tests
  // that follow.
  HUDManager::GetRef().mbShowFlowers = false;
}

TEST_F(Markers, HeadtoEntityRandomlyAimsWithinTheSpread) {
  WorldControllerInst& world = mScene.Controller();
  vix::ent::Entity* a = mScene.Find("a");
  vix::ent::Entity* b = mScene.Find("b");
  // The angle is measured from +z toward +x, which is why x comes first in atan2. Here it is about
  // 36.9 degrees, and the height difference of 5 plays no part.
  const float bearing = std::atan2(3.0f, 4.0f); // b is 3 along x and 4 along z from a
  auto angle_of = [](const Vec3& v) { return std::atan2(v.x, v.z); };

  // No spread: straight at the target, horizontal, at the speed.
  Vec3 v = world.HeadtoEntityRandomly(a, b, 50.0f, 0.0f);
  EXPECT_NEAR(angle_of(v), bearing, 1e-5f);
  EXPECT_NEAR(v.Mag(), 50.0f, 1e-3f);
  EXPECT_EQ(v.y, 0.0f);
  // A negative spread is an offset of that many degrees, every time.
  for (int k = 0; k < 3; ++k) {
    // With -10 the result is about 26.9 degrees. Repeating the call shows that no random draw
    // enters on this path.
    v = world.HeadtoEntityRandomly(a, b, 50.0f, -10.0f);
    EXPECT_NEAR(angle_of(v), bearing - 10.0f * 0.017453f, 1e-5f);
  }
  // A positive spread stays within half of it either side.
  for (int k = 0; k < 50; ++k) {
    // A spread of 20 allows at most 10 degrees to each side. The draws are random, so the test
    // checks the bound over many of them and not a single value.
    v = world.HeadtoEntityRandomly(a, b, 50.0f, 20.0f);
    EXPECT_LE(std::fabs(angle_of(v) - bearing), 10.0f * 0.017453f + 1e-5f);
  }
  // Without a source entity there is no bearing, and the answer is the zero vector whatever the
  // speed.
  v = world.HeadtoEntityRandomly(nullptr, b, 50.0f, 0.0f);
  EXPECT_EQ(v.Mag(), 0.0f);
}

// A rocket at the origin flying along +x at speed 100, and marked or
// unmarked entities around it.
struct RocketTarget {
  const char* mName;
  float mDegrees; // bearing from +x toward +z
  float mDistance;
  bool mMarked;
};

struct RocketResult {
  float mDirection; // of the velocity, degrees from +x toward +z
  float mSpeed;
  // The movable's own heading, which runs the other way round from mDirection: 0 along +z, 90
  // along +x, 270 along -x.
  float mHeading;
};

// Turns bearing and distance into a point on the ground plane: 30 degrees at 100 gives about
// (86.6, 0, 50).
Vec3 TargetPosition(const RocketTarget& t) {
  const float r = t.mDegrees * kPi / 180.0f;
  return Vec3(t.mDistance * std::cos(r), 0, t.mDistance * std::sin(r));
}

// The bearing of the target as the rocket's search computes it.
float SearchAngle(const RocketTarget& t) {
  // Going through the position and back may not return exactly the degrees put in. A test of the
  // cone's very edge needs this rounded value as its limit, since a plain 30 could fall just below
  // the angle found.
  const Vec3 p = TargetPosition(t);
  return std::atan2(p.z, p.x) * 57.29578f;
}

// Builds a new scene for each shot, so targets and velocity of one case cannot reach the next.
// Range is a distance, cone and maxTurn are degrees; the result is read back from the rocket's
// movable component after one call.
RocketResult FireRocket(const std::vector<RocketTarget>& targets, float range, float cone, float maxTurn) {
  CodeScene scene;
  vix::ent::Archetype* rocket = scene.AddArchetype("rocket_kind", {new tolv::ent::SimpleMovableData()});
  scene.Place("rocket", rocket);
  vix::ent::Archetype* marker = scene.AddArchetype("marker", {new tolv::ent::VariablesComponentData()});
  vix::ent::Archetype* plain = scene.AddArchetype("plain", {});
  for (const RocketTarget& t : targets)
    scene.Place(t.mName, t.mMarked ? marker : plain, TargetPosition(t));
  scene.Start();
  // The mark is a variable on the started entity, so it can only be set after Start has made the
  // component instances. Unmarked targets come from the archetype without a variables component,
  // which the search must pass over.
  for (const RocketTarget& t : targets)
    if (t.mMarked)
      scene.Find(t.mName)->GetTypedComponent<tolv::ent::VariablesComponentInst>()->SetVariable(P("rocket_target"),
                                                                                               P("true"));
  auto* movable = scene.Find("rocket")->GetTypedComponent<SimpleMovableInst>();
  // The velocity has to be set before the call, because the rocket's present course is what the
  // turn is measured from and its speed is what must be kept.
  movable->SetVelocity(Vec3(100.0f, 0.0f, 0.0f));
  scene.Controller().RocketHeadtoEnemy(scene.Find("rocket"), range, cone, maxTurn);
  const Vec3 v = movable->GetVelocity();
  return {std::atan2(v.z, v.x) * 57.29578f, v.Mag(), movable->GetHeading()};
}

TEST(RocketHeadtoEnemy, TurnsTowardTheMarkedEntityNeedingTheSmallestTurnWithinRangeAndCone) {
  InitializeOnce();
  struct Case {
    const char* mLabel;
    std::vector<RocketTarget> mTargets;
    float mRange, mCone, mMaxTurn;
    float mDirection;
  };
  // The last number is the expected direction. In the second case the near target needs a turn of
  // 20 degrees and the far one none, so the course stays 0. In the limited cases the target lies
  // 30 degrees off but only 10 may be turned, giving 10 or -10 by side.
  const Case cases[] = {
      {"nothing marked: the velocity stays", {{"t", 5, 100, false}}, 1000, 45, 90, 0},
      {"on course beats nearer", {{"near", 20, 50, true}, {"ahead", 0, 500, true}}, 1000, 45, 90, 0},
      {"the smallest turn wins", {{"left", -30, 200, true}, {"right", 12, 300, true}}, 1000, 45, 90, 12},
      {"exactly at the cone is taken", {{"edge", 30, 100, true}}, 1000, SearchAngle({"edge", 30, 100, true}), 90, 30},
      {"beyond the cone is not", {{"wide", 31, 100, true}}, 1000, 30, 90, 0},
      {"beyond the range is not", {{"far", 10, 1001, true}}, 1000, 45, 90, 0},
      {"the turn is limited", {{"off", 30, 100, true}}, 1000, 45, 10, 10},
      {"the limit holds to the other side", {{"off", -30, 100, true}}, 1000, 45, 10, -10},
  };
  for (const Case& c : cases) {
    const RocketResult result = FireRocket(c.mTargets, c.mRange, c.mCone, c.mMaxTurn);
    EXPECT_NEAR(result.mDirection, c.mDirection, 2e-3f) << c.mLabel;
    EXPECT_NEAR(result.mSpeed, 100.0f, 1e-2f) << c.mLabel;
    // The rocket faces the way it flies: 90 minus the direction, wrapped.
    float facing = 90.0f - result.mDirection;
    // Headings run from 0 up to 360. A direction of 0 faces 90 and one of -10 faces 100; only
    // directions beyond 90 go negative and need the full circle added, as 180 gives -90 and then
    // 270.
    if (facing < 0.0f)
      facing += 360.0f;
    EXPECT_NEAR(result.mHeading, facing, 2e-3f) << c.mLabel;
  }
}

TEST(RocketHeadtoEnemy, SetsTheHeadingEvenWithoutATargetAndWarnsOfANullRocket) {
  InitializeOnce();
  // Flying along +z (90 degrees): heading 0; along -x (180): 270 after the wrap.
  CodeScene scene;
  // The rocket is the only entity added beside the world, so the search finds no target and what
  // changes is the heading alone.
  scene.Place("rocket", scene.AddArchetype("rocket_kind", {new tolv::ent::SimpleMovableData()}));
  scene.Start();
  auto* movable = scene.Find("rocket")->GetTypedComponent<SimpleMovableInst>();
  movable->SetVelocity(Vec3(0.0f, 0.0f, 40.0f));
  scene.Controller().RocketHeadtoEnemy(scene.Find("rocket"), 1000, 45, 10);
  EXPECT_NEAR(movable->GetHeading(), 0.0f, 1e-4f);
  movable->SetVelocity(Vec3(-40.0f, 0.0f, 0.0f));
  scene.Controller().RocketHeadtoEnemy(scene.Find("rocket"), 1000, 45, 10);
  EXPECT_NEAR(movable->GetHeading(), 270.0f, 1e-3f);
  // The speed and course are untouched when there is nothing to turn toward.
  EXPECT_NEAR(movable->GetVelocity().x, -40.0f, 1e-4f);

  testing::internal::CaptureStdout();
  // A null rocket must return after the warning, before any component is looked up. The captured
  // text is compared whole, so a second line of output would fail too.
  scene.Controller().RocketHeadtoEnemy(nullptr, 1000, 45, 10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: NULL rocket passed to RocketHeadToEnemy!\n");
}

TEST(DamageAllEntitiesWithArchetype, ChangesTheHealthOfTheEntitiesPlacedWithThatArchetype) {
  InitializeOnce();
  CodeScene scene;
  // Two archetypes with the same health component separate the choice by archetype from a choice
  // by component: the tree could be damaged but must not be.
  vix::ent::Archetype* rock = scene.AddArchetype("rock", {new tolv::ent::HealthControllableData()});
  vix::ent::Archetype* tree = scene.AddArchetype("tree", {new tolv::ent::HealthControllableData()});
  vix::ent::Archetype* ghost = scene.AddArchetype("rock_without_health", {});
  scene.Place("rock1", rock);
  scene.Place("rock2", rock);
  scene.Place("tree1", tree);
  scene.Place("ghost", ghost);
  scene.Start();
  auto health = [&](const char* name) {
    return scene.Find(name)->GetTypedComponent<tolv::ent::HealthControllableInst>()->GetHealth();
  };
  // The starting health is read from the entity, so the test does not depend on the component's
  // default.
  const float full = health("rock1");
  scene.Controller().DamageAllEntitiesWithArchetype(30.0f, P("rock"));
  EXPECT_FLOAT_EQ(health("rock1"), full - 30.0f);
  EXPECT_FLOAT_EQ(health("rock2"), full - 30.0f);
  EXPECT_FLOAT_EQ(health("tree1"), full);
  // The ghost matches by archetype but has no health component, and the next call matches no
  // archetype at all. Both must leave the scene as it was, so the rock is still down by 30 only.
  scene.Controller().DamageAllEntitiesWithArchetype(5.0f, P("rock_without_health")); // skipped
  scene.Controller().DamageAllEntitiesWithArchetype(5.0f, P("nothing"));
  EXPECT_FLOAT_EQ(health("rock1"), full - 30.0f);
}

// An actor whose link only prepares its scripts (it draws no model).
class ScriptedActorArchetype : public vix::rtti::RTTI<ScriptedActorArchetype, tolv::ActorArchetype> {
public:
  // The component is used unchecked, so an archetype of this class must be given a script
  // component among its datas.
  void DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const override {
    entity->GetTypedComponent<tolv::ent::ScriptControllableInst>()->PrepareScripts();
  }
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

TEST(KillAllEnemies, TakesEveryEnemysHealthAndStartsItsBeingKilledScripts) {
  InitializeOnce();
  chsmtest::InitializeOnce();
  vixtest::ServedDataFolder().Write("script/worldarch_killed.qsc",
                                    "0 Entity.VariablesComponentInst:SetVariable(\"killed\", \"yes\")\n");
  // Both machines come from the same fixture and differ only in the name set below, so the name is
  // what makes one actor an enemy and the other not. They are declared before the scene and thus
  // outlive it, which matters because the archetypes' datas hold plain pointers to them.
  std::unique_ptr<vix::chsm::ComponentAsset> enemy_machine = chsmtest::LoadFixture("door.qsx");
  std::unique_ptr<vix::chsm::ComponentAsset> other_machine = chsmtest::LoadFixture("door.qsx");
  ASSERT_NE(enemy_machine, nullptr);
  enemy_machine->SetName(P("data://chsms/enemy"));
  other_machine->SetName(P("data://chsms/critter"));
  // Makes new datas at each call, so the two archetypes share none. The script is entered under
  // the event name being_killed, and it leaves its trace in the variables component, where the
  // test can read it.
  auto actor = [&](vix::chsm::ComponentAsset* machine) {
    auto* chsm = new tolv::ent::ChsmControllableData();
    chsm->SetComponentAsset(machine);
    auto* scripts = new tolv::ent::ScriptControllableData();
    scripts->GetScriptMap().insert(P("being_killed"), vix::file::Path("data://script/worldarch_killed.qsc"));
    return std::vector<vix::ent::ComponentData*>{chsm, scripts, new tolv::ent::HealthControllableData(),
                                                 new tolv::ent::VariablesComponentData()};
  };
  CodeScene scene;
  scene.Place("enemy", scene.AddArchetype("enemy_kind", actor(enemy_machine.get()), new ScriptedActorArchetype()));
  scene.Place("critter",
              scene.AddArchetype("critter_kind", actor(other_machine.get()), new ScriptedActorArchetype()));
  const std::string printed = scene.Start();
  ASSERT_TRUE(scene.Controller().EntityIsEnemy(scene.Find("enemy"))) << printed;
  ASSERT_FALSE(scene.Controller().EntityIsEnemy(scene.Find("critter")));

  testing::internal::CaptureStdout();
  // Killing only starts the script; the update after it runs the script's line. The critter is
  // updated as well, so that its missing variable shows the script was not started, and not merely
  // that it had no chance to run.
  scene.Controller().KillAllEnemies();
  for (const char* name : {"enemy", "critter"})
    scene.Find(name)->GetTypedComponent<tolv::ent::ScriptControllableInst>()->Update(&scene.Scene());
  testing::internal::GetCapturedStdout();
  auto* health = scene.Find("enemy")->GetTypedComponent<tolv::ent::HealthControllableInst>();
  EXPECT_EQ(health->GetHealth(), 0.0f);
  EXPECT_TRUE(scene.Find("enemy")->GetTypedComponent<tolv::ent::VariablesComponentInst>()->IsVariable(P("killed"),
                                                                                                      P("yes")));
  EXPECT_GT(scene.Find("critter")->GetTypedComponent<tolv::ent::HealthControllableInst>()->GetHealth(), 0.0f);
  EXPECT_FALSE(
      scene.Find("critter")->GetTypedComponent<tolv::ent::VariablesComponentInst>()->IsVariable(P("killed"), P("yes")));
}

///////////////////////////////////////////////////////////////////////////////
// Skull comments

// The names the rule draws with the engine's generator from the seed: per
// character in table order, four draws of (list, entry).
std::vector<std::string> ExpectedDraws(uint32_t seed, int world) {
  // Seeding here makes the draws repeatable, and a caller comparing them with Build must seed
  // again with the same value, since this function uses up the generator's numbers.
  vix::SRand(seed);
  std::vector<std::string> names;
  for (int character = 0; character < tolv::SkullVoiceOvers::ENUMCHARACTERS; ++character) {
    size_t general_count = 0;
    size_t world_count = 0;
    const char* const* general = tolv::SkullVoiceOvers::GeneralList(character, general_count);
    const char* const* local = tolv::SkullVoiceOvers::WorldList(character, world, world_count);
    for (int draw = 0; draw < 4; ++draw) {
      // Each world entry adds 20 percent to the chance of the world list: three entries take it
      // when the number is below 60. With no entries the bound is 0, so the list is never chosen
      // and the remainder by zero below is never reached.
      const bool use_world = vix::Rand() % 100 < int(20 * world_count);
      // Drawn after the list choice and whichever list was chosen, so a draw always uses two
      // numbers. Changing that order or count would shift the names that follow.
      const int pick = vix::Rand();
      names.push_back(use_world ? local[size_t(pick) % world_count] : general[size_t(pick) % general_count]);
    }
  }
  return names;
}

std::vector<std::string> BuiltNames(const tolv::SkullVoiceOvers& tables) {
  std::vector<std::string> names;
  const std::string folder = tolv::SkullVoiceOvers::kFolder;
  for (const auto& table : tables.mTables)
    for (const vix::lev2::AudioStream* stream : table.mStreams) {
      // Stream names carry the served folder in front while the lists do not, so it is cut off to
      // make the two comparable.
      std::string name = stream->GetName().c_str();
      if (name.compare(0, folder.size(), folder) == 0)
        name = name.substr(folder.size());
      names.push_back(name);
    }
  return names;
}

TEST(SkullVoiceOvers, DrawFourStreamsPerCharacterByTheRuleInCharacterOrder) {
  InitializeOnce();
  ServeSkullStreams();
  struct Case {
    uint32_t mSeed;
    int mWorld;
  };
  const Case cases[] = {{1, 0}, {7, 1}, {7, 2}, {1234, 3}, {99, 3}, {5, 5}, {31337, 6}, {2, 7}};
  for (const Case& c : cases) {
    const std::vector<std::string> expected = ExpectedDraws(c.mSeed, c.mWorld);
    // ExpectedDraws has moved the generator on, so it is put back to the start of the same
    // sequence before the build draws from it.
    vix::SRand(c.mSeed);
    const tolv::SkullVoiceOvers* tables = tolv::SkullVoiceOvers::Build(c.mWorld);
    EXPECT_EQ(BuiltNames(*tables), expected) << "seed " << c.mSeed << " world " << c.mWorld;
    for (const auto& table : tables->mTables)
      EXPECT_EQ(table.mCursor, 0u);
  }
}

TEST(SkullVoiceOvers, WorldListsAreDrawnByTheirShareAndNeverInAWorldWithout) {
  InitializeOnce();
  ServeSkullStreams();
  // World 2 has no lists: every stream comes from the general lists.
  vix::SRand(4);
  // World entries carry their world as a folder, as in 1/tobb.amb.1.1, and general ones have no
  // slash once the common folder is cut off.
  for (const std::string& name : BuiltNames(*tolv::SkullVoiceOvers::Build(2)))
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
  // World 3: over many levels Quorr and Tobble (three entries) take a world
  // entry about 60% of the time, Kesh and Grix (two) about 40%.
  int world_draws[4] = {};
  // This gives 800 draws per character, so a share of 0.6 means about 480 world entries. The
  // typical deviation is under 0.02, well inside the 0.06 allowed, and the fixed seed makes the
  // outcome the same at each run.
  const int levels = 200;
  vix::SRand(11);
  for (int level = 0; level < levels; ++level) {
    const tolv::SkullVoiceOvers* tables = tolv::SkullVoiceOvers::Build(3);
    for (int character = 0; character < 4; ++character)
      for (const vix::lev2::AudioStream* stream : tables->mTables[character].mStreams)
        world_draws[character] += std::string(stream->GetName().c_str()).find("/3/") != std::string::npos ? 1 : 0;
  }
  const float share[4] = {0.6f, 0.4f, 0.4f, 0.6f}; // Quorr, Kesh, Grix, Tobble
  for (int character = 0; character < 4; ++character)
    EXPECT_NEAR(float(world_draws[character]) / float(levels * 4), share[character], 0.06f) << character;
}

// A level's memory is dropped whole when the level ends: the tables a level
// builds stay whole, and the next level's build reaches nothing of it.
TEST(SkullVoiceOvers, TablesBuiltInOneLevelStayWholeInTheNext) {
  InitializeOnce();
  ServeSkullStreams();
  // The same draws once before any level: their streams are the program's
  // assets, as the preloaded ones are.
  vix::SRand(7);
  // Built outside the pushed contexts, with the seed the levels use, so the same streams are
  // already loaded when the first level asks for them.
  tolv::SkullVoiceOvers::Build(1);
  vix::AppContextStack& contexts = vix::AppContextStack::GetRef();
  const tolv::SkullVoiceOvers* before = nullptr;
  for (int level = 0; level < 3; ++level) {
    // Push and Pop bracket one level. Between them the tables are built as a level would build
    // them, and the pointer is kept past Pop on purpose to look at them from the next level.
    contexts.Push();
    vix::SRand(7);
    const tolv::SkullVoiceOvers* tables = tolv::SkullVoiceOvers::Build(1);
    for (const auto& table : tables->mTables)
      EXPECT_EQ(table.mStreams.size(), size_t(tolv::SkullVoiceOvers::kDrawsPerCharacter)) << level;
    {
      // The 64 KB block is filled with a recognisable byte so that it may land on memory the last
      // level released. If the old tables still lay there, their stream counts would no longer
      // read as four.
      std::vector<uint8_t> next(1 << 16, 0xCD); // the level's memory, written over
      if (before != nullptr) {
        for (const auto& table : before->mTables)
          EXPECT_EQ(table.mStreams.size(), size_t(tolv::SkullVoiceOvers::kDrawsPerCharacter)) << level;
      }
    }
    before = tables;
    contexts.Pop();
  }
}

TEST(SkullVoiceOvers, APlayFunctionPlaysTheNextOfItsFourAndComesBackToTheFirst) {
  InitializeOnce();
  ServeSkullStreams();
  CodeScene scene;
  scene.Start();
  WorldControllerInst& world = scene.Controller();
  // Nothing has built the tables in this scene, so the call must return without touching a cursor
  // or the mixer.
  world.PlayGrixSkullVO(); // no tables yet: nothing
  auto* device = dynamic_cast<vix::lev2::AudioDeviceFMOD*>(vix::lev2::AudioDevice::GetDevice());
  ASSERT_NE(device, nullptr);
  plat::mix::MixSystem& mixer = device->GetMixSystem();
  mixer.SetOutputPaused(true); // what plays stays playing while it is looked at
  world.BuildSkullVoiceOvers(&scene.Scene());
  tolv::SkullVoiceOvers* tables = world.GetSkullVoiceOvers();
  ASSERT_NE(tables, nullptr);
  auto& grix = tables->mTables[tolv::SkullVoiceOvers::EGRIX];
  // Five calls go once round and one further: the cursor reads 1, 2, 3, 0, 1.
  for (size_t call = 1; call <= 5; ++call) {
    // Taken before the call, because playing moves the cursor on and the stream just played could
    // no longer be found through it.
    vix::lev2::AudioStream* next = grix.mStreams[grix.mCursor];
    world.PlayGrixSkullVO();
    EXPECT_EQ(grix.mCursor, call % 4) << call;
    // The stream played sounds: its samples are read now, and a channel
    // of the mixer plays them.
    auto* sound = static_cast<plat::mix::MixSound*>(next->GetDeviceData());
    ASSERT_NE(sound, nullptr) << call;
    EXPECT_TRUE(sound->SamplesRead()) << call;
    bool playing = false;
    // Which channel the sound gets is up to the mixer, so the slots are looked through until one
    // reports this very sound. A slot that answers with an error counts as not playing.
    for (int index = 0; index < plat::mix::MixSystem::kMaxChannels; ++index) {
      plat::mix::MixChannelId channel = 0;
      plat::mix::MixSound* current = nullptr;
      playing = playing || (mixer.GetChannel(index, channel) == plat::mix::kMixOk &&
                            mixer.GetCurrentSound(channel, current) == plat::mix::kMixOk && current == sound);
    }
    EXPECT_TRUE(playing) << call;
  }
  // The mixer belongs to the shared audio device, so the pause must not remain for later tests.
  mixer.SetOutputPaused(false);
  // The other characters' cursors move only with their own function.
  EXPECT_EQ(tables->mTables[tolv::SkullVoiceOvers::EQUORR].mCursor, 0u);
  world.PlayQuorrSkullVO();
  world.PlayKeshSkullVO();
  world.PlayTobbleSkullVO();
  // Grix stands at 1 after its five calls and the others after their single one, so one check fits
  // the whole table.
  for (const auto& table : tables->mTables)
    EXPECT_EQ(table.mCursor, 1u);
}

TEST(SkullVoiceOversDeathTest, AStreamThatDoesNotLoadStopsWithItsCondition) {
  InitializeOnce();
  ServeSkullStreams();
  // Every Tobble draw in world 1 may take the one world entry; without it the
  // draw that takes it stops. Seed 1 draws it (checked against the rule).
  bool draws_it = false;
  for (const std::string& name : ExpectedDraws(1, 1))
    draws_it = draws_it || name == "1/tobb.amb.1.1";
  // Guards the death test's premise: were the seed not to draw this entry, the build would succeed
  // without the file and the failure below would point at the wrong cause.
  ASSERT_TRUE(draws_it);
  // The block runs in a child process, so the stop and the reseeding stay there, but the removed
  // file is gone from the disk for the parent too.
  EXPECT_DEATH(
      {
        RemoveSkullStream("1/tobb.amb.1.1");
        vix::SRand(1);
        tolv::SkullVoiceOvers::Build(1);
      },
      vixtest::AssertCondition("stream"));
  // The child shared the folder: the stream is served again.
  ServeSkullStream("1/tobb.amb.1.1");
}

} // namespace
} // namespace worldarch

VIX_RTTI_IMPLEMENT(worldarch::ScriptedActorArchetype, "WorldArchTestScriptedActor");
