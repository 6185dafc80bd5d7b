// The cinematic controllable: teleports, walks and runs with arrival turns,
// paths (once, looping, back and forth), dashes, turns and the look-at
// point, frame by frame at a fixed step, and its script functions.
#include "common/events/motion_events.h"
#include "ground_fixtures.h"
#include "pkg/script/script.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using locotest::Character;
using locotest::Parts;
using locotest::Vec3;
using tolv::ent::CineControllableInst;

constexpr float kCineDt = 0.1f;
const Vec3 kCineStart(1000, 0, 1000);

Parts CineOnly() { return Parts{.ground = false, .cine = true}; }
Parts CineAndGround() { return Parts{.ground = true, .cine = true}; }

void ExpectCineVec(const Vec3& got, const Vec3& want, float tolerance = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(CineControllable, InitialStateFamilyAndFunctions) {
  Character c(CineOnly());
  CineControllableInst& cine = *c.Cine();
  EXPECT_TRUE(cine.IsEnabled());
  EXPECT_FALSE(cine.IsDashing());
  EXPECT_FALSE(cine.IsLooping());
  EXPECT_TRUE(cine.IsPingPong());
  EXPECT_EQ(cine.GetDirection(), 1);
  EXPECT_TRUE(cine.IsAtPathEnd());
  EXPECT_TRUE(cine.IsAtTargetPosition());
  EXPECT_TRUE(cine.IsAtTargetHeading());
  EXPECT_EQ(cine.GetHeadingOnArrival(), -1.0f);
  EXPECT_FALSE(cine.IsUnderCinematicControl());
  tolv::ent::CineControllableData data;
  EXPECT_STREQ(data.GetFamily().c_str(), "control");
  EXPECT_EQ(comptest::FunctionNames(CineControllableInst::GetClassStatic()).size(), 16u);
}

TEST(CineControllable, SetTargetPositionSpeeds) {
  struct Case {
    float speed;
    bool teleports;
    float kept;
  };
  const Case cases[] = {{0.004f, true, 0.0f},   {-0.004f, true, 0.0f}, {0.0f, true, 0.0f},
                        {-5.0f, false, 10000.0f}, {0.006f, false, 0.006f}, {300.0f, false, 300.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Character hero(CineOnly());
    hero.Cine()->SetTargetPosition(Vec3(1200, 0, 900), c.speed);
    EXPECT_EQ(hero.Cine()->GetSpeed(), c.kept);
    EXPECT_EQ(hero.Cine()->IsAtTargetPosition(), c.teleports);
    ExpectCineVec(hero.Movable().GetPosition(), c.teleports ? Vec3(1200, 0, 900) : kCineStart);
  }
}

// A walk to 100 units ahead at 250 a second: the motive set in a frame moves
// the character in the next; the frame whose remaining distance is at most
// speed * dt snaps it onto the target and stops it there.
TEST(CineControllable, WalksAndRunsArriveAndStop) {
  struct Case {
    bool run;
    std::vector<float> xs; // after each frame
  };
  const Case cases[] = {
      {false, {1000, 1025, 1050, 1075, 1100, 1100, 1100}},
      {true, {1000, 1050, 1100, 1100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    Character hero(CineAndGround());
    EXPECT_FALSE(hero.Ground()->IsEnabled());
    if (c.run)
      hero.Cine()->RunTo(Vec3(1100, 7, 1000));
    else
      hero.Cine()->WalkTo(Vec3(1100, 7, 1000));
    EXPECT_TRUE(hero.Ground()->IsEnabled());
    EXPECT_EQ(hero.Cine()->GetSpeed(), c.run ? 500.0f : 250.0f);
    for (size_t i = 0; i < c.xs.size(); ++i) {
      SCOPED_TRACE(i);
      hero.Frame(kCineDt);
      ExpectCineVec(hero.Movable().GetPosition(), Vec3(c.xs[i], 0, 1000));
      EXPECT_EQ(hero.Cine()->IsAtTargetPosition(), i + 1 >= c.xs.size() - (c.run ? 1 : 2));
    }
    // The walk animated the character.
    EXPECT_NE(hero.Playing("lower"), "-");
  }
}

TEST(CineControllable, WalkWithoutGroundControlTeleports) {
  Character hero(CineOnly());
  hero.Cine()->WalkTo(Vec3(1300, 0, 1300));
  ExpectCineVec(hero.Movable().GetPosition(), Vec3(1300, 0, 1300));
  hero.Cine()->RunTo(Vec3(1200, 0, 1300));
  ExpectCineVec(hero.Movable().GetPosition(), Vec3(1200, 0, 1300));
  EXPECT_TRUE(hero.Cine()->IsAtTargetPosition());
}

// The "post" stands at (1100, 0, 1000) facing -x (heading -90): while the
// ground controllable turns the character toward its walk (+x, heading 90)
// at 360 degrees a second, the walk ends in the fifth frame and the arrival
// turn runs at 720 degrees a second toward 270.
TEST(CineControllable, WalkToAndTurnTurnsOnArrival) {
  Character hero(CineAndGround());
  hero.Cine()->WalkToAndTurn(hero.Scene().Find("post"));
  EXPECT_NEAR(hero.Cine()->GetHeadingOnArrival(), 270.0f, 1e-3f);
  const float headings[] = {36, 72, 90, 90, 162, 234, 270, 270};
  for (float heading : headings) {
    hero.Frame(kCineDt);
    EXPECT_NEAR(hero.Movable().GetHeading(), heading, 1e-3f);
  }
  EXPECT_TRUE(hero.Cine()->IsAtTargetHeading());
  EXPECT_EQ(hero.Cine()->GetHeadingOnArrival(), -1.0f);
  // A null entity changes nothing.
  hero.Cine()->WalkToAndTurn(nullptr);
  EXPECT_TRUE(hero.Cine()->IsAtTargetPosition());
}

TEST(CineControllable, PositionTakesTheEntitysPlaceAndFacing) {
  Character hero(CineOnly());
  hero.Movable().SetHeading(10.0f);
  hero.Cine()->SetTargetHeading(50.0f, 90.0f);
  hero.Cine()->Position(hero.Scene().Find("post"));
  ExpectCineVec(hero.Movable().GetPosition(), Vec3(1100, 0, 1000));
  EXPECT_NEAR(hero.Movable().GetHeading(), -90.0f, 1e-3f);
  EXPECT_NEAR(hero.Cine()->GetTargetHeading(), -90.0f, 1e-3f);
  EXPECT_TRUE(hero.Cine()->IsAtTargetHeading());
}

TEST(CineControllable, TurnsAndTheLookAtPointOverridesThem) {
  Character hero(CineOnly());
  hero.Cine()->SetTargetHeading(45.0f, 0.0f);
  EXPECT_EQ(hero.Movable().GetHeading(), 45.0f);
  EXPECT_TRUE(hero.Cine()->IsAtTargetHeading());
  // 90 degrees a second toward 90: 9 degrees a frame.
  hero.Cine()->SetTargetHeading(90.0f, 90.0f);
  const float turning[] = {54, 63, 72, 81, 90, 90};
  for (float heading : turning) {
    hero.Frame(kCineDt);
    EXPECT_NEAR(hero.Movable().GetHeading(), heading, 1e-3f);
  }
  EXPECT_TRUE(hero.Cine()->IsAtTargetHeading());
  // A turn still pending when a look-at point is set: the character faces
  // the point (at -x, heading -90) at 720 degrees a second instead.
  hero.Cine()->SetTargetHeading(120.0f, 90.0f);
  hero.Cine()->SetLookAtTarget(Vec3(500, 0, 1000));
  const float looking[] = {18, -54, -90, -90};
  for (float heading : looking) {
    hero.Frame(kCineDt);
    EXPECT_NEAR(hero.Movable().GetHeading(), heading, 1e-3f);
  }
  EXPECT_FALSE(hero.Cine()->IsAtTargetHeading());
}

// Three points, segments of 100 and 200, at the path speed of 100 and
// frames of 0.1 s: 10 units of progress a frame, the second segment begins
// at frame 10 and the path's end comes at frame 30.
struct CinePathRun {
  Vec3 p0 = Vec3(1000, 0, 1000), p1 = Vec3(1100, 0, 1000), p2 = Vec3(1100, 0, 1200);
  Character hero{CineAndGround()};

  void Build(bool start, void (CineControllableInst::*mode)() = nullptr) {
    CineControllableInst& cine = *hero.Cine();
    if (start)
      cine.StartPath();
    hero.Movable().Warp(Vec3(1500, 0, 1500));
    for (const Vec3& p : {p0, p1, p2})
      cine.AddPathPoint(p);
    if (mode != nullptr)
      (cine.*mode)();
    cine.EndPath();
  }
  // Runs frames up to the given one (counted from 1); the position before
  // the last of them.
  Vec3 RunTo(int& frame, int last) {
    Vec3 before;
    for (; frame < last; ++frame) {
      before = hero.Movable().GetPosition();
      hero.Frame(kCineDt);
    }
    return before;
  }
};

TEST(CineControllable, PathRunsOnceThenWalksBackToItsFirstPoint) {
  CinePathRun run;
  run.Build(true);
  CineControllableInst& cine = *run.hero.Cine();
  ExpectCineVec(run.hero.Movable().GetPosition(), run.p0);
  EXPECT_EQ(cine.GetPathLength(), 300.0f);
  EXPECT_EQ(cine.GetSpeed(), 100.0f);
  EXPECT_FALSE(cine.IsAtPathEnd());
  EXPECT_TRUE(cine.IsUnderCinematicControl());
  int frame = 0;
  run.RunTo(frame, 10);
  EXPECT_EQ(cine.GetSegment(), 1);
  run.RunTo(frame, 29);
  EXPECT_FALSE(cine.IsAtPathEnd());
  const Vec3 before = run.RunTo(frame, 30);
  EXPECT_TRUE(cine.IsAtPathEnd());
  // The last motive points at the last point.
  ExpectCineVec(run.hero.Movable().GetMotive(), run.p2 - before, 1e-2f);
  // The speed stays and the target is still the first point: the next
  // frame walks back there at the path speed.
  EXPECT_EQ(cine.GetSpeed(), 100.0f);
  run.RunTo(frame, 31);
  const Vec3 motive = run.hero.Movable().GetMotive();
  EXPECT_NEAR(motive.Mag(), 100.0f, 1e-2f);
  const Vec3 p = run.hero.Movable().GetPosition();
  for (int i = 0; i < 100 && !cine.IsAtTargetPosition(); ++i)
    run.hero.Frame(kCineDt);
  EXPECT_TRUE(cine.IsAtTargetPosition());
  ExpectCineVec(run.hero.Movable().GetPosition(), run.p0, 1e-2f);
  EXPECT_FALSE(cine.IsUnderCinematicControl());
  (void)p;
}

// Looping and "ping-pong" both start again at the first segment at frame
// 30, aiming at the first point.
TEST(CineControllable, LoopingAndPingPongStartAgain) {
  for (auto mode : {&CineControllableInst::SetPathLooping, &CineControllableInst::SetPathPingPong}) {
    CinePathRun run;
    run.Build(true, mode);
    CineControllableInst& cine = *run.hero.Cine();
    EXPECT_TRUE(cine.IsLooping());
    EXPECT_FALSE(cine.IsPingPong());
    int frame = 0;
    const Vec3 before = run.RunTo(frame, 30);
    EXPECT_FALSE(cine.IsAtPathEnd());
    EXPECT_EQ(cine.GetSegment(), 0);
    EXPECT_EQ(cine.GetDirection(), 1);
    ExpectCineVec(run.hero.Movable().GetMotive(), run.p0 - before, 1e-2f);
    run.RunTo(frame, 45);
    EXPECT_EQ(cine.GetSegment(), 1);
  }
}

// A path built without "StartPath" keeps the going back and forth it was
// made with: at the far end it turns back on the last segment, and past the
// first segment it turns forward again from the first.
TEST(CineControllable, BackAndForthTurnsAtBothEnds) {
  CinePathRun run;
  run.Build(false);
  CineControllableInst& cine = *run.hero.Cine();
  int frame = 0;
  Vec3 before = run.RunTo(frame, 30);
  EXPECT_EQ(cine.GetDirection(), -1);
  EXPECT_EQ(cine.GetSegment(), 1);
  ExpectCineVec(run.hero.Movable().GetMotive(), run.p2 - before, 1e-2f);
  before = run.RunTo(frame, 50);
  EXPECT_EQ(cine.GetSegment(), 0);
  ExpectCineVec(run.hero.Movable().GetMotive(), run.p1 - before, 1e-2f);
  before = run.RunTo(frame, 60);
  EXPECT_FALSE(cine.IsAtPathEnd());
  EXPECT_EQ(cine.GetDirection(), 1);
  EXPECT_EQ(cine.GetSegment(), 0);
  ExpectCineVec(run.hero.Movable().GetMotive(), run.p0 - before, 1e-2f);
  run.RunTo(frame, 70);
  EXPECT_EQ(cine.GetSegment(), 1);
}

TEST(CineControllable, LongFramesSkipWholeSegmentsAndNeverHang) {
  {
    // Four points, segments 100, 200 and 100: 250 units in one frame pass
    // two segments measured with the first one's length.
    Character hero(CineAndGround());
    CineControllableInst& cine = *hero.Cine();
    cine.StartPath();
    for (const Vec3& p : {Vec3(1000, 0, 1000), Vec3(1100, 0, 1000), Vec3(1100, 0, 1200), Vec3(1000, 0, 1200)})
      cine.AddPathPoint(p);
    cine.EndPath();
    hero.Frame(2.5f);
    EXPECT_EQ(cine.GetSegment(), 2);
    EXPECT_NEAR(cine.GetProgress(), 50.0f, 1e-3f);
    EXPECT_FALSE(cine.IsAtPathEnd());
  }
  {
    // Two equal points: the empty segment is passed without a division.
    Character hero(CineAndGround());
    CineControllableInst& cine = *hero.Cine();
    cine.StartPath();
    for (const Vec3& p : {Vec3(1000, 0, 1000), Vec3(1000, 0, 1000), Vec3(1100, 0, 1000)})
      cine.AddPathPoint(p);
    cine.EndPath();
    hero.Frame(kCineDt);
    EXPECT_EQ(cine.GetSegment(), 1);
    EXPECT_NEAR(cine.GetProgress(), 10.0f, 1e-3f);
    const Vec3 m = hero.Movable().GetMotive();
    EXPECT_TRUE(std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z));
  }
  {
    // A huge step on a looping path ends the frame.
    Character hero(CineAndGround());
    CineControllableInst& cine = *hero.Cine();
    cine.StartPath();
    for (const Vec3& p : {Vec3(1000, 0, 1000), Vec3(1100, 0, 1000), Vec3(1100, 0, 1200)})
      cine.AddPathPoint(p);
    cine.SetPathLooping();
    cine.EndPath();
    cine.Update(1e30f);
    EXPECT_GE(cine.GetSegment(), 0);
    EXPECT_LE(cine.GetSegment(), 1);
  }
}

TEST(CineControllable, PathsNeedTwoPointsAndCalcSpeedSetsTheWholePathsSpeed) {
  Character hero(CineAndGround());
  CineControllableInst& cine = *hero.Cine();
  cine.StartPath();
  cine.AddPathPoint(Vec3(1000, 0, 1000));
  const std::string out = comptest::CaptureOutput([&] { cine.EndPath(); });
  EXPECT_EQ(out, "WARNING: cannot make a path with less than 2 points\n");
  EXPECT_TRUE(cine.IsAtPathEnd());
  cine.AddPathPoint(Vec3(1100, 0, 1000));
  cine.AddPathPoint(Vec3(1100, 0, 1200));
  cine.EndPath();
  EXPECT_EQ(cine.CalcSpeedtoTarget(3.0f), 0.0f);
  EXPECT_NEAR(cine.GetSpeed(), 100.0f, 1e-4f);
  EXPECT_EQ(cine.CalcSpeedtoTarget(1.5f), 0.0f);
  EXPECT_NEAR(cine.GetSpeed(), 200.0f, 1e-4f);
  cine.CalcSpeedtoTarget(0.005f);
  cine.CalcSpeedtoTarget(0.0f);
  cine.CalcSpeedtoTarget(-1.0f);
  EXPECT_NEAR(cine.GetSpeed(), 200.0f, 1e-4f);
}

// A dash drives 1.5 times the run speed along the facing; a path takes
// precedence, and the dash ends with its event.
TEST(CineControllable, DashesAlongTheFacing) {
  Character hero(CineAndGround());
  hero.Movable().SetHeading(90.0f);
  tolv::ent::event::DashEvent dash(true);
  EXPECT_FALSE(hero.Hero().Notify(&dash));
  EXPECT_TRUE(hero.Cine()->IsDashing());
  hero.Cine()->Update(kCineDt);
  ExpectCineVec(hero.Movable().GetMotive(), Vec3(750, 0, 0), 0.05f);
  hero.Movable().SetHeading(180.0f);
  hero.Cine()->Update(kCineDt);
  ExpectCineVec(hero.Movable().GetMotive(), Vec3(0, 0, -750), 0.05f);
  tolv::ent::event::DashEvent stop(false);
  EXPECT_FALSE(hero.Hero().Notify(&stop));
  hero.Movable().SetMotive(Vec3(1, 2, 3));
  hero.Cine()->Update(kCineDt);
  ExpectCineVec(hero.Movable().GetMotive(), Vec3(1, 2, 3));
}

TEST(CineControllable, EnableSwitchAndJumps) {
  Character hero(CineAndGround());
  tolv::ent::event::EnableCineControllableEvent off(false);
  EXPECT_TRUE(hero.Hero().Notify(&off));
  hero.Cine()->SetTargetPosition(Vec3(1100, 0, 1000), 100.0f);
  hero.Movable().SetMotive(Vec3());
  hero.Cine()->Update(kCineDt);
  ExpectCineVec(hero.Movable().GetMotive(), Vec3());
  // The jump adds 100 upward even while disabled and is not reported
  // handled.
  tolv::ent::event::JumpImpulseEvent jump;
  EXPECT_FALSE(hero.Hero().Notify(&jump));
  EXPECT_NEAR(hero.Movable().GetVelocity().y, 100.0f, 1e-4f);
  tolv::ent::event::EnableCineControllableEvent on(true);
  EXPECT_TRUE(hero.Hero().Notify(&on));
  hero.Cine()->Update(kCineDt);
  ExpectCineVec(hero.Movable().GetMotive(), Vec3(100, 0, 0));
}

// What the world controller asks: whether a path, a walk or a turn is
// pending, and ending them all while the look-at point stays.
TEST(CineControllable, EndCinematicControlClearsPathWalkAndTurn) {
  struct Case {
    const char* name;
    std::function<void(CineControllableInst&)> begin;
  };
  const Case cases[] = {
      {"walk", [](CineControllableInst& c) { c.SetTargetPosition(Vec3(1100, 0, 1000), 50.0f); }},
      {"turn", [](CineControllableInst& c) { c.SetTargetHeading(90.0f, 30.0f); }},
      {"path",
       [](CineControllableInst& c) {
         c.StartPath();
         c.AddPathPoint(Vec3(1000, 0, 1000));
         c.AddPathPoint(Vec3(1100, 0, 1000));
         c.EndPath();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Character hero(CineAndGround());
    CineControllableInst& cine = *hero.Cine();
    c.begin(cine);
    EXPECT_TRUE(cine.IsUnderCinematicControl());
    cine.SetLookAtTarget(Vec3(1500, 0, 1000));
    cine.EndCinematicControl();
    EXPECT_FALSE(cine.IsUnderCinematicControl());
    EXPECT_TRUE(cine.IsAtPathEnd());
    EXPECT_TRUE(cine.GetPathPoints().empty());
    EXPECT_EQ(cine.GetSpeed(), 0.0f);
    EXPECT_EQ(cine.GetTurnRate(), 0.0f);
    EXPECT_FALSE(cine.IsLookAtActive());
    hero.Frame(kCineDt);
    EXPECT_NEAR(hero.Movable().GetHeading(), 0.0f, 1e-3f);
  }
}

// A look-at point given during a cinematic ends with it: the character, back
// under its player's control, faces the way it walks (it walked north facing
// 110 degrees east, towards the point, before).
TEST(CineControllable, ALookAtEndsWithTheCinematic) {
  Character hero(CineAndGround());
  CineControllableInst& cine = *hero.Cine();
  cine.SetLookAtTarget(Vec3(1500, 0, 1000));
  EXPECT_TRUE(cine.IsUnderCinematicControl());
  cine.EndCinematicControl();
  EXPECT_FALSE(cine.IsUnderCinematicControl());
  for (int i = 0; i < 30; ++i) {
    hero.Movable().SetMotive(Vec3(0, 0, 200));
    hero.Frame(1.0f / 30.0f);
  }
  EXPECT_NEAR(hero.Movable().GetHeading(), 0.0f, 1.0f);
  EXPECT_GT(hero.Movable().GetPosition().z, 1150.0f);
}

// Script statements reach the functions with vectors, floats and entities.
class CineNames : public vix::script::IntrinsicNameResolver {
public:
  CineNames(vix::Object* cine, vix::Object* post) : mpCine(cine), mpPost(post) {}
  vix::Object* Resolve(vix::PieceString name) override {
    if (name == vix::PieceString("cine"))
      return mpCine;
    if (name == vix::PieceString("post"))
      return mpPost;
    return IntrinsicNameResolver::Resolve(name);
  }

private:
  vix::Object* mpCine;
  vix::Object* mpPost;
};

TEST(CineControllable, ScriptStatementsCallTheFunctions) {
  Character hero(CineAndGround());
  CineNames resolver(hero.Cine(), hero.Scene().Find("post"));
  struct Case {
    const char* statement;
    std::function<void(Character&)> check;
  };
  const Case cases[] = {
      {"cine:Position(post:Self())",
       [](Character& h) {
         ExpectCineVec(h.Movable().GetPosition(), Vec3(1100, 0, 1000));
         EXPECT_NEAR(h.Movable().GetHeading(), -90.0f, 1e-3f);
       }},
      {"cine:SetTargetHeading(45, 0)", [](Character& h) { EXPECT_EQ(h.Movable().GetHeading(), 45.0f); }},
      {"cine:SetTargetPosition(1200 0 1100, 0)",
       [](Character& h) { ExpectCineVec(h.Movable().GetPosition(), Vec3(1200, 0, 1100)); }},
      {"cine:WalkTo(1300 0 1100)", [](Character& h) { EXPECT_EQ(h.Cine()->GetSpeed(), 250.0f); }},
      {"cine:WalkToAndTurn(post:Self())",
       [](Character& h) { EXPECT_NEAR(h.Cine()->GetHeadingOnArrival(), 270.0f, 1e-3f); }},
      {"cine:StartPath()", [](Character& h) { EXPECT_TRUE(h.Cine()->GetPathPoints().empty()); }},
      {"cine:AddPathPoint(1000 0 1000)", [](Character& h) { EXPECT_EQ(h.Cine()->GetPathPoints().size(), 1u); }},
      {"cine:AddPathPoint(1000 0 1100)", [](Character& h) { EXPECT_EQ(h.Cine()->GetPathPoints().size(), 2u); }},
      {"cine:SetPathPingPong()", [](Character& h) { EXPECT_TRUE(h.Cine()->IsLooping()); }},
      {"cine:EndPath()", [](Character& h) { EXPECT_EQ(h.Cine()->GetPathLength(), 100.0f); }},
      {"cine:CalcSpeedtoTarget(4)", [](Character& h) { EXPECT_EQ(h.Cine()->GetSpeed(), 25.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    vix::script::CompiledScript script;
    ASSERT_TRUE(vix::script::CompileScript(&resolver, c.statement, &script));
    EXPECT_TRUE(script.Execute());
    c.check(hero);
  }
}

} // namespace
