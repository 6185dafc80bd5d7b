// The game triggers in machine fixtures, driven as the state-machine
// component drives them: each case starts a fresh instance, sends events
// through the machine, runs updates (queued actions, then the tick) and
// compares the trigger events raised, the active states and the triggers
// left true. One fixture per tree shape.
#include "trigger_driver.h"
#include "world_testing.h"

#include "common/events/animation_events.h"
#include "common/events/collision_events.h"
#include "common/events/health_events.h"
#include "common/events/surface_events.h"
#include "common/events/timer_events.h"
#include "common/triggers/game_triggers.h"
#include "testing/ent_test_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tolv::ent;
using namespace tolv::ent::event;

struct TriggerCase {
  const char* name;
  std::vector<std::string> steps;
  std::string raised;
  std::string active;
  std::string left_true;
};

class TriggerTest : public ::testing::Test {
protected:
  void SetUp() override { worldtest::InitializeOnce(); }

  vix::ent::Entity* Named(const std::string& name) {
    auto& slot = mEntities[name];
    if (slot == nullptr) {
      mData.push_back(std::make_unique<vix::ent::EntData>());
      mData.back()->SetName(name.c_str());
      slot = std::make_unique<vix::ent::Entity>(mData.back().get(), &mScene);
    }
    return slot.get();
  }

  // "killed", "hurt", "healed", "knocked", "health", "floor", "fall",
  // "ping" (an event no trigger knows), "hit:<source entity>:<dest key>"
  // (no source entity when empty), "timer:<name>", "anim:<name>".
  std::unique_ptr<vix::event::Event> MakeEvent(const std::string& word) {
    const size_t colon = word.find(':');
    const std::string kind = word.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : word.substr(colon + 1);
    if (kind == "killed") return std::make_unique<KilledEvent>();
    if (kind == "hurt") return std::make_unique<HurtEvent>();
    if (kind == "healed") return std::make_unique<HealedEvent>();
    if (kind == "knocked") return std::make_unique<KnockedbackEvent>();
    if (kind == "health") return std::make_unique<HealthEvent>(55.0f);
    if (kind == "floor") return std::make_unique<FloorCollisionEvent>();
    if (kind == "fall") return std::make_unique<FallCollisionEvent>();
    if (kind == "ping") return std::make_unique<enttest::PingEvent>();
    if (kind == "timer") return std::make_unique<TimerExpiredEvent>(rest.c_str());
    if (kind == "anim") return std::make_unique<AnimFinishEvent>(rest.c_str());
    if (kind == "hit") {
      const std::string source = rest.substr(0, rest.find(':'));
      const std::string dest = rest.substr(rest.find(':') + 1);
      return std::make_unique<CollisionEvent>(source.empty() ? nullptr : Named(source),
                                              vix::AddPooledString("attack"), dest.c_str());
    }
    ADD_FAILURE() << "no event " << word;
    return std::make_unique<enttest::PingEvent>();
  }

  void Step(worldtest::TriggerDriver& driver, const std::string& step) {
    if (step == "update") {
      driver.Update();
    } else if (step[0] == '+' || step[0] == '-') {
      const vix::chsm::Trigger* trigger = driver.Find(step.substr(1));
      ASSERT_NE(trigger, nullptr) << step;
      trigger->SetState(driver.Instance(), step[0] == '+');
    } else {
      driver.Send(*MakeEvent(step));
    }
  }

  template <size_t N> void Check(const char* fixture, const TriggerCase (&cases)[N]) {
    worldtest::TriggerDriver driver(fixture);
    ASSERT_NE(driver.Machine(), nullptr) << fixture;
    for (const TriggerCase& c : cases) {
      SCOPED_TRACE(c.name);
      driver.Reset();
      for (const std::string& step : c.steps)
        Step(driver, step);
      EXPECT_EQ(driver.Raised(), c.raised);
      EXPECT_EQ(driver.Active(), "Root " + std::string(c.active));
      EXPECT_EQ(driver.True(), c.left_true);
    }
  }

  vix::ent::SceneInst mScene;
  std::vector<std::unique_ptr<vix::ent::EntData>> mData;
  std::map<std::string, std::unique_ptr<vix::ent::Entity>> mEntities;
};

