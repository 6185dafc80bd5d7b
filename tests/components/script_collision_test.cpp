// The collision rules of the script controllable: which groups a collision
// between a player character and another entity starts, by the primitives'
// names and the source's name, with the collision visible to the started
// scripts through the invocation context.
#include "script_fixtures.h"

#include "common/components/control/ScriptControllable.h"
#include "common/events/collision_events.h"

#include <gtest/gtest.h>

namespace {

using comptest::CaptureOutput;
using comptest::P;
using scripttest::ScriptScene;
using tolv::ent::ScriptControllableData;
using tolv::ent::ScriptControllableInst;

// Every group the rules may start, each with its own script.
const char* const kGroups[] = {"player_collide",        "player_collide.grix",   "player_collide.kesh",
                               "player_collide.tobble", "player_collide.quorr",  "player_collide.rocket",
                               "player_collide.not_rocket", "attack",             "attack.grix",
                               "attack.kesh",           "attack.tobble",         "attack.quorr",
                               "attack.rocket",         "attack.not_rocket",     "ihit"};

// Maps each group to a script file of its own by cutting the four characters of .qsc from the
// served path and adding the group: a path ending in late.qsc becomes late_attack.grix.qsc for
// attack.grix. These must match the names SetUp writes.
ScriptControllableData* AllGroups() {
  auto* data = new ScriptControllableData();
  const std::string path = scripttest::ServeScript("late.qsc");
  for (const char* group : kGroups)
    data->GetScriptMap().insert(P(group), vix::file::Path((path.substr(0, path.size() - 4) + "_" + group + ".qsc").c_str()));
  return data;
}

// Each test gets a fresh scene with two receivers, prop and hero, that carry all the groups, and
// four further entities that carry none.
class ScriptCollisionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The files are written before the scene is described and started. Separate files give each
    // group its own record, which is how Collide tells the groups apart.
    for (const char* group : kGroups)
      comptest::WriteDataFile(std::string("script/late_") + group + ".qsc", "0 Script:Print(\"x\")\n");
    mScene.Describe("prop", ScriptScene::Kind::Prop, {AllGroups()});
    mScene.Describe("hero", ScriptScene::Kind::Player, {AllGroups()});
    for (const char* name : {"/player/grix", "/player/quorr", "/player/rocket/<spawn>"})
      mScene.Describe(name, ScriptScene::Kind::Player, {});
    mScene.Describe("rock", ScriptScene::Kind::Prop, {});
    CaptureOutput([&] { mScene.Start(); });
  }

  // The groups running on the receiver after the collision, in group order.
  std::vector<std::string> Collide(const char* receiver, const char* source, const char* sourceKey,
                                   const char* destKey) {
    auto* scripts = mScene.Component<ScriptControllableInst>(receiver);
    // The table runs many cases against one scene, so scripts left running by the previous case
    // must stop first or they would count again.
    scripts->StopAllScripts();
    tolv::ent::event::CollisionEvent event;
    event.SetSourceEntity(mScene.Find(source));
    event.SetSourceCollisionPrimitiveKey(P(sourceKey));
    event.SetDestCollisionPrimitiveKey(P(destKey));
    EXPECT_TRUE(scripts->Notify(&event));
    std::vector<std::string> out;
    for (const char* group : kGroups) {
      // The lookup relies on the group being mapped, so the receiver must be prop or hero.
      auto entry = scripts->GetGroups().find(P(group));
      // A time of zero counts as running, so a script that has just started is included.
      if (scripts->FindRecord(entry->second)->mPlayer.GetTime() >= 0.0f)
        out.push_back(group);
    }
    return out;
  }

  // Declared before the scene, so it exists before the scene is built and outlives it.
  scripttest::ContextApplication mApplication;
  ScriptScene mScene;
};

using Groups = std::vector<std::string>;

TEST_F(ScriptCollisionTest, RulesByArchetypeKeysAndName) {
  struct Case {
    const char* receiver;
    const char* source;
    const char* sourceKey;
    const char* destKey;
    Groups started;
  };
  // Expected lists follow the order of kGroups, since whole vectors are compared. A grix body hit
  // on prop gives the plain group, the grix group and not_rocket; for rocket the not_rocket group
  // is absent.
  const Case cases[] = {
      {"prop", "/player/grix", "body", "hull", {"player_collide", "player_collide.grix", "player_collide.not_rocket"}},
      {"prop", "/player/quorr", "body", "body", {"player_collide", "player_collide.quorr", "player_collide.not_rocket"}},
      {"prop", "/player/rocket/<spawn>", "body", "x", {"player_collide", "player_collide.rocket"}},
      {"prop", "/player/grix", "attack2", "body", {"attack", "attack.grix", "attack.not_rocket"}},
      {"prop", "/player/rocket/<spawn>", "attack", "body", {"attack", "attack.rocket"}},
      {"prop", "/player/grix", "attack4", "body", {}},   // not an attack primitive
      {"prop", "/player/grix", "attack", "hull", {}},    // not this entity's body
      {"hero", "rock", "body", "attack3", {"ihit"}},     // this player struck the source's body
      {"hero", "rock", "body", "hull", {}},
      {"hero", "rock", "attack", "body", {}},            // a non-player's attack
      {"hero", "/player/grix", "body", "attack", {}},    // two players
      {"prop", "rock", "body", "body", {}},              // no player at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(Collide(c.receiver, c.source, c.sourceKey, c.destKey), c.started)
        << c.receiver << " <- " << c.source << " " << c.sourceKey << "/" << c.destKey;
}

TEST_F(ScriptCollisionTest, StartedScriptsKeepTheCollision) {
  Collide("prop", "/player/grix", "body", "hull");
  auto* scripts = mScene.Component<ScriptControllableInst>("prop");
  const auto* record = scripts->FindRecord(scripts->GetGroups().find(P("player_collide"))->second);
  // The event Collide sent was a local and is gone by now, so the record must hold one of its own.
  // The cast gives null for a missing event or another type, which the assertion catches.
  auto* kept = dynamic_cast<const tolv::ent::event::CollisionEvent*>(record->mpEvent);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetSourceEntity(), mScene.Find("/player/grix"));
  EXPECT_EQ(record->mpReceiver, mScene.Find("prop"));
  // Any context entered while handling the collision must have been left again.
  EXPECT_EQ(mApplication.Context().GetDepth(), 0u);
}

} // namespace
