// The air controllable: take-off speeds, jump and hop impulses, flights
// under gravity and the animation scrub that follows them, turning in the
// air.
#include "common/events/control_events.h"
#include "common/events/motion_events.h"
#include "ground_fixtures.h"
#include "vix/reflect/IObjectProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using comptest::P;
using locotest::Character;
using locotest::Parts;
using locotest::Vec3;
using tolv::ent::AirControllableData;

// sqrt(2 * 980 * 400) and sqrt(2 * 980 * 100).
constexpr float kJump = 885.43774f;
constexpr float kHop = 442.71887f;

Parts AirOnly() { return Parts{.ground = false, .air = true}; }

void EnableAir(Character& c) {
  tolv::ent::event::AirControlEvent on(true);
  EXPECT_FALSE(c.Hero().Notify(&on));
  EXPECT_TRUE(c.Air()->IsEnabled());
}

void PlayIdle(Character& c) {
  c.Anim()->PlayAnimationEx(P("lower"), P("idle"), 0, 1.0f, 0.0f, true);
  c.Anim()->PlayAnimationEx(P("upper"), P("idle"), 0, 1.0f, 0.0f, true);
}

TEST(AirControllable, DataAndSpeeds) {
  comptest::InitializeOnce();
  AirControllableData data;
  EXPECT_EQ(data.GetJumpHeight(), 400.0f);
  EXPECT_STREQ(data.GetFamily().c_str(), "motion");
  const auto* property = AirControllableData::GetClassStatic()->Description().FindProperty("JumpHeight");
  ASSERT_NE(property, nullptr);
  EXPECT_STREQ(property->GetAnnotation("editor.range.max").c_str(), "1000");
  EXPECT_TRUE(comptest::FunctionNames(tolv::ent::AirControllableInst::GetClassStatic()).empty());

  Character c(AirOnly());
  EXPECT_FALSE(c.Air()->IsEnabled());
  EXPECT_NEAR(c.Air()->GetJumpSpeed(), kJump, 1e-3f);
  EXPECT_NEAR(c.Air()->GetHopSpeed(), kHop, 1e-3f);
  // A new height counts from the next start.
  c.AirData().SetJumpHeight(100.0f);
  EXPECT_NEAR(c.Air()->GetJumpSpeed(), kJump, 1e-3f);
  c.Air()->Stop(&c.Scene().Scene());
  c.Air()->Start(&c.Scene().Scene(), vix::TMatrix4<float>());
  EXPECT_NEAR(c.Air()->GetJumpSpeed(), kHop, 1e-3f);
}

