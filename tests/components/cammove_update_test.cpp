// The game camera's frame: when it runs, the centroid of the followed
// entities, the first placement, the fixed 0.005-second spring steps against
// a double-precision model, and the camera component it writes.
#include "cammove_fixtures.h"
#include "component_harness.h"
#include "motion_fixtures.h"

#include "pkg/script/script.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using cammovetest::GameCameraWorld;
using cammovetest::MakeSector;
using cammovetest::SpringModel;
using cammovetest::Vec3;
using tolv::ent::CameraMovableData;

// Positions are a few thousand units: a float keeps them to about 1e-3.
constexpr float kTolerance = 0.01f;

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One sector over the whole field, eye toward +x and up: azimuth 0,
// altitude 60, distance 2000.
std::unique_ptr<CameraMovableData> FieldData() {
  auto data = std::make_unique<CameraMovableData>();
  // The box reaches far past the hundreds of units the entities here move from the origin, so the
  // followed centroid stays inside this sector and the eye goal is the centroid plus kOffset.
  data->AddSector(MakeSector(Vec3(-10000, -10000, -10000), Vec3(10000, 10000, 10000)));
  return data;
}

// With the degree factor 0.017453 this comes to about (1732.03, 1000.03, 0). An exact pi / 180
// would give 1000.00 for y, which is off by more than kTolerance, so the factor here has to match
// the camera's.
const Vec3 kOffset(float(2000 * std::sin(60 * 0.017453)) * float(std::cos(0.0)), float(2000 * std::cos(60 * 0.017453)),
                   0.0f);

TEST(GameCamera, ConstructionAndFunctions) {
  GameCameraWorld world(FieldData());
  tolv::ent::CameraMovableInst& game = world.Game();
  EXPECT_EQ(world.Data().GetFamily(), comptest::P("camera"));
  EXPECT_TRUE(game.mTargets.empty());
  EXPECT_TRUE(game.mbEnabled);
  EXPECT_FALSE(game.mbPlaced);
  EXPECT_FALSE(game.mbLocked);
  EXPECT_EQ(game.mfAzimuth, 0.0f);
  // The springs are held by reference, so the loop reads the instance itself. The eye has ten
  // times the mass of the look-at and less than half its stiffness, so it lags behind the look-at
  // after a move.
  const struct {
    const tolv::ent::CameraSpring& spring;
    float mass, stiffness;
  } springs[] = {{game.mLookAtSpring, 10, 1000}, {game.mEyeSpring, 100, 400}};
  for (const auto& s : springs) {
    EXPECT_EQ(s.spring.mfScale, 1.0f);
    EXPECT_EQ(s.spring.mfMass, s.mass);
    EXPECT_EQ(s.spring.mfStiffness, s.stiffness);
    EXPECT_EQ(s.spring.mfDamping, 1000.0f);
    EXPECT_EQ(s.spring.mPosition, Vec3(0, 0, 0));
    EXPECT_EQ(s.spring.mVelocity, Vec3(0, 0, 0));
  }
  EXPECT_EQ(comptest::FunctionNames(tolv::ent::CameraMovableInst::GetClassStatic()),
            (std::vector<std::string>{"GetAzimuth", "SetTarget"}));
  EXPECT_EQ(comptest::CallFunction(&game, "GetAzimuth", {}), "0");
  // Written straight to the field, so the next call shows that the function reads the current
  // value.
  game.mfAzimuth = 12.5f;
  EXPECT_EQ(comptest::CallFunction(&game, "GetAzimuth", {}), "12.5");

  // "SetTarget" from a script statement; an entity added twice counts twice.
  vix::ent::Entity& post = world.World().Add("post", cameratest::Place(Vec3(0, 0, 0)));
  // Answers "post" itself and hands any other name to the base, which was built to know only
  // "cam". Both names in the statement compiled below have to resolve through this one object.
  struct Resolver : motiontest::OneNameResolver {
    Resolver(vix::Object* cam, vix::Object* post) : OneNameResolver("cam", cam), mpPost(post) {}
    vix::Object* Resolve(vix::PieceString name) override {
      return name == vix::PieceString("post") ? mpPost : OneNameResolver::Resolve(name);
    }
    vix::Object* mpPost;
  } names(&game, &post);
  for (int i = 0; i < 2; i++) {
    // A fresh script for each pass. The statement itself appends, so two runs leave two entries
    // for the same entity and nothing filters the duplicate.
    vix::script::CompiledScript script;
    ASSERT_TRUE(vix::script::CompileScript(&names, "cam:SetTarget(post:Self())", &script));
    EXPECT_TRUE(script.Execute());
  }
  ASSERT_EQ(game.mTargets.size(), 2u);
  EXPECT_EQ(game.mTargets[0], &post);
  EXPECT_EQ(game.mTargets[1], &post);
}

