// The ground controllable: locomotion animations chosen from the measured
// horizontal speed, the conveyor, turning toward the motive, knock-backs,
// the switches and the animation queue's hand-over.
#include "common/events/control_events.h"
#include "common/events/health_events.h"
#include "ground_fixtures.h"
#include "vix/object/LoadObject.h"
#include "vix/reflect/IObjectProperty.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using comptest::P;
using locotest::Character;
using locotest::Parts;
using locotest::Vec3;
using tolv::ent::GroundControllableData;
using tolv::ent::GroundControllableInst;

constexpr float kGroundDt = 0.1f;

// Sets the horizontal velocity (split 3 : 4 between x and z so that the
// measure must be the length) and runs one ground update.
void Measure(Character& c, float speed) {
  c.Movable().SetVelocity(Vec3(0.6f * speed, 0.0f, 0.8f * speed));
  c.Ground()->Update(&c.Scene().Scene(), kGroundDt);
}

TEST(GroundControllable, DataDefaultsFamilyAndFunctions) {
  comptest::InitializeOnce();
  GroundControllableData data;
  EXPECT_EQ(data.GetWalkSpeed(), 250.0f);
  EXPECT_EQ(data.GetRunSpeed(), 500.0f);
  EXPECT_EQ(data.GetHeadingSpeed(), 360.0f);
  EXPECT_STREQ(data.GetFamily().c_str(), "motion");
  const auto& description = GroundControllableData::GetClassStatic()->Description();
  for (const char* name : {"WalkSpeed", "RunSpeed", "HeadingSpeed"}) {
    SCOPED_TRACE(name);
    const auto* property = description.FindProperty(name);
    ASSERT_NE(property, nullptr);
    EXPECT_STREQ(property->GetAnnotation("editor.range.min").c_str(), "0.0");
  }
  EXPECT_STREQ(description.FindProperty("HeadingSpeed")->GetAnnotation("editor.range.max").c_str(), "1440.0");
  EXPECT_STREQ(description.FindProperty("RunSpeed")->GetAnnotation("editor.range.max").c_str(), "10000.0");
  // Listed by name.
  const std::vector<std::string> expected = {"Disable",     "Enable",       "GetHeadingSpeed",
                                             "GetRunSpeed", "GetWalkSpeed", "IsEnabled"};
  EXPECT_EQ(comptest::FunctionNames(GroundControllableInst::GetClassStatic()), expected);
}

// Horizontal speed to the animations on both masks and their rate.
TEST(GroundControllable, SpeedsChooseTheLocomotionAndItsRate) {
  struct Case {
    float walk, run, speed;
    const char* lower;
    const char* upper;
    float rate;
  };
  const Case cases[] = {
      {250, 500, 0.0f, "idle/0", "idle/0", 1.0f},
      {250, 500, 0.09f, "idle/0", "idle/0", 1.0f},
      {250, 500, 0.2f, "walk/1", "walk/0", 0.5004f},
      {250, 500, 125, "walk/1", "walk/0", 0.75f},
      {250, 500, 250, "walk/1", "walk/0", 1.0f},
      {250, 500, 375, "run/1", "run/0", 0.75f},
      {250, 500, 500, "run/1", "run/0", 1.0f},
      {250, 500, 750, "run/1", "run/0", 1.5f},
      // Never runs when the run speed is not above the walk speed.
      {250, 200, 400, "walk/1", "walk/0", 1.3f},
      {250, 250, 1000, "walk/1", "walk/0", 2.5f},
      // A walk speed of zero walks at its own rate instead of dividing by
      // zero.
      {0, 0, 100, "walk/1", "walk/0", 1.0f},
      {0.005f, 0, 100, "walk/1", "walk/0", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.walk << " " << c.run << " " << c.speed);
    Character hero;
    hero.GroundData().SetWalkSpeed(c.walk);
    hero.GroundData().SetRunSpeed(c.run);
    hero.Scene().Controller()->SetConveyorEnabled(false);
    hero.Ground()->Enable();
    Measure(hero, c.speed);
    EXPECT_EQ(hero.Playing("lower"), c.lower);
    EXPECT_EQ(hero.Playing("upper"), c.upper);
    EXPECT_NEAR(hero.Rate("lower"), c.rate, 1e-4f);
    EXPECT_NEAR(hero.Rate("upper"), c.rate, 1e-4f);
    EXPECT_EQ(hero.Ground()->IsIdle(), std::string(c.lower) == "idle/0");
  }
}

// Coming to rest after a run lowers the run's priority on the lower body.
TEST(GroundControllable, SequenceOfSpeedsFollowsEachFrame) {
  Character hero;
  hero.Scene().Controller()->SetConveyorEnabled(false);
  hero.Ground()->Enable();
  const struct {
    float speed;
    const char* lower;
    float rate;
  } frames[] = {{0, "idle/0", 1.0f}, {50, "walk/1", 0.6f}, {600, "run/1", 1.2f}, {0, "idle/0", 1.0f}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.speed);
    Measure(hero, f.speed);
    EXPECT_EQ(hero.Playing("lower"), f.lower);
    EXPECT_NEAR(hero.Rate("lower"), f.rate, 1e-5f);
  }
}