// The impulses add to the vertical velocity whatever the enabled state; the
// event is never reported handled.
TEST(AirControllable, ImpulsesAddToTheVerticalVelocity) {
  struct Case {
    const char* name;
    bool cine;
    float before;
    int jumps, hops;
    float after;
  };
  const Case cases[] = {
      {"one jump", false, 0.0f, 1, 0, kJump},
      {"while falling", false, -300.0f, 1, 0, kJump - 300.0f},
      {"two in a frame", false, 0.0f, 2, 0, 2.0f * kJump},
      {"knock-back hop", false, 0.0f, 0, 1, kHop},
      {"with a cinematic controllable", true, 0.0f, 1, 0, kJump + 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Character hero(Parts{.ground = false, .air = true, .cine = c.cine});
    hero.Movable().SetVelocity(Vec3(5, c.before, 7));
    for (int i = 0; i < c.jumps; ++i) {
      tolv::ent::event::JumpImpulseEvent jump;
      EXPECT_FALSE(hero.Hero().Notify(&jump));
    }
    for (int i = 0; i < c.hops; ++i) {
      tolv::ent::event::KnockedbackImpulseEvent hop;
      EXPECT_FALSE(hero.Hero().Notify(&hop));
    }
    EXPECT_NEAR(hero.Movable().GetVelocity().y, c.after, 1e-2f);
    EXPECT_EQ(hero.Movable().GetVelocity().x, 5.0f);
  }
}

// Vertical velocity to the frame every playing animation is put on: the
// fraction (J - v) / 2J of the 30 frames after the first.
TEST(AirControllable, ScrubFollowsTheVerticalVelocity) {
  struct Case {
    float height, velocity, frame;
  };
  const Case cases[] = {
      {400, kJump, 0.0f},          {400, 0.0f, 15.0f}, {400, kJump / 2, 7.5f},
      {400, -kJump, 30.0f},        {400, -2 * kJump, 30.0f}, {400, 2 * kJump, 0.0f},
      // No flight to measure: the first frame.
      {0, -500.0f, 0.0f},          {0.005f, -500.0f, 0.0f},
      {100, 0.0f, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << c.velocity);
    Character hero(AirOnly());
    hero.AirData().SetJumpHeight(c.height);
    hero.Air()->Stop(&hero.Scene().Scene());
    hero.Air()->Start(&hero.Scene().Scene(), vix::TMatrix4<float>());
    PlayIdle(hero);
    EnableAir(hero);
    hero.Movable().SetVelocity(Vec3(0, c.velocity, 0));
    hero.Air()->Update(0.1f);
    EXPECT_NEAR(hero.CurrentFrame("lower"), c.frame, 1e-3f);
    EXPECT_NEAR(hero.CurrentFrame("upper"), c.frame, 1e-3f);
  }
}

TEST(AirControllable, DisabledItNeitherScrubsNorTurns) {
  Character hero(Parts{.ground = true, .air = true});
  PlayIdle(hero);
  hero.Movable().SetVelocity(Vec3(0, -kJump, 0));
  hero.Movable().SetMotive(Vec3(1, 0, 0));
  hero.Air()->Update(0.1f);
  EXPECT_EQ(hero.CurrentFrame("lower"), 0.0f);
  EXPECT_EQ(hero.Movable().GetHeading(), 0.0f);
  tolv::ent::event::AirControlEvent off(false);
  EnableAir(hero);
  EXPECT_FALSE(hero.Hero().Notify(&off));
  EXPECT_FALSE(hero.Air()->IsEnabled());
}

// A jump of 400 under gravity, frames of 0.01 s: with momentum the
// character rises to 400 plus the half step J * dt / 2 the frame-wise
// integration adds, and the scrub is half way at the top; without momentum
// the next step drops the impulse after one frame of J * dt.
TEST(AirControllable, JumpFlights) {
  struct Case {
    bool momentum;
    float peak;
  };
  const float dt = 0.01f;
  const Case cases[] = {{true, 400.0f + kJump * dt / 2}, {false, kJump * dt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.momentum);
    Character hero(AirOnly());
    hero.Scene().Nav()->SetClampFace(false);
    hero.Movable().SetApplyGravity(true);
    hero.Movable().SetPreserveMomentum(c.momentum);
    PlayIdle(hero);
    EnableAir(hero);
    tolv::ent::event::JumpImpulseEvent jump;
    hero.Hero().Notify(&jump);
    float peak = 0.0f;
    float frameAtPeak = -1.0f;
    for (int i = 0; i < 200; ++i) {
      hero.Frame(dt);
      const float y = hero.Movable().GetPosition().y;
      if (y > peak) {
        peak = y;
        frameAtPeak = hero.CurrentFrame("lower");
      }
    }
    EXPECT_NEAR(peak, c.peak, 0.2f);
    if (c.momentum) {
      EXPECT_NEAR(frameAtPeak, 15.0f, 0.2f);
    }
  }
}

// Turning in the air uses the ground controllable's heading speed; without
// one the character keeps its heading but is still scrubbed.
TEST(AirControllable, TurnsOnlyWithAGroundControllable) {
  struct Case {
    bool ground;
    Vec3 motive;
    float heading;
  };
  const Case cases[] = {
      {true, Vec3(1, 0, 0), 36.0f},      // 360 degrees a second for 0.1 s
      {true, Vec3(0.05f, 0, 0.049f), 0.0f},
      {false, Vec3(1, 0, 0), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ground << " " << c.motive.x);
    Character hero(Parts{.ground = c.ground, .air = true});
    PlayIdle(hero);
    EnableAir(hero);
    hero.Movable().SetVelocity(Vec3(0, 0, 0));
    hero.Movable().SetAngularVelocity(4.0f);
    hero.Movable().SetMotive(c.motive);
    hero.Air()->Update(0.1f);
    EXPECT_NEAR(hero.Movable().GetHeading(), c.heading, 1e-3f);
    EXPECT_EQ(hero.Movable().GetAngularVelocity(), c.ground ? 0.0f : 4.0f);
    EXPECT_NEAR(hero.CurrentFrame("lower"), 15.0f, 1e-3f);
  }
}

} // namespace
