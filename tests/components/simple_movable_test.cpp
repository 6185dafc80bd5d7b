// The simple movable on its own: the motion pair's arithmetic, the frame
// step, the functions other components call, its events and its script
// functions.
#include "common/components/control/SimpleMovable.h"
#include "common/events/motion_events.h"
#include "common/events/surface_events.h"
#include "motion_fixtures.h"
#include "testing/temp_folder.h"
#include "vix/object/LoadObject.h"

#include <functional>
#include <gtest/gtest.h>

using tolv::ent::MotionPair;
using tolv::ent::SimpleMovableData;
using tolv::ent::SimpleMovableInst;
using namespace motiontest;

namespace {

// Checks each axis on its own, so a failure names the axis that is off. The default tolerance
// absorbs the rounding that a dt of 0.1 brings in, since 0.1 has no exact binary form. Tests whose
// numbers are exact in float compare with EXPECT_EQ instead.
void ExpectVec(const Vec3& got, const Vec3& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// The numbers in this test are sums of powers of two, so float arithmetic on them is exact and the
// comparisons need no tolerance.
TEST(MotionPair, KeepsTheVelocityAsValueMinusBack) {
  MotionPair<float> pair(1.5f);
  EXPECT_EQ(pair.value, 1.5f);
  EXPECT_EQ(pair.back, 1.5f);
  pair.SetVelocity(2.0f);
  // SetVelocity leaves the value alone and moves back instead: 1.5 - 2 = -0.5.
  EXPECT_EQ(pair.back, -0.5f);
  pair.SetValue(10.0f); // moves, velocity kept
  EXPECT_EQ(pair.value, 10.0f);
  EXPECT_EQ(pair.GetVelocity(), 2.0f);
  pair.AddImpulse(0.5f);
  EXPECT_EQ(pair.GetVelocity(), 2.5f);
  pair.Integrate(0.5f, 1.0f); // += (2.5 + 1) * 0.5; the extra is for this step only
  EXPECT_EQ(pair.value, 11.75f);
  // The velocity is still 2.5 after the step, so back has become 11.75 - 2.5 = 9.25. If the extra
  // 1 had been left out of back, it would have turned into lasting velocity.
  EXPECT_EQ(pair.GetVelocity(), 2.5f);

  MotionPair<Vec3> linear(Vec3(1, 2, 3));
  linear.SetVelocity(Vec3(4, 0, -4));
  // The same rule per axis: (1, 2, 3) plus (4, 8, -4) * 0.25 gives (2, 4, 2). The 8 in y is the
  // extra, so it moves the value but is absent from the velocity checked below.
  linear.Integrate(0.25f, Vec3(0, 8, 0));
  EXPECT_EQ(linear.value, Vec3(2, 4, 2));
  EXPECT_EQ(linear.GetVelocity(), Vec3(4, 0, -4));
}

TEST(MotionPair, EveryResultIsRoundedToFloat) {
  // At 2^24 floats are 2 apart: value 2^24 + 1.5 rounds to 2^24 + 2 and
  // back = value - 1 to 2^24 (ties to even), so the stored velocity is 2.
  // Kept in double, the velocity would stay 1.
  MotionPair<float> pair(16777216.0f);
  // The impulse lowers back to 16777215, which float can still hold, so the velocity is exactly 1
  // before the step. The assert secures that starting point, as the rounding below means nothing
  // without it.
  pair.AddImpulse(1.0f);
  ASSERT_EQ(pair.GetVelocity(), 1.0f);
  pair.Integrate(1.0f, 0.5f);
  EXPECT_EQ(pair.value, 16777218.0f);
  EXPECT_EQ(pair.back, 16777216.0f);
  EXPECT_EQ(pair.GetVelocity(), 2.0f);

  // The vector pair must round in the same way, so the x axis repeats the scalar numbers.
  MotionPair<Vec3> linear(Vec3(16777216.0f, 0, 0));
  linear.AddImpulse(Vec3(1, 0, 0));
  linear.Integrate(1.0f, Vec3(0.5f, 0, 0));
  EXPECT_EQ(linear.GetVelocity().x, 2.0f);
}

// A movable of its own data, outside any entity, and a scene for the step.
class MovableTest : public ::testing::Test {
protected:
  // Runs before a test body can call Make, so the engine set-up is done by the time the first
  // component is created.
  void SetUp() override { InitializeOnce(); }

  // Writes the three switches into the shared data and creates a component from it, which takes
  // its starting switches from there. A second call in the same test overwrites those defaults.
  // The component is created with a null entity, so no entity owns it and the caller holds it in
  // the unique_ptr.
  std::unique_ptr<SimpleMovableInst> Make(bool gravity, bool momentum, bool pushout) {
    mData.mbDefaultApplyGravity = gravity;
    mData.mbDefaultPreserveMomentum = momentum;
    mData.mbDefaultPushOut = pushout;
    return std::unique_ptr<SimpleMovableInst>(
        static_cast<SimpleMovableInst*>(mData.CreateComponent(nullptr)));
  }
  // Calls DoUpdate directly on the component, with the scene serving as the source of the frame
  // time. The time stays in mScene until the next Step sets it again.
  void Step(SimpleMovableInst& movable, float dt, int frames = 1) {
    mScene.mfDeltaTime = dt;
    for (int i = 0; i < frames; ++i)
      movable.DoUpdate(&mScene);
  }

  // A member of the fixture, so it outlives the movables, which are locals of the test bodies.
  SimpleMovableData mData;
  vix::ent::SceneInst mScene;
};

TEST_F(MovableTest, DataAndStartingState) {
  EXPECT_STREQ(SimpleMovableData::GetClassStatic()->Name().c_str(), "SimpleMovableData");
  EXPECT_STREQ(mData.GetFamily().c_str(), "physics");
  // The defaults are read before the first Make, because Make overwrites them.
  EXPECT_FALSE(mData.mbDefaultApplyGravity);
  EXPECT_FALSE(mData.mbDefaultPreserveMomentum);
  EXPECT_FALSE(mData.mbDefaultPushOut);
  // Momentum differs from the other two switches, so a mix-up between it and either of them would
  // show.
  auto movable = Make(true, false, true);
  EXPECT_TRUE(movable->IsApplyGravity());
  EXPECT_FALSE(movable->IsPreserveMomentum());
  EXPECT_TRUE(movable->IsPushOut());
  EXPECT_TRUE(movable->IsMotiveEnabled());
  EXPECT_EQ(movable->GetPosition(), Vec3());
  EXPECT_EQ(movable->GetHeading(), 0.0f);
}

// One row of the step table. Fields a row leaves out keep these defaults, and that includes the
// expected vectors: a row that names no endVelocity demands a velocity of zero. Designated
// initializers must follow the order of declaration, so moving a field here means reordering the
// rows as well.
struct StepCase {
  const char* name;
  bool gravity = false, momentum = false, pushout = false, motiveOn = true;
  Vec3 velocity{}, motive{}, push{};
  int frames = 1;
  // Expected after the frames (dt 0.1):
  Vec3 position{}, endVelocity{}, previous{};
};

// The rows pin the order inside one step. The position moves first, by the velocity left from the
// frame before, and gravity and the motive change the velocity afterwards. That is why a velocity
// of (1, 7, 1) with a motive of (4, 9, -2) moves to (0.1, 0.7, 0.1) and ends at (4, 7, -2): the
// motive shows in the position one frame later.
TEST_F(MovableTest, TheFrameStep) {
  // Gravity takes 98 off the y velocity per frame at this dt. With momentum, three frames move by
  // 0, -9.8 and -19.6, which makes -29.4, and the velocity ends at -294. Without momentum the old
  // velocity is dropped before gravity is added, so the frames move by 0, -9.8 and -9.8, which
  // makes -19.6. Push-out acts like a velocity for one frame: 10 * 0.1 moves by 1 and leaves no
  // velocity behind.
  const StepCase cases[] = {
      {.name = "all off: moves by its velocity once, then stops", .velocity = {5, 0, 0}, .frames = 2,
       .position = {0.5f, 0, 0}, .previous = {0.5f, 0, 0}},
      {.name = "momentum keeps the velocity", .momentum = true, .velocity = {5, 0, 0}, .frames = 2,
       .position = {1, 0, 0}, .endVelocity = {5, 0, 0}, .previous = {0.5f, 0, 0}},
      {.name = "gravity with momentum accumulates", .gravity = true, .momentum = true, .frames = 3,
       .position = {0, -29.4f, 0}, .endVelocity = {0, -294, 0}, .previous = {0, -9.8f, 0}},
      {.name = "gravity without momentum stays at 98", .gravity = true, .frames = 3, .position = {0, -19.6f, 0},
       .endVelocity = {0, -98, 0}, .previous = {0, -9.8f, 0}},
      {.name = "the motive replaces x and z and keeps y", .momentum = true, .velocity = {1, 7, 1},
       .motive = {4, 9, -2}, .position = {0.1f, 0.7f, 0.1f}, .endVelocity = {4, 7, -2}},
      {.name = "a zero motive leaves the velocity", .momentum = true, .velocity = {1, 7, 1},
       .position = {0.1f, 0.7f, 0.1f}, .endVelocity = {1, 7, 1}},
      {.name = "a disabled motive is ignored", .momentum = true, .motiveOn = false, .velocity = {1, 7, 1},
       .motive = {4, 0, -2}, .position = {0.1f, 0.7f, 0.1f}, .endVelocity = {1, 7, 1}},
      {.name = "a motive only in y still counts", .momentum = true, .velocity = {1, 7, 1}, .motive = {0, 3, 0},
       .position = {0.1f, 0.7f, 0.1f}, .endVelocity = {0, 7, 0}},
      {.name = "push-out moves one step only", .pushout = true, .push = {10, 0, 0}, .frames = 2,
       .position = {1, 0, 0}, .previous = {1, 0, 0}},
      {.name = "push-out while off is dropped", .push = {10, 0, 0}, .frames = 2},
  };
  // A fresh movable per row keeps the velocity, motive and push-out of one row out of the next.
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto movable = Make(c.gravity, c.momentum, c.pushout);
    movable->SetVelocity(c.velocity);
    movable->SetMotive(c.motive);
    movable->SetMotiveEnabled(c.motiveOn);
    // Comes after Make has set the push-out switch, because the switch is tested when a push is
    // added. In the last row it is off and the push is lost here, before the first frame.
    movable->AddPushOut(c.push);
    Step(*movable, 0.1f, c.frames);
    ExpectVec(movable->GetPosition(), c.position);
    ExpectVec(movable->GetVelocity(), c.endVelocity);
    // The previous position is where the last frame began, not where the run began: at velocity 5
    // with momentum, two frames end at 1 and leave 0.5 here.
    ExpectVec(movable->GetPreviousPosition(), c.previous);
  }
}

// AddPushOut tests the switch, while the step uses whatever has been gathered. The two pushes
// accepted add up to (10, 0, 2), which moves by (1, 0, 0.2) at dt 0.1. The second frame adds
// nothing, so the first one has used the sum up.
TEST_F(MovableTest, PushOutAccumulatedBeforeTheSwitchGoesOffStillMoves) {
  auto movable = Make(false, false, true);
  movable->AddPushOut(Vec3(6, 0, 0));
  movable->AddPushOut(Vec3(4, 0, 2));
  movable->DisablePushOut();
  movable->AddPushOut(Vec3(100, 0, 0)); // dropped
  Step(*movable, 0.1f, 2);
  ExpectVec(movable->GetPosition(), Vec3(1, 0, 0.2f));
}

// Heading follows the same pair arithmetic as position: 90 * 0.1 turns by 9. After the impulse the
// spin is 100, so the next frame goes from 45 to 55.
TEST_F(MovableTest, HeadingAndSpin) {
  auto movable = Make(false, true, false);
  movable->SetAngularVelocity(90);
  Step(*movable, 0.1f);
  EXPECT_FLOAT_EQ(movable->GetHeading(), 9);
  movable->SetHeading(45); // keeps spinning
  EXPECT_FLOAT_EQ(movable->GetAngularVelocity(), 90);
  movable->AddAngularImpulse(10);
  Step(*movable, 0.1f);
  EXPECT_FLOAT_EQ(movable->GetHeading(), 55);
  movable->Stop();
  EXPECT_EQ(movable->GetAngularVelocity(), 0.0f);
  // Without momentum the spin ends after one step.
  auto plain = Make(false, false, false);
  // Three frames are run to tell the cases apart: a spin that was kept would reach 27 instead of
  // 9.
  plain->SetAngularVelocity(90);
  Step(*plain, 0.1f, 3);
  EXPECT_FLOAT_EQ(plain->GetHeading(), 9);
  EXPECT_EQ(plain->GetAngularVelocity(), 0.0f);
}

TEST_F(MovableTest, PositionWarpResetAndStop) {
  auto movable = Make(false, true, false);
  movable->SetVelocity(Vec3(1, 2, 3));
  // With dt 1 the movable goes from the origin to (1, 2, 3), so the previous position is the
  // origin and differs from the current one.
  Step(*movable, 1.0f);
  ASSERT_EQ(movable->GetPreviousPosition(), Vec3());
  movable->SetPosition(Vec3(10, 0, 0)); // the walk still starts at the old place
  EXPECT_EQ(movable->GetPreviousPosition(), Vec3());
  EXPECT_EQ(movable->GetVelocity(), Vec3(1, 2, 3));
  // Unlike SetPosition, Warp moves the previous position as well, so anything that reads the two
  // as a path sees no movement between the old place and the new one. The velocity is kept by
  // both.
  movable->Warp(Vec3(20, 0, 0));
  EXPECT_EQ(movable->GetPreviousPosition(), Vec3(20, 0, 0));
  EXPECT_EQ(movable->GetPosition(), Vec3(20, 0, 0));
  EXPECT_EQ(movable->GetVelocity(), Vec3(1, 2, 3));
  // Stop clears the velocity but does not touch the position.
  movable->Stop();
  EXPECT_EQ(movable->GetVelocity(), Vec3());
  EXPECT_EQ(movable->GetPosition(), Vec3(20, 0, 0));

  // Reset: position and heading zero, switches from the data; the motive and
  // the previous position stay.
  movable->SetMotive(Vec3(1, 0, 1));
  // The motive switch, heading and gravity are moved away from what Reset gives them, so the
  // checks below cannot pass by accident. Gravity returns to false and momentum stays true because
  // Make wrote those values into the data.
  movable->DisableMotive();
  movable->SetHeading(30);
  movable->SetApplyGravity(true);
  movable->Reset();
  EXPECT_EQ(movable->GetPosition(), Vec3());
  EXPECT_EQ(movable->GetHeading(), 0.0f);
  EXPECT_TRUE(movable->IsMotiveEnabled());
  EXPECT_FALSE(movable->IsApplyGravity());
  EXPECT_TRUE(movable->IsPreserveMomentum());
  EXPECT_EQ(movable->GetMotive(), Vec3(1, 0, 1));
  EXPECT_EQ(movable->GetPreviousPosition(), Vec3(20, 0, 0));
}

// One call turns by at most speed * dt. From -170 to 170 the short way is 20 degrees down, in
// steps of 60 * 0.1 = 6: -176, -182, -188. The heading is not wrapped on the way. The remaining 2
// degrees are less than a step, so the last call sets the target itself, 170 rather than -190. A
// result of true does not prove that the heading equals the target: speed zero also returns true
// and leaves the heading at 0.
TEST_F(MovableTest, TurnTowardHeading) {
  struct Turn {
    float target, speed, dt;
    float heading; // after the call
    bool reached;
  };
  struct Case {
    const char* name;
    float start;
    std::vector<Turn> turns;
  };
  const Case cases[] = {
      {"the short way across -180, then exactly the target",
       -170,
       {{170, 60, 0.1f, -176, false}, {170, 60, 0.1f, -182, false}, {170, 60, 0.1f, -188, false},
        {170, 60, 0.1f, 170, true}}},
      {"upward", 10, {{30, 100, 0.1f, 20, false}, {30, 100, 0.1f, 30, true}}},
      {"one step away is reached", 0, {{6, 60, 0.1f, 6, true}}},
      {"speed zero: reached without turning", 0, {{90, 0, 0.1f, 0, true}}},
      {"dt 0.005: not reached, not turned", 0, {{90, 100, 0.005f, 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto movable = Make(false, true, false);
    movable->SetHeading(c.start);
    // The turns of a case share one movable, so each call starts from the heading the one before
    // it left.
    for (const Turn& t : c.turns) {
      movable->SetAngularVelocity(50); // every call stops the spin
      EXPECT_EQ(movable->TurnTowardHeading(t.target, t.speed, t.dt), t.reached);
      EXPECT_FLOAT_EQ(movable->GetHeading(), t.heading);
      EXPECT_EQ(movable->GetAngularVelocity(), 0.0f);
    }
  }
}

// A subclass of a handled event is handled as its parent.
class NudgeEvent : public vix::rtti::RTTI<NudgeEvent, tolv::ent::event::AddImpulseEvent> {};

// A component starts each case with velocity (0, 1, 0) and spin 2, so setting and adding give
// different results: the vector (4, 5, 6) leaves (4, 5, 6) when set and (4, 6, 6) when added as an
// impulse.
TEST_F(MovableTest, EventsInTheirOrder) {
  using namespace tolv::ent::event;
  // The event is built when its case runs, not when the table is. Through std::function the
  // lambdas may return pointers to different event classes, which convert to the common base.
  struct Case {
    const char* name;
    std::function<vix::event::Event*()> make;
    bool handled;
    std::function<void(SimpleMovableInst&)> check;
  };
  const Case cases[] = {
      {"SetPosition", [] { return new SetPositionEvent(Vec3(1, 2, 3)); }, true,
       [](SimpleMovableInst& m) {
         EXPECT_EQ(m.GetPosition(), Vec3(1, 2, 3));
         // The old velocity must survive the move, since the event has to act like SetPosition and
         // not like a stop.
         EXPECT_EQ(m.GetVelocity(), Vec3(0, 1, 0));
       }},
      {"SetVelocity", [] { return new SetVelocityEvent(Vec3(4, 5, 6)); }, true,
       [](SimpleMovableInst& m) { EXPECT_EQ(m.GetVelocity(), Vec3(4, 5, 6)); }},
      {"AddImpulse", [] { return new AddImpulseEvent(Vec3(4, 5, 6)); }, true,
       [](SimpleMovableInst& m) { EXPECT_EQ(m.GetVelocity(), Vec3(4, 6, 6)); }},
      {"a subclass of AddImpulse", [] {
         // Built through the default constructor and the setter, because the subclass declares no
         // constructor that takes an impulse.
         auto* nudge = new NudgeEvent();
         nudge->SetImpulse(Vec3(0, 0, 7));
         return nudge;
       }, true,
       [](SimpleMovableInst& m) { EXPECT_EQ(m.GetVelocity(), Vec3(0, 1, 7)); }},
      {"SetHeading", [] { return new SetHeadingEvent(30); }, true,
       [](SimpleMovableInst& m) {
         EXPECT_EQ(m.GetHeading(), 30.0f);
         EXPECT_EQ(m.GetAngularVelocity(), 2.0f);
       }},
      {"SetAngularVelocity", [] { return new SetAngularVelocityEvent(12); }, true,
       [](SimpleMovableInst& m) { EXPECT_EQ(m.GetAngularVelocity(), 12.0f); }},
      {"AddAngularImpulse", [] { return new AddAngularImpulseEvent(12); }, true,
       [](SimpleMovableInst& m) { EXPECT_EQ(m.GetAngularVelocity(), 14.0f); }},
      {"SetMotive", [] { return new SetMotiveEvent(Vec3(1, 0, 2)); }, true,
       [](SimpleMovableInst& m) { EXPECT_EQ(m.GetMotive(), Vec3(1, 0, 2)); }},
      {"PreserveMomentum", [] { return new PreserveMomentumEvent(true); }, true,
       [](SimpleMovableInst& m) { EXPECT_TRUE(m.IsPreserveMomentum()); }},
      {"StopMotion", [] { return new StopMotionEvent(); }, true,
       [](SimpleMovableInst& m) {
         EXPECT_EQ(m.GetVelocity(), Vec3());
         EXPECT_EQ(m.GetAngularVelocity(), 0.0f);
       }},
      {"EnableMotive", [] { return new EnableMotiveEvent(false); }, true,
       [](SimpleMovableInst& m) { EXPECT_FALSE(m.IsMotiveEnabled()); }},
      {"ApplyGravity", [] { return new ApplyGravityEvent(true); }, true,
       [](SimpleMovableInst& m) { EXPECT_TRUE(m.IsApplyGravity()); }},
      {"SetMotiveToHeading is not handled", [] { return new SetMotiveToHeadingEvent(5); }, false,
       [](SimpleMovableInst& m) {
         // Besides returning false, an event that is not handled must leave the motion as it was.
         EXPECT_EQ(m.GetMotive(), Vec3());
         EXPECT_EQ(m.GetVelocity(), Vec3(0, 1, 0));
       }},
      {"a surface event is not handled", [] { return new ClampFaceEvent(false); }, false,
       [](SimpleMovableInst& m) { EXPECT_EQ(m.GetVelocity(), Vec3(0, 1, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto movable = Make(false, false, false);
    movable->SetVelocity(Vec3(0, 1, 0));
    movable->SetAngularVelocity(2);
    // The test keeps ownership across Notify and deletes the event at the end of the iteration.
    std::unique_ptr<vix::event::Event> event(c.make());
    EXPECT_EQ(movable->Notify(event.get()), c.handled);
    c.check(*movable);
  }
}

TEST_F(MovableTest, ScriptStatementsCallItsFunctionsByName) {
  const char* const names[] = {"GetPosition",        "SetPosition",        "GetVelocity",      "SetVelocity",
                               "AddImpulse",         "GetHeading",         "SetHeading",       "GetAngularVelocity",
                               "SetAngularVelocity", "AddAngularImpulse",  "Stop",             "GetMotive",
                               "SetMotive",          "IsMotiveEnabled",    "SetMotiveEnabled", "EnableMotive",
                               "DisableMotive",      "IsPreserveMomentum", "SetPreserveMomentum", "IsPushOut",
                               "SetPushOut",         "EnablePushOut",      "DisablePushOut",   "IsApplyGravity",
                               "SetApplyGravity",    "EnableGravity",      "DisableGravity"};
  const auto& description = SimpleMovableInst::GetClassStatic()->Description();
  // The count and the lookup by name work together: the names prove that none is missing, the
  // count that no other function was added. A new script function needs both changed.
  EXPECT_EQ(description.Functors().size(), 27u);
  for (const char* name : names)
    EXPECT_NE(description.FindFunctor(name), nullptr) << name;

  auto movable = Make(false, false, false);
  // Makes the name "mover" in the statements stand for this movable.
  OneNameResolver resolver("mover", movable.get());
  struct Case {
    const char* statement;
    std::function<void(SimpleMovableInst&)> check;
  };
  // The statements run in order on one movable and build on each other. SetVelocity reads the (1,
  // 2, 3) that the first statement stored, AddImpulse raises z from 3 to 4, and the spin goes from
  // 3 to 5. The rows with Script:Not flip the switch as the row before left it, so inserting or
  // moving a row changes what later ones expect.
  const Case cases[] = {
      {"mover:SetPosition(1 2 3)", [](SimpleMovableInst& m) { EXPECT_EQ(m.GetPosition(), Vec3(1, 2, 3)); }},
      {"mover:SetVelocity(mover:GetPosition())",
       [](SimpleMovableInst& m) { EXPECT_EQ(m.GetVelocity(), Vec3(1, 2, 3)); }},
      {"mover:AddImpulse(0 0 1)", [](SimpleMovableInst& m) { EXPECT_EQ(m.GetVelocity(), Vec3(1, 2, 4)); }},
      {"mover:SetHeading(45)", [](SimpleMovableInst& m) { EXPECT_EQ(m.GetHeading(), 45.0f); }},
      {"mover:SetAngularVelocity(3)", [](SimpleMovableInst& m) { EXPECT_EQ(m.GetAngularVelocity(), 3.0f); }},
      {"mover:AddAngularImpulse(2)", [](SimpleMovableInst& m) { EXPECT_EQ(m.GetAngularVelocity(), 5.0f); }},
      {"mover:Stop()", [](SimpleMovableInst& m) { EXPECT_EQ(m.GetVelocity(), Vec3()); }},
      {"mover:SetMotive(7 0 8)", [](SimpleMovableInst& m) { EXPECT_EQ(m.GetMotive(), Vec3(7, 0, 8)); }},
      {"mover:DisableMotive()", [](SimpleMovableInst& m) { EXPECT_FALSE(m.IsMotiveEnabled()); }},
      {"mover:SetMotiveEnabled(Script:Not(mover:IsMotiveEnabled()))",
       [](SimpleMovableInst& m) { EXPECT_TRUE(m.IsMotiveEnabled()); }},
      {"mover:SetPreserveMomentum(true)", [](SimpleMovableInst& m) { EXPECT_TRUE(m.IsPreserveMomentum()); }},
      {"mover:EnablePushOut()", [](SimpleMovableInst& m) { EXPECT_TRUE(m.IsPushOut()); }},
      {"mover:SetPushOut(Script:Not(mover:IsPushOut()))", [](SimpleMovableInst& m) { EXPECT_FALSE(m.IsPushOut()); }},
      {"mover:EnableGravity()", [](SimpleMovableInst& m) { EXPECT_TRUE(m.IsApplyGravity()); }},
      {"mover:SetApplyGravity(Script:Not(mover:IsApplyGravity()))",
       [](SimpleMovableInst& m) { EXPECT_FALSE(m.IsApplyGravity()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    vix::script::CompiledScript script;
    // An assert, because a statement that did not compile would leave the wrong state for the ones
    // after it.
    ASSERT_TRUE(vix::script::CompileScript(&resolver, c.statement, &script));
    EXPECT_TRUE(script.Execute());
    c.check(*movable);
  }
}

} // namespace

// The unnamed namespace is closed before this macro and opened again after it, so the macro
// expands at global scope. NudgeEvent is still found there, as names in an unnamed namespace are
// visible in the scope around it.
VIX_RTTI_IMPLEMENT(NudgeEvent, "MotionTestNudgeEvent");

namespace {

// Each property of the data classes lands in its own member when read.
TEST(MotionData, PropertiesAreReadIntoTheirMembers) {
  // This test does not use the MovableTest fixture, so it does the set-up itself before an object
  // is loaded by its class name.
  InitializeOnce();
  vixtest::TempFolder folder;
  // Writes a file with one object and one property, then loads it. The parts are joined without
  // escaping, so the values must hold no markup characters. The file name can be reused because
  // the object is loaded before the next call writes.
  auto read = [&](const std::string& type, const std::string& property, const std::string& value) {
    const std::string path = folder.Write(
        "data.qsx", "<object type='" + type + "' id='0'><property name='" + property + "'>" + value +
                        "</property></object>");
    return std::unique_ptr<vix::Object>(vix::LoadObject(path.c_str()));
  };
  struct Case {
    const char* property;
    bool gravity, momentum, pushout;
  };
  // One property is true per row and the other two must stay false, so a property bound to the
  // wrong member fails.
  for (const Case& c : {Case{"DefaultApplyGravity", true, false, false}, Case{"DefaultPreserveMomentum", false, true, false},
                        Case{"DefaultPushOut", false, false, true}}) {
    SCOPED_TRACE(c.property);
    auto object = read("SimpleMovableData", c.property, "true");
    auto* data = dynamic_cast<SimpleMovableData*>(object.get());
    // Catches a failed load as well as a wrong class, since dynamic_cast turns a null pointer into
    // null.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mbDefaultApplyGravity, c.gravity);
    EXPECT_EQ(data->mbDefaultPreserveMomentum, c.momentum);
    EXPECT_EQ(data->mbDefaultPushOut, c.pushout);
  }
  auto nav = read("NavigatableData", "DefaultClampFace", "false");
  // The checked cast here is what makes the static_cast on the next line valid.
  ASSERT_NE(dynamic_cast<tolv::ent::NavigatableData*>(nav.get()), nullptr);
  EXPECT_FALSE(static_cast<tolv::ent::NavigatableData*>(nav.get())->mbDefaultClampFace);
  // The two numbers go to x and y in that order. They differ, and both are exact in float, so a
  // swap would show and no tolerance is needed.
  auto controller = read("WorldControllerData", "ConveyorVelocity", "-2.5 7");
  auto* typed = dynamic_cast<tolv::WorldControllerData*>(controller.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->GetConveyorVelocity().x, -2.5f);
  EXPECT_EQ(typed->GetConveyorVelocity().y, 7.0f);
  EXPECT_STREQ(typed->GetFamily().c_str(), "collide");
}

} // namespace