TEST(GroundControllable, ConveyorIsSubtractedOnlyWhileItMovesCharacters) {
  // The scene's conveyor moves at (3, 4): a character carried at that
  // velocity measures 0 and idles.
  Character hero;
  hero.Scene().Controller()->SetConveyorEnabled(true);
  hero.Ground()->Enable();
  hero.Movable().SetVelocity(Vec3(3, 0, 4));
  hero.Ground()->Update(&hero.Scene().Scene(), kGroundDt);
  EXPECT_EQ(hero.Playing("lower"), "idle/0");
  // During a cinematic the conveyor stops: the same velocity walks at 5.
  hero.Scene().Controller()->SetCinematicRunning(true);
  hero.Ground()->Update(&hero.Scene().Scene(), kGroundDt);
  EXPECT_EQ(hero.Playing("lower"), "walk/1");
  EXPECT_NEAR(hero.Rate("lower"), 5.0f / 250.0f * 0.5f + 0.5f, 1e-6f);
}

TEST(GroundControllable, NothingHappensBeforeItIsEnabled) {
  Character hero;
  Measure(hero, 300);
  EXPECT_EQ(hero.Playing("lower"), "-");
  hero.Movable().SetMotive(Vec3(1, 0, 0));
  hero.Ground()->Update(&hero.Scene().Scene(), kGroundDt);
  EXPECT_EQ(hero.Movable().GetHeading(), 0.0f);
}

TEST(GroundControllable, TurnsTowardTheMotiveAboveTheThreshold) {
  struct Case {
    Vec3 motive;
    float headings[2];
  };
  const Case cases[] = {
      {Vec3(0.05f, 0, 0.049f), {0.0f, 0.0f}},  // squared length below 0.005: no turn
      {Vec3(0.06f, 0, 0.06f), {36.0f, 45.0f}}, // 360 degrees a second for 0.1 s
      {Vec3(-1, 0, 0), {-36.0f, -72.0f}},
      {Vec3(0, 5, 0), {0.0f, 0.0f}}, // upward only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.motive.x << " " << c.motive.y << " " << c.motive.z);
    Character hero;
    hero.Ground()->Enable();
    for (float expected : c.headings) {
      hero.Movable().SetAngularVelocity(7.0f);
      hero.Movable().SetMotive(c.motive);
      hero.Ground()->Update(&hero.Scene().Scene(), kGroundDt);
      EXPECT_NEAR(hero.Movable().GetHeading(), expected, 1e-3f);
      EXPECT_EQ(hero.Movable().GetAngularVelocity(), 0.0f);
    }
  }
}

// Attackers around and above a character at (1000, 0, 1000): it faces the
// attacker, is stopped, its motive switched off and pushed away.
TEST(GroundControllable, KnockbacksFaceTheAttackerAndPushAway) {
  struct Case {
    const char* name;
    Vec3 attacker;
    float base, excess;
    float heading;
    Vec3 velocity;
  };
  const float h = 500.0f * std::sqrt(0.5f);
  const Case cases[] = {
      {"ahead", Vec3(1000, 0, 1100), 200, 30, 0.0f, Vec3(0, 0, -500)},
      {"right", Vec3(1100, 0, 1000), 200, 30, 90.0f, Vec3(-500, 0, 0)},
      {"behind left", Vec3(970, 0, 960), 200, 30, -143.1301f, Vec3(300, 0, 400)},
      {"no excess", Vec3(1000, 0, 900), 150, 0, 180.0f, Vec3(0, 0, 150)},
      {"above at 45 degrees", Vec3(1100, 100, 1000), 200, 30, 90.0f, Vec3(-h, 0, 0)},
      {"straight above", Vec3(1000, 50, 1000), 200, 30, 0.0f, Vec3(0, 0, 0)},
      {"same place", Vec3(1000, 0, 1000), 200, 30, 0.0f, Vec3(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Character hero;
    hero.Movable().SetHeading(33.0f);
    hero.Movable().SetVelocity(Vec3(10, 20, 30));
    hero.Movable().SetAngularVelocity(5.0f);
    tolv::ent::event::KnockedbackEvent event(c.attacker, c.base, c.excess);
    // Handled whether ground control is on or not.
    EXPECT_TRUE(hero.Hero().Notify(&event));
    EXPECT_NEAR(hero.Movable().GetHeading(), c.heading, 1e-3f);
    EXPECT_EQ(hero.Movable().GetAngularVelocity(), 0.0f);
    const Vec3 v = hero.Movable().GetVelocity();
    EXPECT_NEAR(v.x, c.velocity.x, 1e-2f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, c.velocity.z, 1e-2f);
    EXPECT_FALSE(hero.Movable().IsMotiveEnabled());
  }
}

TEST(GroundControllable, ControlEventsSwitchAndDisableLowersPriorities) {
  Character hero;
  EXPECT_FALSE(hero.Ground()->IsEnabled());
  hero.Scene().Controller()->SetConveyorEnabled(false);
  tolv::ent::event::GroundControlEvent on(true);
  EXPECT_TRUE(hero.Hero().Notify(&on));
  EXPECT_TRUE(hero.Ground()->IsEnabled());
  Measure(hero, 600);
  EXPECT_EQ(hero.Playing("lower"), "run/1");
  tolv::ent::event::GroundControlEvent off(false);
  EXPECT_TRUE(hero.Hero().Notify(&off));
  EXPECT_FALSE(hero.Ground()->IsEnabled());
  EXPECT_EQ(hero.Playing("lower"), "run/0");
  // Disabled: the last locomotion keeps running.
  Measure(hero, 0);
  EXPECT_EQ(hero.Playing("lower"), "run/0");
  // Other events are not the ground controllable's.
  tolv::ent::event::AirControlEvent air(true);
  EXPECT_FALSE(hero.Ground()->Notify(&air));
  // A new start switches it off again.
  hero.Ground()->Enable();
  hero.Ground()->Start(&hero.Scene().Scene(), vix::TMatrix4<float>());
  EXPECT_TRUE(hero.Ground()->IsEnabled()) << "Start runs once until the next Stop";
}

// The animation queue takes the character from ground control and gives it
// back after its last entry, unless that entry loops.
TEST(GroundControllable, AnimationQueueHandsOverGroundControl) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    Character hero;
    hero.Ground()->Enable();
    hero.Anim()->QueueAnimation(P("walk"), 1.0f, 0.0f, loop);
    EXPECT_FALSE(hero.Ground()->IsEnabled());
    // 31 frames at 30 a second: the entry ends within 1.05 s.
    for (int i = 0; i < 7; ++i)
      hero.Anim()->Update(0.15f);
    EXPECT_EQ(hero.Ground()->IsEnabled(), !loop);
  }
}

} // namespace