// Killed, Hurt and Knocked (KilledTrigger, HurtTrigger, KnockedbackTrigger);
// Health (HealthTrigger) over KilledInside (KilledTrigger); Alive (NotTrigger)
// over Dead (KilledTrigger); Lonely, a NotTrigger without children; Never, a
// FalseTrigger. States: Fine -Killed-> Down, Fine -Hurt-> Hurting,
// Hurting -Killed-> Down, Down -Alive-> Fine.
TEST_F(TriggerTest, HealthAndLogicTriggers) {
  const TriggerCase cases[] = {
      {"an event no trigger knows turns only the not-triggers on",
       {"ping"}, "Alive+ Lonely+", "Fine", "Alive Lonely"},
      {"a kill sets the killed triggers, also below the health trigger, and clears the not",
       {"ping", "killed"},
       "Alive+ Lonely+ Killed+ Health/KilledInside+ Alive/Dead+ Alive-", "Down",
       "Killed Health/KilledInside Alive/Dead Lonely"},
      {"the tick drops the momentary triggers; the not stays false until the next event",
       {"ping", "killed", "update"},
       "Alive+ Lonely+ Killed+ Health/KilledInside+ Alive/Dead+ Alive-", "Down", "Lonely"},
      {"the next event sets the not again, which leaves Down",
       {"ping", "killed", "update", "ping"},
       "Alive+ Lonely+ Killed+ Health/KilledInside+ Alive/Dead+ Alive- Alive+", "Fine",
       "Alive Lonely"},
      {"a heal in the same frame clears the kill silently: one rise only",
       {"killed", "healed"},
       "Killed+ Health/KilledInside+ Alive/Dead+ Lonely+ Alive+", "Fine", "Alive Lonely"},
      {"a health event sets the health trigger and goes no further",
       {"health"}, "Health+ Alive+ Lonely+", "Fine", "Health Alive Lonely"},
      {"hurt", {"hurt"}, "Hurt+ Alive+ Lonely+", "Hurting", "Hurt Alive Lonely"},
      {"knocked back", {"knocked", "update"}, "Knocked+ Alive+ Lonely+", "Fine", "Alive Lonely"},
      {"a false trigger set from outside falls at the next event of any class",
       {"+Never", "update", "timer:A"}, "Never+ Alive+ Lonely+ Never-", "Fine",
       "Alive Lonely"},
  };
  Check("health.qsx", cases);
}

// Falling (FallCollisionTrigger), OnFloor (FloorCollisionTrigger) and Landed
// (FloorCollisionTrigger with Duration false in the file). States:
// Air -OnFloor-> Ground, Ground -Falling-> Air.
TEST_F(TriggerTest, FloorAndFallTriggers) {
  const TriggerCase cases[] = {
      {"a landing", {"floor"}, "OnFloor+ Landed+", "Ground", "OnFloor Landed"},
      {"a second landing changes nothing; the fall raises the floor's fall too",
       {"floor", "floor", "fall"}, "OnFloor+ Landed+ Falling+ OnFloor-", "Air", "Falling"},
      {"without Duration the floor trigger is a pulse of one update",
       {"floor", "update", "floor"}, "OnFloor+ Landed+ Landed+", "Ground", "OnFloor Landed"},
      {"the persistent pair keeps its state through the tick",
       {"fall", "update", "update"}, "Falling+", "Air", "Falling"},
      {"other events leave them alone", {"killed", "ping"}, "", "Air", ""},
  };
  Check("surface.qsx", cases);
}

// Hit (CollisionTrigger) over grix and body (NamedCollisionTrigger), kesh (a
// plain trigger) and quorr (NamedTimerExpiredTrigger); body
// (NamedCollisionTrigger) under the root; Timer (TimerExpiredTrigger) over A
// and B; Anim (AnimFinishTrigger) over run, jump (a plain trigger, then a
// NamedAnimFinishTrigger), fall (a NamedAnimFinishTrigger, then a plain
// trigger). States: Idle -Hit-> Struck, Idle -Timer/B-> Waited,
// Idle -Anim/jump-> Jumped.
TEST_F(TriggerTest, RoutingTriggers) {
  const TriggerCase cases[] = {
      {"a child named after the source compares its name with the dest key",
       {"hit:grix:body"}, "Hit+ body+", "Struck", "Hit body"},
      {"and activates when they agree", {"hit:grix:grix"}, "Hit+ Hit/grix+", "Struck",
       "Hit Hit/grix"},
      {"named body under both", {"hit:body:body"}, "Hit+ Hit/body+ body+", "Struck",
       "Hit Hit/body body"},
      {"a plain child is not routed to", {"hit:kesh:kesh"}, "Hit+", "Struck", "Hit"},
      {"nor a named child of another class", {"hit:quorr:quorr"}, "Hit+", "Struck", "Hit"},
      {"a collision without a source entity only activates", {"hit::grix"}, "Hit+", "Struck",
       "Hit"},
      {"a collision from an entity without a child of its name", {"hit:tobble:body"},
       "Hit+ body+", "Struck", "Hit body"},
      {"timer B reaches child B only", {"timer:B"}, "Timer+ Timer/B+", "Waited", "Timer Timer/B"},
      {"timer C reaches no child", {"timer:C"}, "Timer+", "Idle", "Timer"},
      {"the tick drops the momentary triggers", {"timer:A", "update", "timer:A"},
       "Timer+ Timer/A+ Timer+ Timer/A+", "Idle", "Timer Timer/A"},
      {"a finished animation", {"anim:run"}, "Anim+ Anim/run+", "Idle", "Anim Anim/run"},
      {"the last child of the name is the one routed to", {"anim:jump"}, "Anim+ Anim/jump+",
       "Jumped", "Anim Anim/jump"},
      {"when the last child of the name is plain, nothing is routed", {"anim:fall"}, "Anim+",
       "Idle", "Anim"},
      {"other events reach no routing trigger", {"killed", "floor", "ping"}, "", "Idle", ""},
  };
  Check("routing.qsx", cases);
}