TEST(GameCamera, TheFirstFramePlacesTheSpringsAndWritesTheCamera) {
  GameCameraWorld world(FieldData());
  world.AddTarget("a", Vec3(100, 0, 0));
  world.AddTarget("b", Vec3(300, 60, 400));
  // The entry at index 1 is b, since targets keep the order they were added in. The mean is then x
  // = (100 + 300 + 300) / 3, y = (0 + 60 + 60) / 3 = 40 and z = (0 + 400 + 400) / 3.
  world.Game().AddTarget(world.Game().mTargets[1]); // b weighs twice
  // A sideways up vector beforehand, so that finding (0, 1, 0) at the end proves the frame wrote
  // it.
  world.Camera().SetUpVector(Vec3(1, 0, 0));
  world.Frame(0.0f);
  const Vec3 centroid(700.0f / 3.0f, 40.0f, 800.0f / 3.0f);
  EXPECT_TRUE(world.Game().mbPlaced);
  ExpectNear(world.Game().mLookAtSpring.mPosition, centroid);
  ExpectNear(world.Game().mEyeSpring.mPosition, centroid + kOffset);
  EXPECT_EQ(world.Game().mEyeSpring.mVelocity, Vec3(0, 0, 0));
  // dt 0: placed, not stepped, still written.
  ExpectNear(world.Camera().GetLookat(), centroid);
  ExpectNear(world.Camera().GetEye(), centroid + kOffset);
  EXPECT_EQ(world.Camera().GetUpVector(), Vec3(0, 1, 0));
}

// After placement the followed entity moves; one frame of dt must run the
// whole number of 0.005-second steps that covers it.
struct StepCase {
  float dt;
  int steps;
};

TEST(GameCamera, AFrameRunsTheStepsThatCoverItsTime) {
  // The count is dt / 0.005 rounded up: 0.0051 is 1.02 steps and runs 2, 0.012 is 2.4 and runs 3,
  // 1/60 is 3.33 and runs 4.
  const StepCase cases[] = {{0.0f, 0}, {0.005f, 1}, {0.0051f, 2}, {0.012f, 3}, {1.0f / 60.0f, 4}, {0.1f, 20}};
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.dt);
    GameCameraWorld world(FieldData());
    vix::ent::Entity& hero = world.AddTarget("hero", Vec3(0, 0, 0));
    // This frame places the springs while the hero is still at the origin. Without it the timed
    // frame would be the first one and would put the springs straight onto the moved goal, leaving
    // no distance to step through.
    world.Frame(0.0f);
    world.Move(hero, Vec3(400, 0, -300));
    world.Frame(c.dt);

    SpringModel eye(100, 400, 1000), lookAt(10, 1000, 1000);
    // Only the eye model needs placing. The look-at starts at the hero's first position, which is
    // the origin.
    eye.Place(kOffset);
    eye.SetGoal(Vec3(400, 0, -300) + kOffset);
    lookAt.SetGoal(Vec3(400, 0, -300));
    for (int i = 0; i < c.steps; i++) {
      eye.Step(0.005);
      lookAt.Step(0.005);
    }
    ExpectNear(world.Game().mEyeSpring.mPosition, eye.Position(), 1e-3f);
    ExpectNear(world.Game().mLookAtSpring.mPosition, lookAt.Position(), 1e-3f);
    ExpectNear(world.Camera().GetEye(), eye.Position(), 1e-3f);
    ExpectNear(world.Camera().GetLookat(), lookAt.Position(), 1e-3f);
  }
}