namespace {

// The three data classes read from their object files; a value that is not
// a number loses only itself.
TEST(LocomotionData, ObjectFilesAreRead) {
  comptest::InitializeOnce();
  auto load = [](const char* name) {
    const std::string path = std::string(vixtest::TestDataDir()) + "/components/" + name;
    std::unique_ptr<vix::Object> object;
    const std::string out = comptest::CaptureOutput([&] { object.reset(vix::LoadObject(path.c_str())); });
    return std::make_pair(std::move(object), out);
  };
  auto [ground, groundOut] = load("ground_data.qsx");
  auto* g = dynamic_cast<GroundControllableData*>(ground.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetWalkSpeed(), 120.0f);
  EXPECT_EQ(g->GetRunSpeed(), 500.0f);
  EXPECT_EQ(g->GetHeadingSpeed(), 90.5f);
  EXPECT_NE(groundOut.find("RunSpeed"), std::string::npos) << groundOut;
  auto [air, airOut] = load("air_data.qsx");
  auto* a = dynamic_cast<tolv::ent::AirControllableData*>(air.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetJumpHeight(), 100.0f);
  EXPECT_EQ(airOut, "");
  auto [cine, cineOut] = load("cine_data.qsx");
  EXPECT_NE(dynamic_cast<tolv::ent::CineControllableData*>(cine.get()), nullptr);
  EXPECT_EQ(cineOut, "");
}

} // namespace

namespace {

// The "idle" script group starts when the character comes to rest and stops
// when it moves off, only on a change; "Disable" stops it while resting.
TEST(GroundControllable, IdleScriptsFollowRestingChanges) {
  Character hero(Parts{.idleScript = "idle_one.qsc"});
  ASSERT_NE(hero.Scripts(), nullptr);
  hero.Ground()->Enable();
  EXPECT_FALSE(hero.IdleRunning());
  Measure(hero, 0);
  EXPECT_TRUE(hero.IdleRunning());
  // Stopped by someone else: a second resting frame does not start it again.
  hero.Scripts()->StopScripts(P("idle"));
  Measure(hero, 0.05f);
  EXPECT_FALSE(hero.IdleRunning());
  Measure(hero, 100);
  EXPECT_FALSE(hero.IdleRunning());
  Measure(hero, 0);
  EXPECT_TRUE(hero.IdleRunning());
  Measure(hero, 300);
  EXPECT_FALSE(hero.IdleRunning());
  Measure(hero, 0);
  EXPECT_TRUE(hero.IdleRunning());
  hero.Ground()->Disable();
  EXPECT_FALSE(hero.IdleRunning());
  EXPECT_FALSE(hero.Ground()->IsIdle());
  // Enabled again at rest: the group starts anew.
  hero.Ground()->Enable();
  Measure(hero, 0);
  EXPECT_TRUE(hero.IdleRunning());
}

} // namespace
