// What a player does in the sample world works with its data, checked as the
// game runs it: every exit's touch script leads to the scene its target
// names; every character's attack, fired through its state machine beside
// every enemy, takes off its damage (and enough of them beat the enemy,
// which leaves the level); every sound an action names plays through the
// mixer.
#include "data_check_testing.h"
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/application/levels.h"
#include "common/components/camera/CameraComponent.h"
#include "common/application/tolvapplication.h"
#include "common/components/audio/AudioEffectData.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/components/control/Variables.h"
#include "common/components/particle/ParticleControllable.h"
#include "common/events/collision_events.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/chsm/machine.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "testing/temp_folder.h"
#include "vix/Localization/LocalizationManager.h"
#include "vix/application/app_context.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/object/LoadObject.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using datacheck::Complains;
using datacheck::PlayedLevel;
using datacheck::Stand;
using datacheck::Printed;
using vix::AddPooledString;

const char* const kPlayers[] = {"/player/grix", "/player/kesh", "/player/quorr", "/player/tobble"};

const std::vector<std::string> kLevels = {"levels/menu/menu", "levels/1/0/1_0", "levels/1/1/1_1", "levels/1/7/1_7",
                                          "levels/2/1/2_1"};

std::string Unquoted(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

// ---------------------------------------------------------------------------
// Exits

// A character's body touching the exit runs the exit's scripts as the world
// controller's contact does; the scene then ends towards the target's level.
TEST(SamplePlay, EveryExitsTouchGoesToItsTarget) {
  int exits = 0;
  for (const std::string& level : kLevels) {
    SCOPED_TRACE(level);
    PlayedLevel played(level);
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    vix::ent::Entity* exit = played.Find("exit");
    if (exit == nullptr)
      continue;
    ++exits;
    auto* variables = exit->GetTypedComponent<tolv::ent::VariablesComponentInst>();
    ASSERT_NE(variables, nullptr);
    const std::string target = Unquoted(variables->GetVariable(AddPooledString("target")).c_str());
    EXPECT_TRUE(tolv::IsLevelName(target.c_str())) << target;
    EXPECT_TRUE(std::filesystem::exists(datacheck::kData + target + ".qsx")) << target;
    vix::ent::Entity* grix = played.Find("/player/grix");
    ASSERT_NE(grix, nullptr);
    Printed([&] {
      tolv::ent::event::CollisionEvent touch(grix, AddPooledString("body"), AddPooledString("body"));
      exit->Notify(&touch);
    });
    played.Frames(3);
    EXPECT_TRUE(played.Scene()->mbEndScene);
    const char* next = played.Scene()->mNextScenePath.c_str();
    EXPECT_EQ(std::string(next != nullptr ? next : ""), "data://" + target + ".qsx");
    EXPECT_FALSE(Complains(played.PrintedSoFar())) << played.PrintedSoFar();
  }
  EXPECT_EQ(exits, 4);
}

// An exit whose target is no level, or a level that does not exist, prints
// an error naming the exit, the target and the script that asked; the level
// goes on running and the scene change goes on as asked.
TEST(SamplePlay, AnExitTowardsNoLevelNamesTheExitTheTargetAndTheScript) {
  struct Case {
    const char* target;    // as the scene keeps it, quoted
    const char* error;     // the line printed
    const char* next;      // the scene it ends towards
  };
  const Case cases[] = {
      {"\"levels/9/9/9_9\"",
       "ERROR: GotoScene: Entity 'exit' asks for the level \"levels/9/9/9_9\", which does not exist (asked by "
       "data://scripts/levels/exit.qsc)\n",
       "data://levels/9/9/9_9.qsx"},
      {"\"levels/1/1\"",
       "ERROR: GotoScene: Entity 'exit' asks for the level \"levels/1/1\", which does not exist (asked by "
       "data://scripts/levels/exit.qsc)\n",
       "data://levels/1/1.qsx"},
      {"\"../secret\"",
       "ERROR: GotoScene: Entity 'exit' asks for \"../secret\", which is not a level name (asked by "
       "data://scripts/levels/exit.qsc); going to levels/1/0/1_0\n",
       "data://levels/1/0/1_0.qsx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // The exit's scripts read its target when the scene starts.
    PlayedLevel played("levels/1/0/1_0", [&](vix::ent::SceneData& data) {
      auto* description = dynamic_cast<vix::ent::EntData*>(data.FindSceneObject(AddPooledString("exit")));
      ASSERT_NE(description, nullptr);
      auto& variables = description->GetVariableMap();
      auto target = variables.find(AddPooledString("target"));
      ASSERT_NE(target, variables.end());
      target->second = AddPooledString(c.target);
    });
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    vix::ent::Entity* exit = played.Find("exit");
    vix::ent::Entity* grix = played.Find("/player/grix");
    ASSERT_TRUE(exit != nullptr && grix != nullptr);
    Printed([&] {
      tolv::ent::event::CollisionEvent touch(grix, AddPooledString("body"), AddPooledString("body"));
      exit->Notify(&touch);
    });
    played.Frames(3);
    const std::string printed = played.PrintedSoFar();
    EXPECT_NE(printed.find(c.error), std::string::npos) << printed;
    EXPECT_EQ(printed.find("ERROR: "), printed.rfind("ERROR: ")) << "printed once\n" << printed;
    played.Frames(3); // the level keeps running
    EXPECT_TRUE(played.Scene()->mbEndScene);
    const char* next = played.Scene()->mNextScenePath.c_str();
    EXPECT_EQ(std::string(next != nullptr ? next : ""), c.next);
    // The level's streams would keep their channels for the tests after.
    vix::lev2::AudioDevice::GetDevice()->ResetPlaybacks();
  }
}

// 2_1's exit is shut behind its door until the key card is taken: the
// card's touch opens the door (it leaves the level) and the exit.
TEST(SamplePlay, TheKeyCardOpensTheDoorToTheExit) {
  PlayedLevel played("levels/2/1/2_1");
  ASSERT_NE(played.Scene(), nullptr);
  vix::ent::Entity* card = played.Find("card");
  vix::ent::Entity* door = played.Find("door");
  vix::ent::Entity* exit = played.Find("exit");
  ASSERT_TRUE(card != nullptr && door != nullptr && exit != nullptr);
  auto exitOpen = [&] {
    const auto* collision = exit->GetTypedComponent<tolv::ent::DynamicCollisionInst>();
    const auto& entries = collision->GetEntries();
    auto body = entries.find(AddPooledString("body"));
    return body != entries.end() && body->second->enabled;
  };
  EXPECT_FALSE(exitOpen());
  EXPECT_TRUE(played.IsActive(door));
  Printed([&] {
    tolv::ent::event::CollisionEvent touch(played.Find("/player/grix"), AddPooledString("body"), AddPooledString("body"));
    card->Notify(&touch);
  });
  played.Frames(5);
  EXPECT_TRUE(exitOpen());
  EXPECT_FALSE(played.IsActive(door));
  EXPECT_FALSE(played.IsActive(card));
  // Dust rises where the door stood.
  auto* dust = exit->GetTypedComponent<tolv::ent::ParticleControllableInst>();
  ASSERT_NE(dust, nullptr);
  EXPECT_TRUE(dust->IsEnabled());
  EXPECT_FALSE(Complains(played.PrintedSoFar())) << played.PrintedSoFar();
}

// 2_1's exit, the sample world's last, counts the game as beaten for the
// profile being played, once: it shuts behind the player who walks in.
TEST(SamplePlay, TheLastExitCountsTheGameAsBeatenOnce) {
  PlayedLevel played("levels/2/1/2_1");
  ASSERT_NE(played.Scene(), nullptr);
  vix::ent::Entity* exit = played.Find("exit");
  vix::ent::Entity* grix = played.Find("/player/grix");
  ASSERT_TRUE(exit != nullptr && grix != nullptr);
  tolv::TolvApplication& app = PlayedLevel::App();
  const int32_t beaten = app.GetProfile(unsigned(app.GetCurrentProfile())).TimesBeaten;
  auto* collision = exit->GetTypedComponent<tolv::ent::DynamicCollisionInst>();
  ASSERT_NE(collision, nullptr);
  auto body = [&] { return collision->GetEntries().find(AddPooledString("body"))->second->enabled; };
  collision->Enable(AddPooledString("body")); // as the key card does
  Printed([&] {
    tolv::ent::event::CollisionEvent touch(grix, AddPooledString("body"), AddPooledString("body"));
    exit->Notify(&touch);
  });
  played.Frames(3);
  EXPECT_EQ(app.GetProfile(unsigned(app.GetCurrentProfile())).TimesBeaten, beaten + 1);
  EXPECT_FALSE(body()) << "the exit stays open to a second touch";
  EXPECT_TRUE(played.Scene()->mbEndScene);
  EXPECT_FALSE(Complains(played.PrintedSoFar())) << played.PrintedSoFar();
}

// 1_0's bonus salvage stays only for a team that has found every skull of
// every world (the bests of any profile in use, not only the one played);
// otherwise it leaves the level before play begins.
TEST(SamplePlay, TheBonusShowsOnlyWhenEverySkullOfEveryWorldIsFound) {
  tolv::TolvApplication& app = PlayedLevel::App();
  tolv::TolvGameProfile& other = app.GetProfile(2);
  const tolv::TolvGameProfile kept = other;
  for (int all : {0, 1}) {
    SCOPED_TRACE(all);
    other.InUse = all == 1;
    for (int32_t& skulls : other.MaxSkulls)
      skulls = all == 1 ? 15 : 14;
    ASSERT_EQ(app.AllSkullsCollected(), all == 1);
    PlayedLevel played("levels/1/0/1_0");
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    vix::ent::Entity* bonus = played.Find("bonus");
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(played.IsActive(bonus), all == 1);
    EXPECT_FALSE(Complains(played.PrintedSoFar())) << played.PrintedSoFar();
  }
  other = kept;
}

// The boss arena counts its visits in the application variable
// "arena_visits": the first visit's intro flies in from over the south-west
// corner, a later visit's starts at the cut to the team.
TEST(SamplePlay, ALaterVisitOfTheArenaStartsItsIntroAtTheCut) {
  tolv::TolvApplication& app = PlayedLevel::App();
  app.SetVariable(AddPooledString("arena_visits"), AddPooledString("0"));
  const vix::TVector3<float> cut(0.0f, 300.0f, -950.0f); // the locator "cam_team"
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    PlayedLevel played("levels/1/7/1_7");
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    EXPECT_STREQ(app.GetVariable(AddPooledString("arena_visits")).c_str(), visit == 1 ? "1" : "2");
    const auto* camera = played.Find("world")->GetTypedComponent<tolv::ent::CameraComponentInst>();
    ASSERT_NE(camera, nullptr);
    const float fromCut = (camera->GetEye() - cut).Mag();
    if (visit == 1)
      EXPECT_GT(fromCut, 500.0f) << "the first visit's intro starts at the cut";
    else
      EXPECT_LT(fromCut, 1.0f) << "a later visit's intro does not start at the cut";
    EXPECT_FALSE(Complains(played.PrintedSoFar())) << played.PrintedSoFar();
  }
  app.SetVariable(AddPooledString("arena_visits"), AddPooledString("0"));
}

// The boss arena's hatch sends its two waves, counting them down in the
// application variable "hatch_waves" (set to 2 as the arena starts); after
// the last it is unloaded, and its machine shuts it at the wave's rest and
// keeps it shut: it opens no more.
TEST(SamplePlay, TheArenasHatchShutsAfterItsLastWave) {
  tolv::TolvApplication& app = PlayedLevel::App();
  PlayedLevel played("levels/1/7/1_7");
  ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
  vix::ent::Entity* hatch = played.Find("hatch");
  ASSERT_NE(hatch, nullptr);
  const auto* chsm = hatch->GetTypedComponent<tolv::ent::ChsmControllableInst>();
  ASSERT_TRUE(chsm != nullptr && chsm->GetMachine() != nullptr);
  auto in = [&](const char* state) { return datacheck::InState(hatch, state); };
  const vix::chsm::Trigger* loaded = chsm->FindTriggerQuiet(AddPooledString("/Machine/Trigger/Spent/Loaded"));
  ASSERT_NE(loaded, nullptr);
  // What the hatch did, frame by frame, for 40 seconds (its waves come at 8
  // and 16.5 s).
  std::string counts, shown;
  int waves = 0, shutAt = -1, lastWaveAt = -1, loadedAfterLast = 0, unloadedBefore = 0, leftShut = 0;
  bool sending = false;
  for (int frame = 0; frame < 40 * 30; ++frame) {
    played.Frames(1);
    const char* count = app.GetVariable(AddPooledString("hatch_waves")).c_str();
    if (count != nullptr && shown != count) {
      shown = count;
      counts += (counts.empty() ? "" : " ") + shown;
    }
    if (in("/Machine/Root/Sending") && !sending) {
      ++waves;
      lastWaveAt = frame;
    }
    sending = in("/Machine/Root/Sending");
    if (shown == "0")
      loadedAfterLast += chsm->IsTriggerActive(loaded) && frame > lastWaveAt + 2 ? 1 : 0;
    else
      unloadedBefore += chsm->IsTriggerActive(loaded) ? 0 : 1;
    if (shutAt < 0 && in("/Machine/Root/Shut"))
      shutAt = frame;
    leftShut += shutAt >= 0 && !in("/Machine/Root/Shut") ? 1 : 0;
  }
  EXPECT_EQ(counts, "2 1 0") << "the waves left, as they changed";
  EXPECT_EQ(waves, 2);
  EXPECT_EQ(unloadedBefore, 0) << "frames the hatch was not loaded before its last wave";
  EXPECT_EQ(loadedAfterLast, 0) << "frames the hatch stayed loaded after its last wave";
  ASSERT_GE(shutAt, 0) << "the hatch never shut";
  EXPECT_GT(shutAt, lastWaveAt);
  EXPECT_LE(shutAt - lastWaveAt, 20) << "the hatch shut later than the last wave's rest";
  EXPECT_EQ(leftShut, 0) << "frames the hatch was open again";
  EXPECT_FALSE(Complains(played.PrintedSoFar())) << played.PrintedSoFar();
}

// While the scene pauses the enemies (as a cinematic does), 1_1's grunt
// holds still: it strikes at nobody, even with Grix beside it; let go, it
// strikes again.
TEST(SamplePlay, AnEnemyHoldsStillWhileTheEnemiesArePaused) {
  PlayedLevel played("levels/1/1/1_1");
  ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
  vix::ent::Entity* grunt = played.Find("grunt");
  vix::ent::Entity* grix = played.Find("/player/grix");
  ASSERT_TRUE(grunt != nullptr && grix != nullptr);
  const auto* collision = grunt->GetTypedComponent<tolv::ent::DynamicCollisionInst>();
  ASSERT_NE(collision, nullptr);
  grix->GetTypedComponent<tolv::ent::HealthControllableInst>()->SetTakeDamage(false);
  // The frames of three seconds in which the grunt's blow is out.
  auto strikes = [&] {
    int frames = 0;
    for (int frame = 0; frame < 90; ++frame) {
      Stand(grix, grunt->GetPosition() + vix::TVector3<float>(0.0f, 0.0f, -80.0f), 0.0f);
      played.Frames(1);
      auto attack = collision->GetEntries().find(AddPooledString("attack"));
      frames += attack != collision->GetEntries().end() && attack->second->enabled ? 1 : 0;
    }
    return frames;
  };
  auto pause = [&](const char* value) {
    played.Scene()->SetVariable(AddPooledString("PauseAllEnemies"), AddPooledString(value));
  };
  EXPECT_GT(strikes(), 0) << "the grunt strikes at nobody to begin with";
  pause("1");
  played.Frames(30); // a blow under way ends first
  EXPECT_EQ(strikes(), 0) << "the paused grunt strikes";
  pause("0");
  EXPECT_GT(strikes(), 0) << "the grunt let go does not strike again";
  pause("1");
  played.Frames(30);
  EXPECT_EQ(strikes(), 0) << "the grunt does not hold still a second time";
  EXPECT_FALSE(Complains(played.PrintedSoFar())) << played.PrintedSoFar();
}

// ---------------------------------------------------------------------------
// Fights

float Damage(vix::ent::Entity* attacker) {
  auto* variables = attacker->GetTypedComponent<tolv::ent::VariablesComponentInst>();
  return variables != nullptr ? variables->GetVariableAsFloat(AddPooledString("damage")) : 0.0f;
}

// The rockets in flight ("/player/rocket/<spawn>", the name every entity of
// the characters' rocket pools carries).
int RocketsInFlight(const PlayedLevel& played) {
  int count = 0;
  for (vix::ent::Entity* entity : played.Scene()->GetActiveEntities())
    count += entity->GetName() == AddPooledString("/player/rocket/<spawn>") ? 1 : 0;
  return count;
}

// The lead character fires rockets through its machine (the trigger an
// attack on the move sets) from out of a blow's reach at 1_1's grunt: each
// time one rocket leaves, strikes the grunt for the rocket's damage, which
// starts the grunt's ".rocket" group (its blast script runs anew), and is
// gone soon after; the second shot takes the pool's other rocket, the third
// the first again. (The companions, who walk by themselves, carry the same
// spawner and rockets.)
TEST(SamplePlay, TheLeadsRocketsStrikeTheEnemy) {
  PlayedLevel played("levels/1/1/1_1");
  ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
  PlayedLevel::App().mbNeverFollow = true; // no companion attacks of its own
  vix::ent::Entity* grunt = played.Find("grunt");
  ASSERT_NE(grunt, nullptr);
  auto* health = grunt->GetTypedComponent<tolv::ent::HealthControllableInst>();
  auto* scripts = grunt->GetTypedComponent<tolv::ent::ScriptControllableInst>();
  ASSERT_TRUE(health != nullptr && scripts != nullptr);
  // The blast script's time since its last start; below 0 before any.
  auto blast = [&] {
    const tolv::ent::RunningScript* record =
        scripts->FindRecord(AddPooledString("data://scripts/enemy/rocket_hit.qsc"));
    return record != nullptr ? record->mPlayer.GetTime() : -1.0f;
  };
  EXPECT_LT(blast(), 0.0f) << "the grunt's blast script ran before any rocket";
  const vix::TVector3<float> at = grunt->GetPosition();
  const char* name = kPlayers[0];
  for (int shot = 0; shot < 3; ++shot) {
    SCOPED_TRACE(shot);
    for (size_t i = 0; i < std::size(kPlayers); ++i) {
      vix::ent::Entity* player = played.Find(kPlayers[i]);
      ASSERT_NE(player, nullptr);
      player->GetTypedComponent<tolv::ent::HealthControllableInst>()->SetTakeDamage(false);
      // Nobody walks after a leader: each stands where it is put.
      if (auto* follower = player->GetTypedComponent<tolv::ent::FollowControllableInst>())
        follower->SetFollowedEntity(nullptr);
      const bool shooter = std::strcmp(kPlayers[i], name) == 0;
      Stand(player,
            shooter ? at - vix::TVector3<float>(0.0f, 0.0f, 250.0f)
                    : at + vix::TVector3<float>(-150.0f + 100.0f * float(i), 0.0f, -450.0f),
            0.0f);
    }
    played.Frames(5);
    // Back on its spot, facing the grunt, before it fires.
    vix::ent::Entity* shooter = played.Find(name);
    shooter->GetTypedComponent<tolv::ent::SimpleMovableInst>()->Warp(at - vix::TVector3<float>(0.0f, 0.0f, 250.0f));
    shooter->GetTypedComponent<tolv::ent::SimpleMovableInst>()->SetHeading(0.0f);
    health->RestoreHealth();
    const float before = health->GetHealth();
    auto* chsm = shooter->GetTypedComponent<tolv::ent::ChsmControllableInst>();
    ASSERT_NE(chsm, nullptr);
    Printed([&] { chsm->TriggerActivate(chsm->FindTrigger(AddPooledString("/Machine/Trigger/DirAttack"))); });
    int flew = 0;
    for (int frame = 0; frame < 45 && health->GetHealth() == before; ++frame) {
      played.Frames(1);
      flew = std::max(flew, RocketsInFlight(played));
    }
    EXPECT_EQ(flew, 1);
    EXPECT_FLOAT_EQ(before - health->GetHealth(), 20.0f) << "the grunt at health " << health->GetHealth();
    // The blast script runs for 1.5 s from the hit.
    played.Frames(20);
    EXPECT_TRUE(blast() >= 0.0f && blast() < 1.0f) << "the grunt's \".rocket\" group did not start: " << blast();
    played.Frames(40);
    EXPECT_EQ(RocketsInFlight(played), 0) << "the spent rocket stays in the level";
  }
  PlayedLevel::App().mbNeverFollow = false;
  EXPECT_FALSE(Complains(played.PrintedSoFar())) << played.PrintedSoFar();
}

// Each character, standing against each enemy and facing it, attacks once
// through its machine: the enemy loses exactly the character's damage. Then
// the first character's attacks beat it, and its death takes it out of the
// level. An enemy that blows knock back is stood in its place again before
// each attack.
TEST(SamplePlay, EveryCharactersAttackReachesEveryEnemy) {
  int fights = 0;
  // 1_7 opens with its cinematic, which holds play while it runs; its boss
  // and the grunts of its hatch are fought in the play-through test.
  for (const std::string& level : kLevels) {
    if (level == "levels/1/7/1_7")
      continue;
    SCOPED_TRACE(level);
    PlayedLevel played(level);
    ASSERT_NE(played.Scene(), nullptr);
    PlayedLevel::App().mbNeverFollow = true; // no companion attacks of its own
    std::vector<vix::ent::Entity*> enemies;
    // The enemies as the world controller tells them (a prop with health,
    // such as 2_1's crate, is none).
    const auto* world = played.Find("world")->GetTypedComponent<tolv::WorldControllerInst>();
    ASSERT_NE(world, nullptr);
    for (vix::ent::Entity* entity : played.Scene()->GetActiveEntities())
      if (entity->GetTypedComponent<tolv::ent::HealthControllableInst>() != nullptr && world->EntityIsEnemy(entity))
        enemies.push_back(entity);
    for (vix::ent::Entity* enemy : enemies) {
      auto* health = enemy->GetTypedComponent<tolv::ent::HealthControllableInst>();
      const vix::TVector3<float> at = enemy->GetPosition();
      const float facing = enemy->GetTypedComponent<tolv::ent::SimpleMovableInst>()->GetHeading();
      for (const char* name : kPlayers) {
        SCOPED_TRACE(name);
        Stand(enemy, at, facing);
        // The attacker just outside the enemy's body, facing it; the others
        // in a row behind; nobody hurt by the enemy's blows meanwhile.
        for (size_t i = 0; i < std::size(kPlayers); ++i) {
          vix::ent::Entity* player = played.Find(kPlayers[i]);
          ASSERT_NE(player, nullptr);
          player->GetTypedComponent<tolv::ent::HealthControllableInst>()->SetTakeDamage(false);
          const bool attacker = std::strcmp(kPlayers[i], name) == 0;
          Stand(player,
                attacker ? at - vix::TVector3<float>(0.0f, 0.0f, 70.0f)
                         : at + vix::TVector3<float>(-150.0f + 100.0f * float(i), 0.0f, -230.0f),
                0.0f);
        }
        played.Frames(5);
        // A follower walks on by itself: back before it swings, on the
        // ground it has landed on.
        vix::ent::Entity* attacker = played.Find(name);
        attacker->GetTypedComponent<tolv::ent::SimpleMovableInst>()->Warp(at - vix::TVector3<float>(0.0f, 0.0f, 65.0f));
        attacker->GetTypedComponent<tolv::ent::SimpleMovableInst>()->SetHeading(0.0f);
        health->RestoreHealth();
        const float before = health->GetHealth();
        auto* chsm = attacker->GetTypedComponent<tolv::ent::ChsmControllableInst>();
        ASSERT_NE(chsm, nullptr);
        Printed([&] { chsm->TriggerActivate(chsm->FindTrigger(AddPooledString("/Machine/Trigger/Attack"))); });
        played.Frames(20);
        EXPECT_GT(Damage(attacker), 0.0f);
        EXPECT_FLOAT_EQ(before - health->GetHealth(), Damage(attacker))
            << enemy->GetName().c_str() << " at health " << health->GetHealth() << "; the attacker stands at "
            << attacker->GetPosition().x << " " << attacker->GetPosition().z;
        ++fights;
      }
      // Beaten: blow after blow until it is gone.
      vix::ent::Entity* grix = played.Find("/player/grix");
      Stand(grix, at - vix::TVector3<float>(0.0f, 0.0f, 65.0f), 0.0f);
      played.Frames(5);
      auto* chsm = grix->GetTypedComponent<tolv::ent::ChsmControllableInst>();
      for (int blow = 0; blow < 40 && played.IsActive(enemy); ++blow) {
        Stand(enemy, at, facing);
        Printed([&] { chsm->TriggerActivate(chsm->FindTrigger(AddPooledString("/Machine/Trigger/Attack"))); });
        played.Frames(30);
      }
      EXPECT_LE(health->GetHealth(), 0.0f) << "grix stands at " << grix->GetPosition().x << " " << grix->GetPosition().z;
      EXPECT_FALSE(played.IsActive(enemy)) << enemy->GetName().c_str() << " stays in the level after its death";
    }
    PlayedLevel::App().mbNeverFollow = false;
    EXPECT_FALSE(Complains(played.PrintedSoFar())) << played.PrintedSoFar();
  }
  EXPECT_EQ(fights, 8); // the grunt of 1_1 and the brute of 2_1 against the four characters
}

// ---------------------------------------------------------------------------
// Action sounds

struct ActionSound {
  const char* action;
  const char* archetype;
  const char* sound;
};

// Who makes which sound when: the characters' machines play "jump" on a
// jump, "land" on landing, "attack" on an attack and "hurt" when hurt; the
// effect component plays a character's "ihit" when its attack lands; the
// grunt's machine plays "attack" and "hurt", its death script "die"; every
// pickup's script plays "pickup".
const ActionSound kActionSounds[] = {
    {"jump", "player/grix", "jump"},        {"jump", "player/kesh", "jump"},
    {"jump", "player/quorr", "jump"},       {"jump", "player/tobble", "jump"},
    {"land", "player/grix", "land"},        {"land", "player/kesh", "land"},
    {"land", "player/quorr", "land"},       {"land", "player/tobble", "land"},
    {"attack", "player/grix", "attack"},    {"attack", "player/kesh", "attack"},
    {"attack", "player/quorr", "attack"},   {"attack", "player/tobble", "attack"},
    {"attack", "enemy/grunt", "attack"},    {"hit", "player/grix", "ihit"},
    {"hit", "player/kesh", "ihit"},         {"hit", "player/quorr", "ihit"},
    {"hit", "player/tobble", "ihit"},       {"hurt", "player/grix", "hurt"},
    {"hurt", "player/kesh", "hurt"},        {"hurt", "player/quorr", "hurt"},
    {"hurt", "player/tobble", "hurt"},      {"hurt", "enemy/grunt", "hurt"},
    {"death", "enemy/grunt", "die"},        {"pick-up", "pickup/skull", "pickup"},
    {"pick-up", "pickup/secretskull", "pickup"}, {"pick-up", "pickup/salvage01", "pickup"},
    {"pick-up", "pickup/salvage02", "pickup"},   {"pick-up", "pickup/salvage03", "pickup"},
    {"pick-up", "pickup/salvage04", "pickup"},   {"pick-up", "pickup/powercell", "pickup"},
    {"pick-up", "pickup/key", "pickup"},
};

double Rms(vix::lev2::AudioDeviceFMOD& device, int frames) {
  std::vector<float> out(size_t(frames) * 2, 0.0f);
  for (int at = 0; at < frames; at += 512)
    device.GetMixSystem().Render(out.data() + size_t(at) * 2, std::min(512, frames - at));
  double sum = 0;
  for (float v : out)
    sum += double(v) * v;
  return std::sqrt(sum / double(out.size()));
}

TEST(SamplePlay, EveryActionsSoundPlaysThroughTheMixer) {
  datacheck::Window();
  // The archetypes read once each; their banks loaded if nothing had yet.
  struct Found {
    const ActionSound* entry;
    const vix::lev2::AudioProgram* program;
    const tolv::ent::AudioEffectPlayData* single;
  };
  std::vector<Found> found;
  std::vector<vix::lev2::AudioBank*> banks;
  std::vector<vix::lev2::AudioBank*> loadedHere; // their samples are this mixer's already
  vix::lev2::AudioDeviceFMOD device(false);
  vix::lev2::AudioDevice* previous = vix::lev2::AudioDevice::ReplaceDevice(&device);
  for (const ActionSound& entry : kActionSounds) {
    SCOPED_TRACE(std::string(entry.action) + ": " + entry.archetype + " \"" + entry.sound + "\"");
    // Read as the game reads a shared archetype: an asset kept for the run.
    const std::string path = std::string("data://archetypes/") + entry.archetype;
    vix::ent::ArchetypeAsset* asset = nullptr;
    const std::string read = Printed([&] { asset = vix::asset::LoadAsset<vix::ent::ArchetypeAsset>(path.c_str()); });
    EXPECT_FALSE(Complains(read)) << read;
    ASSERT_NE(asset, nullptr);
    vix::ent::Archetype* archetype = asset->GetArchetype();
    ASSERT_NE(archetype, nullptr);
    const auto* audio = archetype->GetComponentDataTable().GetTypedData<tolv::ent::AudioEffectComponentData>();
    ASSERT_NE(audio, nullptr);
    auto sound = audio->GetSoundMap().find(AddPooledString(entry.sound));
    ASSERT_NE(sound, audio->GetSoundMap().end()) << "no such sound";
    const auto* single = dynamic_cast<const tolv::ent::AudioEffectPlayData*>(sound->second);
    ASSERT_NE(single, nullptr);
    auto bank = audio->GetBankMap().find(single->mBankName);
    ASSERT_NE(bank, audio->GetBankMap().end()) << "no bank " << single->mBankName.c_str();
    ASSERT_NE(bank->second, nullptr);
    if (!bank->second->IsLoaded()) {
      ASSERT_TRUE(device.LoadBank(bank->second)) << bank->second->GetName().c_str();
      loadedHere.push_back(bank->second);
    }
    const vix::lev2::AudioProgram* program = bank->second->FindProgram(single->mProgramName);
    ASSERT_NE(program, nullptr) << "no program " << single->mProgramName.c_str();
    if (std::find(banks.begin(), banks.end(), bank->second) == banks.end())
      banks.push_back(bank->second);
    found.push_back(Found{&entry, program, single});
  }

  // Each sound through this mixer, the banks' samples lent to it.
  std::vector<std::pair<vix::lev2::AudioSample*, void*>> lent;
  for (vix::lev2::AudioBank* bank : banks) {
    if (std::find(loadedHere.begin(), loadedHere.end(), bank) != loadedHere.end())
      continue;
    for (int i = 0; i < bank->GetNumSamples(); ++i) {
      lent.emplace_back(bank->GetSample(i), bank->GetSample(i)->mpDeviceSound);
      bank->GetSample(i)->mpDeviceSound = nullptr;
    }
    device.LoadBankSamples(bank);
  }
  for (const Found& f : found) {
    SCOPED_TRACE(std::string(f.entry->action) + ": " + f.entry->archetype + " \"" + f.entry->sound + "\"");
    vix::lev2::AudioInstrumentPlayParam params;
    params.miNote = f.single->miNote;
    params.miVelocity = f.single->miVelocity;
    vix::lev2::AudioInstrumentPlayback* playback = device.PlaySound(f.program, params);
    ASSERT_NE(playback, nullptr);
    EXPECT_GT(Rms(device, 2205), 1e-3) << "silent";
    playback->Stop();
    Rms(device, 2205);
    device.Update(0.05f); // the stopped playback's slot free again
  }
  for (vix::lev2::AudioBank* bank : banks)
    device.DestroyBank(bank);
  for (auto& [sample, sound] : lent)
    sample->mpDeviceSound = sound;
  vix::lev2::AudioDevice::ReplaceDevice(previous);
}

} // namespace