// The answer of each rule: whether it recognised the event.
TEST_F(TriggerTest, EachRuleAnswersWhetherItKnowsTheEvent) {
  struct Answer {
    const char* fixture;
    const char* trigger;
    const char* event;
    bool answer;
  } answers[] = {
      {"health.qsx", "Killed", "killed", true},     {"health.qsx", "Killed", "healed", true},
      {"health.qsx", "Killed", "hurt", false},      {"health.qsx", "Hurt", "hurt", true},
      {"health.qsx", "Hurt", "killed", false},      {"health.qsx", "Knocked", "knocked", true},
      {"health.qsx", "Knocked", "ping", false},     {"health.qsx", "Health", "health", true},
      {"health.qsx", "Health", "killed", true},     {"health.qsx", "Health", "ping", false},
      {"health.qsx", "Alive", "ping", true},        {"health.qsx", "Never", "ping", true},
      {"surface.qsx", "Falling", "fall", true},     {"surface.qsx", "Falling", "floor", true},
      {"surface.qsx", "OnFloor", "killed", false},  {"routing.qsx", "Hit", "hit:grix:x", true},
      {"routing.qsx", "Hit", "timer:A", false},     {"routing.qsx", "body", "hit:grix:x", true},
      {"routing.qsx", "body", "anim:body", false},  {"routing.qsx", "Timer", "timer:Z", true},
      {"routing.qsx", "Timer/A", "timer:Z", true},  {"routing.qsx", "Timer/A", "anim:A", false},
      {"routing.qsx", "Anim", "anim:Z", true},      {"routing.qsx", "Anim/run", "anim:Z", true},
      {"routing.qsx", "Anim/run", "timer:run", false},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(std::string(a.trigger) + " " + a.event);
    worldtest::TriggerDriver driver(a.fixture);
    const vix::chsm::Trigger* trigger = driver.Find(a.trigger);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->HandleEvent(driver.Instance(), MakeEvent(a.event).get()), a.answer);
  }
}

// The machine's tick reaches a game trigger through HandleTick, as it does
// every trigger: a momentary one falls, a persistent one keeps its state, and
// the tick is no event for the rule (the not-trigger does not re-evaluate).
TEST_F(TriggerTest, ATickHandedToAGameTriggerSweepsItLikeAnyTrigger) {
  worldtest::TriggerDriver routing("routing.qsx");
  routing.Send(*MakeEvent("hit:grix:grix"));
  vix::chsm::TickEvent tick;
  EXPECT_TRUE(routing.Find("Hit")->HandleEvent(routing.Instance(), &tick));
  EXPECT_EQ(routing.True(), "");

  worldtest::TriggerDriver health("health.qsx");
  health.Send(*MakeEvent("ping"));
  health.Send(*MakeEvent("killed"));
  EXPECT_TRUE(health.Find("Alive")->HandleEvent(health.Instance(), &tick));
  EXPECT_EQ(health.True(), "Killed Health/KilledInside Lonely");
  EXPECT_EQ(health.Raised(), "Alive+ Lonely+ Killed+ Health/KilledInside+ Alive/Dead+ Alive-");
}

TEST_F(TriggerTest, EveryTriggerClassIsRegisteredWithItsDurationDefault) {
  struct Row {
    const char* name;
    bool duration;
  } rows[] = {
      {"NotTrigger", true},          {"FalseTrigger", true},
      {"FallCollisionTrigger", true}, {"FloorCollisionTrigger", true},
      {"CollisionTrigger", false},   {"NamedCollisionTrigger", false},
      {"TimerExpiredTrigger", false}, {"NamedTimerExpiredTrigger", false},
      {"AnimFinishTrigger", false},  {"NamedAnimFinishTrigger", false},
      {"KnockedbackTrigger", false}, {"KilledTrigger", false},
      {"HurtTrigger", false},        {"HealthTrigger", false},
  };
  ASSERT_EQ(tolv::WorldTriggerClasses().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const vix::rtti::Class* clazz = tolv::WorldTriggerClasses()[i];
    EXPECT_STREQ(clazz->Name().c_str(), rows[i].name);
    EXPECT_EQ(vix::rtti::Class::FindClass(vix::PieceString(rows[i].name)), clazz);
    EXPECT_EQ(clazz->Parent(), vix::chsm::Trigger::GetClassStatic());
    std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
    auto* trigger = static_cast<vix::chsm::Trigger*>(
        vix::chsm::Trigger::GetClassStatic()->Cast(made.get()));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->IsPersistent(), rows[i].duration);
    EXPECT_STREQ(trigger->GetName().c_str(), "");
    // Only Duration, inherited: the game triggers describe nothing of their own.
    EXPECT_EQ(static_cast<const vix::object::ObjectClass*>(clazz)->Description().Properties().size(),
              0u);
  }
}

} // namespace
