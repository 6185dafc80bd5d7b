// Whole frames in a scene: the "world" entity with its mesh and controller,
// "hero" with a simple movable and a navigatable, stepped through the
// "physics" then "navigate" families at dt 0.1. Expected values are worked
// out by hand from the mesh (kSteps: ledge 5 high at x 0..10, ground at
// 10..20, a drop of 12 at 20..30, z 0..10) and the frame step.
#include "common/events/motion_events.h"
#include "common/events/surface_events.h"
#include "motion_fixtures.h"
#include "testing/death.h"

#include <functional>
#include <gtest/gtest.h>

using namespace motiontest;

namespace {

// One table row: setup, input and the state after the last frame. The defaults describe a hero
// standing still at (13, 0, 4), but the expected position defaults to the origin, so every row
// states it. Designated initialisers must follow the order of declaration, so moving a field
// breaks the rows.
struct RunCase {
  const char* name;
  const char* entity = "hero";
  bool gravity = false, momentum = false, pushout = false, clamp = true;
  bool conveyor = false; // the controller's switch; off unless the case is about it
  Vec3 start{13, 0, 4};
  int frames = 3;
  // Called before frame n (from 1); n = 0 after the start.
  std::function<void(MotionScene&, int)> input = nullptr;
  // Expected:
  Vec3 position{}, velocity{};
  // (13, 4) lies in cell 1 at local x 3, and 3 + 4 <= 10 gives 2 * 1.
  int triangle = 2;
  const char* events = ""; // from the start on
  float tolerance = 1e-4f;
};

// A motive enters the velocity during a frame and moves the entity from the next one on, so n
// frames give n - 1 steps: at 20 along x, three frames go from 13 to 17, not 19.
void RunFrames(const RunCase& c) {
  SCOPED_TRACE(c.name);
  MotionScene scene;
  scene.MovableData().mbDefaultApplyGravity = c.gravity;
  scene.MovableData().mbDefaultPreserveMomentum = c.momentum;
  scene.MovableData().mbDefaultPushOut = c.pushout;
  scene.NavData().mbDefaultClampFace = c.clamp;
  // Renamed before SetStart, which looks the entity up by its new name.
  if (std::string(c.entity) != "hero")
    scene.Rename("hero", c.entity);
  scene.SetStart(c.entity, c.start);
  scene.Start();
  // The controller instance exists only after the start. Left on, the conveyor would add its own
  // velocity to the grounded cases.
  scene.Controller()->SetConveyorEnabled(c.conveyor);
  std::string events = scene.TakeEvents(c.entity);
  for (int frame = 0; frame <= c.frames; ++frame) {
    if (c.input)
      c.input(scene, frame);
    if (frame > 0)
      scene.Frame(0.1f);
  }
  events += scene.TakeEvents(c.entity);
  const tolv::ent::SimpleMovableInst* movable = scene.Movable(c.entity);
  ASSERT_NE(movable, nullptr);
  navtest::ExpectNear(movable->GetPosition(), c.position, c.tolerance);
  navtest::ExpectNear(movable->GetVelocity(), c.velocity, c.tolerance);
  EXPECT_EQ(scene.Nav(c.entity)->GetNavTri(), c.triangle);
  EXPECT_EQ(events, c.events);
  // The transform follows the movable every frame.
  navtest::ExpectNear(scene.TransformPosition(c.entity), movable->GetPosition(), 0);
}

// Sets a motive once, after the start. The entity must be the row's own, and its name is kept as a
// pointer, so pass a literal.
auto Motive(Vec3 motive, const char* entity = "hero") {
  return [motive, entity](MotionScene& scene, int frame) {
    if (frame == 0)
      scene.Movable(entity)->SetMotive(motive);
  };
}

// Each frame after the first moves by a tenth of the motive: -40 takes x from 13 to 5 in two
// steps, 80 takes it from 13 to 21 in one, past the edge at 20, and 100 along z would reach 14 but
// stops at the border, 10. Without gravity a fall leaves y at 0.
TEST(MotionRun, OverTheGround) {
  // In the row with a fall and a wall the step is (8, 0, 10) from (15, 0, 2): x reaches 20 after
  // 5/8 of it, at z 8.25, and z reaches 10 only after 8/10, so the fall comes first.
  const RunCase cases[] = {
      {.name = "at rest", .position = {13, 0, 4}},
      {.name = "walks on flat ground into the next triangle", .input = Motive({20, 0, 10}),
       .position = {17, 0, 6}, .velocity = {20, 0, 10}, .triangle = 3},
      {.name = "climbs the 5 ledge", .input = Motive({-40, 0, 0}), .position = {5, 5, 4},
       .velocity = {-40, 0, 0}, .triangle = 0},
      {.name = "walks off the 12 drop: falls", .frames = 2, .input = Motive({80, 0, 0}), .position = {21, 0, 4},
       .velocity = {80, 0, 0}, .triangle = 4, .events = "FallCollisionEvent;"},
      {.name = "into the border: slides to it, one wall", .frames = 2, .input = Motive({0, 0, 100}),
       .position = {13, 0, 10}, .velocity = {0, 0, 100}, .triangle = 3, .events = "WallCollisionEvent;"},
      {.name = "falls, then the clamp is switched off: no second report", .input =
           [](MotionScene& scene, int frame) {
             if (frame == 0)
               scene.Movable()->SetMotive(Vec3(80, 0, 0));
             // Frame 2 has already gone over the edge to 21 and reported the fall; this frame goes
             // on to 29.
             if (frame == 3) {
               tolv::ent::event::ClampFaceEvent off(false);
               scene.Find("hero")->Notify(&off);
             }
           },
       .position = {29, 0, 4}, .velocity = {80, 0, 0}, .triangle = 5,
       .events = "FallCollisionEvent;ClampFaceEvent;"},
      // Leaves the ground at x 20, then meets the border z = 10 in the air.
      {.name = "falls and then meets a wall: in that order", .start = {15, 0, 2}, .frames = 2,
       .input = Motive({80, 0, 100}), .position = {23, 0, 10}, .velocity = {80, 0, 100}, .triangle = 5,
       .events = "FallCollisionEvent;WallCollisionEvent;"},
      {.name = "momentum carries an impulse event", .momentum = true, .frames = 2, .input =
           [](MotionScene& scene, int frame) {
             // Unlike a motive, the impulse moves the entity in frame 1 already: two steps of 2
             // take z from 4 to 8, the second through the kept momentum.
             if (frame == 1) {
               tolv::ent::event::AddImpulseEvent push(Vec3(0, 0, 20));
               scene.Find("hero")->Notify(&push);
             }
           },
       .position = {13, 0, 8}, .velocity = {0, 0, 20}, .triangle = 3, .events = "AddImpulseEvent;"},
  };
  for (const RunCase& c : cases)
    RunFrames(c);
}

// Gravity gives -98 a frame. Without momentum it does not add up, so three frames still end at
// -98; with momentum they end at -294, even when the third one lands, because a frame moves by the
// velocity the previous one left.
TEST(MotionRun, GravityAndLanding) {
  // Two rows start 0.2 below the plane: the hero is lifted and reports a floor, while rocket1
  // stays there and reports a wall in each of its two frames.
  const RunCase cases[] = {
      // The start posts a fall for a movable under gravity, wherever it is.
      {.name = "pressed on the ground without momentum", .gravity = true, .position = {13, 0, 4},
       .velocity = {0, -98, 0}, .events = "FallCollisionEvent;"},
      // y: 20, 20, 20 - 9.8 = 10.2, then 10.2 - 19.6 crosses the plane.
      {.name = "falls from 20 and lands on the third frame", .gravity = true, .momentum = true, .clamp = false,
       .start = {13, 20, 4}, .position = {13, 0, 4}, .velocity = {0, -294, 0},
       .events = "FallCollisionEvent;FloorCollisionEvent;"},
      {.name = "still in the air after two frames", .gravity = true, .momentum = true, .clamp = false,
       .start = {13, 20, 4}, .frames = 2, .position = {13, 10.2f, 4}, .velocity = {0, -196, 0},
       .events = "FallCollisionEvent;"},
      // Walked from 10 above the plane: lands.
      {.name = "starts 0.2 below the plane, clamp off: lifted and landed", .clamp = false,
       .start = {13, -0.2f, 4}, .frames = 1, .position = {13, 0, 4}, .events = "FloorCollisionEvent;"},
      {.name = "a rocket 0.2 below: a wall, not walked", .entity = "rocket1", .clamp = false,
       .start = {13, -0.2f, 4}, .frames = 2, .position = {13, -0.2f, 4},
       .events = "WallCollisionEvent;WallCollisionEvent;"},
      {.name = "a rocket outside the mesh: a wall every frame", .entity = "homing_rocket", .start = {50, 0, 50},
       .input = Motive({10, 0, 0}, "homing_rocket"), .position = {52, 0, 50}, .velocity = {10, 0, 0}, .triangle = -1,
       .events = "WallCollisionEvent;WallCollisionEvent;WallCollisionEvent;"},
      {.name = "an exploding rocket outside the mesh: nothing", .entity = "rocket_explode", .start = {50, 0, 50},
       .position = {50, 0, 50}, .triangle = -1},
  };
  for (const RunCase& c : cases)
    RunFrames(c);
}

// The conveyor also moves from the second frame: two steps of 0.3 and 0.4 give (13.6, 4.8). A
// push-out stays out of the velocity and is used up by one step: 10 * 0.1 takes x from 13 to 14.
TEST(MotionRun, ConveyorAndPushOut) {
  // Runs after RunFrames has set the conveyor switch, so an action can turn off what the row
  // turned on.
  auto once = [](std::function<void(MotionScene&)> f) {
    return [f](MotionScene& scene, int frame) {
      if (frame == 0)
        f(scene);
    };
  };
  const RunCase cases[] = {
      // The fixture's controller has ConveyorVelocity (3, 4): (3, 0, 4) a frame.
      {.name = "the conveyor moves a grounded entity", .conveyor = true, .position = {13.6f, 0, 4.8f}, .velocity = {3, 0, 4}},
      {.name = "not while switched off", .conveyor = true, .input = once([](MotionScene& s) { s.Controller()->SetConveyorEnabled(false); }),
       .position = {13, 0, 4}},
      {.name = "not while a cinematic runs", .conveyor = true,
       .input = once([](MotionScene& s) { s.Controller()->SetCinematicRunning(true); }), .position = {13, 0, 4}},
      {.name = "not in the air", .clamp = false, .conveyor = true, .start = {13, 20, 4}, .position = {13, 20, 4}},
      {.name = "push-out moves the next step only", .pushout = true,
       .input = once([](MotionScene& s) { s.Movable()->AddPushOut(Vec3(10, 0, 0)); }),
       .position = {14, 0, 4}},
      {.name = "push-out while off is dropped",
       .input = once([](MotionScene& s) { s.Movable()->AddPushOut(Vec3(10, 0, 0)); }),
       .position = {13, 0, 4}},
  };
  for (const RunCase& c : cases)
    RunFrames(c);
}

TEST(MotionRun, NoControllerNoConveyor) {
  MotionScene scene;
  // Before Start, which builds the components from the archetype.
  scene.DropController();
  scene.Start();
  for (int i = 0; i < 3; ++i)
    scene.Frame(0.1f);
  EXPECT_EQ(scene.Controller(), nullptr);
  EXPECT_EQ(scene.Movable()->GetPosition(), Vec3(13, 0, 4));
}

// With no entity called "world" there is no mesh to place the hero on: y stays 3, and two steps of
// 5 take z from 4 to 14, past the mesh's border at 10, without a wall event.
TEST(MotionRun, WithoutAWorldTheEntityMovesFreelyAndIsDrawnWhereItIs) {
  MotionScene scene;
  scene.Rename("world", "stage");
  scene.SetStart("hero", Vec3(13, 3, 4));
  const std::string printed = scene.Start();
  EXPECT_NE(printed.find("\n\n PLAYER hero OUTSIDE WORLD EXPECT LOTS OF BUGS \n"), std::string::npos) << printed;
  scene.Movable()->SetMotive(Vec3(0, 0, 50));
  for (int i = 0; i < 3; ++i)
    scene.Frame(0.1f);
  EXPECT_EQ(scene.Nav()->GetNavTri(), -1);
  EXPECT_EQ(scene.Nav()->GetMesh(), nullptr);
  navtest::ExpectNear(scene.Movable()->GetPosition(), Vec3(13, 3, 14), 1e-5f);
  navtest::ExpectNear(scene.TransformPosition(), Vec3(13, 3, 14), 1e-5f);
  EXPECT_EQ(scene.TakeEvents(), "");
}

// No frame is run, so these are the results of the start alone: y goes from 2 to the plane at 0 on
// the mesh and stays 2 outside it.
TEST(MotionRun, TheStartPlacesAndFacesTheEntity) {
  struct Case {
    const char* name;
    Vec3 start;
    float heading;
    bool outside;
  };
  const Case cases[] = {
      {"unrotated on the mesh", {13, 2, 4}, 0, false},
      {"facing +x", {13, 2, 4}, 90, false},
      {"facing -z", {13, 2, 4}, 180, false},
      {"outside the mesh", {50, 2, 50}, 90, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionScene scene;
    scene.SetStart("hero", c.start, c.heading);
    const std::string printed = scene.Start();
    EXPECT_TRUE(scene.Nav()->IsStarted());
    // The sign is dropped because 180 and -180 are the same heading.
    EXPECT_NEAR(std::fabs(scene.Movable()->GetHeading()), c.heading, 1e-3f);
    EXPECT_EQ(scene.Movable()->GetAngularVelocity(), 0.0f);
    // Placed on the plane without gravity (clamp on); outside, left as it is.
    const Vec3 placed = c.outside ? c.start : Vec3(c.start.x, 0, c.start.z);
    EXPECT_EQ(scene.Movable()->GetPosition(), placed);
    EXPECT_EQ(scene.Movable()->GetPreviousPosition(), placed);
    EXPECT_EQ(scene.Movable()->GetVelocity(), Vec3());
    EXPECT_EQ(printed.find("OUTSIDE WORLD") != std::string::npos, c.outside) << printed;
  }
}

// The name holds printf conversions and comes out unchanged only if it is printed as an argument,
// not used as the format.
TEST(MotionRun, TheOutsideLinePrintsTheNameAsText) {
  MotionScene scene;
  scene.Rename("hero", "odd%s%n%x");
  scene.SetStart("odd%s%n%x", Vec3(50, 0, 50));
  const std::string printed = scene.Start();
  EXPECT_NE(printed.find(" PLAYER odd%s%n%x OUTSIDE WORLD "), std::string::npos) << printed;
}

TEST(MotionRun, TheTransformTurnsByTheHeading) {
  MotionScene scene;
  scene.SetStart("hero", Vec3(13, 0, 4), 90);
  scene.Start();
  scene.Movable()->SetHeading(90);
  scene.Frame(0.1f);
  const vix::TVector4<float> axisAngle = scene.TransformRotation().ToAxisAngle();
  // 90 x 0.017453 about y (the sign of the angle goes with the axis).
  EXPECT_NEAR(std::fabs(axisAngle.w), 1.57077f, 1e-4f);
  EXPECT_NEAR(std::fabs(axisAngle.y), 1.0f, 1e-5f);
  // The turned matrix faces +x, as the start read it.
  vix::TMatrix4<float> matrix;
  // A turn of 90 about y takes the forward axis from +z to +x.
  scene.Find("hero")->GetDagNode().GetTransformNode().GetMatrix(matrix);
  navtest::ExpectNear(matrix.GetZNormal(), Vec3(1, 0, 0), 1e-4f);
  navtest::ExpectNear(matrix.GetTranslation(), Vec3(13, 0, 4), 0);
}

} // namespace

namespace {

using MotionRunDeathTest = ::testing::Test;

// A handler of the fall that unplaces the entity leaves the walk's end
// without a triangle.
TEST_F(MotionRunDeathTest, AnEndWithoutATriangleStops) {
  MotionScene scene;
  scene.SetStart("hero", Vec3(13, 0, 4));
  scene.Start();
  // Hooked after Start, once the entity has its log component. The fall arrives while the walk is
  // still under way.
  scene.OnEvent("hero", [&](const vix::event::Event* event) {
    if (event->GetClass() == tolv::ent::event::FallCollisionEvent::GetClassStatic())
      scene.Nav()->SetNavTri(-1);
  });
  scene.Movable()->SetMotive(Vec3(80, 0, 0));
  // This frame only takes up the motive. The next one moves 8, from 13 to 21, and raises the fall,
  // so it is the one inside EXPECT_DEATH, which runs it in a child process.
  scene.Frame(0.1f);
  EXPECT_DEATH(scene.Frame(0.1f), vixtest::AssertMessage("Bad end triangle after NavMesh::Walk!"));
}

} // namespace
