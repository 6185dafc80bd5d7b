// Helpers of the entity-sound tests: the bank of tests/data/components/
// sound_fx.bank (made with the xabwrite library), sound-map entries built in
// code, a clock the tests set for the repeat filter, the camera data the
// world camera would publish, and the scene of sound_scene.qsx ("world" with
// an audio manager, "hut" with a sound map on the bank).
#pragma once

#include "common/components/audio/AudioEffectComponent.h"
#include "common/components/audio/AudioManager.h"
#include "component_harness.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/gfx/camera/cameradata.h"

#include <cstdint>
#include <memory>

namespace soundtest {

using Vec3 = vix::TVector3<float>;

// A fresh bank object read from the fixture bank's file.
std::unique_ptr<vix::lev2::AudioBank> LoadFxBank();
// The fixture scene sound_scene.qsx as read from its file, its bank's file
// written first: the scene declares the bank, and a bank declared before its
// file exists finds no loader for the rest of the program.
vix::Object* ReadSoundSceneFile();
// The program of the bank with that name (asserted present).
const vix::lev2::AudioProgram* Program(const vix::lev2::AudioBank& bank, const char* name);

// Entries as a file would give them, on the bank named "fx".
tolv::ent::AudioEffectPlayData* Single(const char* program, const char* submix = "none", int note = 60,
                                       const char* bank = "fx");
tolv::ent::AudioMultiEffectPlayDataItem* Item(const char* program, int note = 60, const char* bank = "fx");

// While it lives, the timer clock reads the tick count it holds (1 ms per
// tick); the repeat filter starts empty.
class TestClock {
public:
  TestClock();
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  void AdvanceMs(uint32_t ms) { sTicks += ms; }

private:
  static uint32_t Ticks() { return sTicks; }
  static inline uint32_t sTicks = 0;
};

// Camera data looking from the eye at the target with +y up, its axes and
// view direction computed as the renderer would.
vix::lev2::CameraData MakeCamera(const Vec3& eye, const Vec3& target);

// Each test starts with a clean recording device and an empty repeat filter.
class SoundTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  comptest::RecordingDevice& Dev() { return comptest::Device(); }
};

// The scene of sound_scene.qsx, composed and started (bank loaded).
class SoundScene {
public:
  SoundScene();
  ~SoundScene();

  vix::ent::SceneInst& Scene() { return *mScene; }
  vix::ent::Entity* Find(const char* name) const;
  tolv::ent::AudioEffectComponentInst* Hut() const;
  tolv::ent::AudioManagerComponentInst* Manager() const;
  void SetPosition(const char* entity, const Vec3& position);
  // Publishes the camera under "game", as the camera component does.
  void SetCamera(const Vec3& eye, const Vec3& target = Vec3(0, 0, 0));
  // Runs the "audio" family once with the step.
  void Frame(float dt = 0.016f);
  void Stop();

private:
  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
  vix::lev2::CameraData mCamera;
};

} // namespace soundtest
