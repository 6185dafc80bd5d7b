// Cinematic camera shake with a seeded generator, timed and endless shakes,
// frames without time, and the relative entity.
#include "camera_fixtures.h"
#include "cinecam_fixtures.h"

#include "pkg/ent/entity.h"
#include "vix/kernel/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using cinecamtest::CineScene;
using cinecamtest::ExpectNear;
using cinecamtest::Vec3;
using tolv::ent::CineCameraMovableInst;

const Vec3 kHold(0, 100, 0);        // loc_a, where the tests cut to
const Vec3 kHoldTarget(0, 100, 50000);

// The shake in double precision over its own copy of the engine's
// generator: each new goal draws three magnitudes in [5, 10), then one bit
// per axis, x first.
struct ShakeModel {
  uint32_t state;
  double goal[3] = {0, 0, 0}, offset[3] = {0, 0, 0};
  double timer = 0;

  explicit ShakeModel(uint32_t seed) : state(seed) {}
  int Next() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7fff);
  }
  void Step(double dt) {
    if (timer >= 0.025) {
      timer = 0;
      double m[3];
      for (double& magnitude : m)
        magnitude = 5.0 + (double(Next()) / 32768.0) * 5.0;
      for (int i = 0; i < 3; i++)
        goal[i] = 2.0 * double(Next() % 2) * m[i] - 1.0;
    }
    timer += dt;
    for (int i = 0; i < 3; i++)
      offset[i] += (goal[i] - offset[i]) * 0.5;
  }
  Vec3 Offset(double amplitude) const {
    return Vec3(float(offset[0] * amplitude), float(offset[1] * amplitude), float(offset[2] * amplitude));
  }
};

TEST(CineShake, AnEndlessShakeFollowsTheSeededGenerator) {
  for (uint32_t seed : {1u, 77u, 2024u}) {
    SCOPED_TRACE(seed);
    CineScene level;
    CineCameraMovableInst& cine = level.Cine();
    cine.Cut(level.Find("loc_a"));
    cine.StartCameraShake(2.0f);
    vix::SRand(seed);
    ShakeModel model(seed);
    bool low = false, high = false;
    for (int frame = 0; frame < 60; frame++) {
      const float dt = frame % 3 == 0 ? 0.02f : 1.0f / 60.0f;
      level.Frame(dt);
      model.Step(dt);
      ExpectNear(level.Camera().GetEye(), kHold + model.Offset(2.0), 1e-3f);
      ExpectNear(level.Camera().GetLookat(), kHoldTarget + model.Offset(2.0), 1e-2f);
      EXPECT_EQ(level.Camera().GetUpVector(), Vec3(0, 1, 0));
      for (float g : {cine.mShakeGoal.x, cine.mShakeGoal.y, cine.mShakeGoal.z}) {
        low = low || g == -1.0f;
        high = high || (g >= 9.0f && g < 19.0f);
      }
    }
    EXPECT_TRUE(low && high) << "goals of both kinds: -1 for a clear bit, 2m - 1 for a set one";
    EXPECT_EQ(cine.mfShakeTime, -1.0f) << "an endless shake keeps running";
    cine.StopCameraShake();
    level.Frame(0.02f);
    EXPECT_EQ(level.Camera().GetEye(), kHold);
    EXPECT_EQ(cine.mfShakeAmplitude, 0.0f);
  }
}

TEST(CineShake, ATimedShakeStopsAfterTheUpdateThatEndsIt) {
  CineScene level;
  CineCameraMovableInst& cine = level.Cine();
  cine.Cut(level.Find("loc_a"));
  cine.StartTimedCameraShake(1.0f, 0.5f);
  vix::SRand(5);
  // Steps exact in binary: four updates use up the half second.
  for (int frame = 1; frame <= 4; frame++) {
    level.Frame(0.125f);
    EXPECT_EQ(cine.mfShakeTime, 0.5f - 0.125f * float(frame));
    if (frame >= 2) {
      EXPECT_NE(level.Camera().GetEye(), kHold) << frame;
    }
  }
  level.Frame(0.125f);
  EXPECT_EQ(level.Camera().GetEye(), kHold);
}

// A frame without time keeps the offset instead of dividing by zero, and
// draws nothing.
TEST(CineShake, AFrameWithoutTimeKeepsTheOffset) {
  CineScene level;
  CineCameraMovableInst& cine = level.Cine();
  cine.Cut(level.Find("loc_a"));
  cine.StartTimedCameraShake(3.0f, 1.0f);
  vix::SRand(9);
  level.Frame(0.03f);
  level.Frame(0.03f);
  const Vec3 offset = cine.mShakeOffset;
  const Vec3 eye = level.Camera().GetEye();
  ASSERT_NE(offset, Vec3(0, 0, 0));
  const float time = cine.mfShakeTime, timer = cine.mfShakeTimer;
  level.Frame(0.0f);
  EXPECT_EQ(cine.mShakeOffset, offset);
  EXPECT_EQ(level.Camera().GetEye(), eye);
  EXPECT_EQ(cine.mfShakeTime, time);
  EXPECT_EQ(cine.mfShakeTimer, timer);
  // The generator was not touched.
  ShakeModel model(9);
  model.Step(0.03);
  model.Step(0.03);
  EXPECT_EQ(vix::Rand(), model.Next());
}

TEST(CineShake, TheRelativeEntityMovesThePathByItsTranslation) {
  CineScene level;
  CineCameraMovableInst& cine = level.Cine();
  cine.Cut(level.Find("loc_a"));
  vix::ent::Entity* hero = level.Find("hero");
  cine.SetEntityRelative(hero);
  level.Frame(0.1f);
  ExpectNear(level.Camera().GetEye(), kHold + Vec3(200, 0, 300));
  ExpectNear(level.Camera().GetLookat(), kHoldTarget + Vec3(200, 0, 300), 1e-2f);
  // Turned and moved: only the translation counts, read every frame.
  hero->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(cameratest::Place(Vec3(-50, 20, 10), 90.0f));
  level.Frame(0.1f);
  ExpectNear(level.Camera().GetEye(), kHold + Vec3(-50, 20, 10));
  EXPECT_EQ(level.Camera().GetUpVector(), Vec3(0, 1, 0));
  // A new path forgets it.
  cine.SetFrom(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(0, 1, 0));
  EXPECT_EQ(cine.mpRelativeEntity, nullptr);
}

} // namespace