// A run of uneven frames while the followed entity walks: within 0.01 units
// of the model throughout, and settled on the goals some seconds after the
// walk ends.
TEST(GameCamera, SpringRunsFollowTheDoublePrecisionModel) {
  GameCameraWorld world(FieldData());
  vix::ent::Entity& hero = world.AddTarget("hero", Vec3(0, 0, 0));
  world.Frame(0.0f);
  SpringModel eye(100, 400, 1000), lookAt(10, 1000, 1000);
  eye.Place(kOffset);
  // One round of six frames lasts 0.182 seconds, so 660 frames make 110 rounds or about 20
  // seconds. The walk takes the first ten rounds, which leaves some 18 seconds for settling.
  const float frames[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.1f, 0.012f, 0.0f, 0.02f};
  Vec3 position(0, 0, 0);
  for (int i = 0; i < 660; i++) {
    const float dt = frames[i % 6];
    // Sixty moves of (10, 0, 5) end the walk at (600, 0, 300). Frames with dt 0 move the hero too,
    // so the goals change there without a step.
    if (i < 60)
      position = position + Vec3(10, 0, 5);
    world.Move(hero, position);
    world.Frame(dt);
    eye.SetGoal(position + kOffset);
    lookAt.SetGoal(position);
    // The loop below steps before it tests, so a frame with dt 0 has to be kept out of it or the
    // model would take one step too many.
    if (dt > 0.0f) {
      float remaining = dt;
      do {
        eye.Step(0.005);
        lookAt.Step(0.005);
        // The rest is counted down in float on purpose: the rounding left over near zero decides
        // whether one more step runs, and a double could give a different count.
        remaining -= 0.005f;
      } while (remaining > 0.0f);
    }
    ExpectNear(world.Game().mEyeSpring.mPosition, eye.Position());
    ExpectNear(world.Game().mLookAtSpring.mPosition, lookAt.Position());
  }
  ExpectNear(world.Camera().GetLookat(), position, 1.0f);
  // The eye gets a wider margin than the look-at because its heavier, softer spring closes the
  // last distance more slowly.
  ExpectNear(world.Camera().GetEye(), position + kOffset, 5.0f);
}

// Frames that do nothing leave springs and camera as they were.
struct IdleCase {
  const char* name;
  // A null function marks the locked case, which is expected to move the camera and so takes its
  // own branch in the loop.
  std::function<void(GameCameraWorld&)> setUp;
};

TEST(GameCamera, NothingMovesWhileDisabledOrWithoutSectorsOrTargets) {
  const IdleCase cases[] = {
      {"disabled", [](GameCameraWorld& w) { w.Game().mbEnabled = false; }},
      {"no targets", [](GameCameraWorld& w) { w.Game().mTargets.clear(); }},
      {"only a null target", [](GameCameraWorld& w) { w.Game().mTargets.clear(); w.Game().mTargets.push_back(nullptr); }},
      {"locked (no effect)", nullptr},
  };
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameCameraWorld world(FieldData());
    vix::ent::Entity& hero = world.AddTarget("hero", Vec3(0, 0, 0));
    world.Frame(0.0f);
    world.Move(hero, Vec3(500, 0, 500));
    // A marker no frame would compute. It survives only if the frame writes nothing to the camera.
    world.Camera().SetEye(Vec3(1, 2, 3));
    if (c.setUp == nullptr) {
      world.Game().mbLocked = true;
      world.Frame(0.1f);
      EXPECT_NE(world.Camera().GetEye(), Vec3(1, 2, 3));
      continue;
    }
    c.setUp(world);
    world.Frame(0.1f);
    EXPECT_EQ(world.Camera().GetEye(), Vec3(1, 2, 3));
    // Both stay at the origin, where the first frame placed them, although the hero now stands at
    // (500, 0, 500). An idle frame must not even update the goal.
    EXPECT_EQ(world.Game().mLookAtSpring.mPosition, Vec3(0, 0, 0));
    EXPECT_EQ(world.Game().mLookAtSpring.mGoal, Vec3(0, 0, 0));
  }

  // Enabled and with a target, but with an empty sector list: the springs are not even placed.
  // This needs a world of its own, as the cases above all start from a placed camera.
  GameCameraWorld bare(std::make_unique<CameraMovableData>());
  bare.AddTarget("hero", Vec3(500, 0, 500));
  bare.Camera().SetEye(Vec3(1, 2, 3));
  bare.Frame(0.1f);
  EXPECT_EQ(bare.Camera().GetEye(), Vec3(1, 2, 3));
  EXPECT_FALSE(bare.Game().mbPlaced);
}

TEST(GameCamera, WithoutACameraComponentTheFrameReportsTheFault) {
  cameratest::CameraWorld world;
  vix::ent::Entity& lens = world.Add("lens", cameratest::Place(Vec3(0, 0, 0)));
  auto data = FieldData();
  auto* game = world.AddComponent<tolv::ent::CameraMovableInst>(lens, *data);
  game->SetTarget(&world.Add("hero", cameratest::Place(Vec3(5, 0, 5))));
  world.Scene().mfDeltaTime = 0.01f;
  testing::internal::CaptureStdout();
  // Update is called directly on a component whose entity has no camera, so the time step had to
  // be set on the scene by hand first.
  game->Update(&world.Scene());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: a camera movable needs a camera component (entity <lens>)\n");
  // Placement does not depend on the camera component: the springs are set even though the result
  // cannot be written anywhere.
  EXPECT_TRUE(game->mbPlaced);
}

} // namespace
