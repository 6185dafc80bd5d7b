// The audio manager and the scene of sound_scene.qsx: the reverb at
// construction, the frame's listener, distance model, device update and mix
// levels, frames without camera data, emitter registration at start, and
// the reset of every playback at stop.
#include "sound_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace soundtest {
namespace {

using comptest::P;
using tolv::ent::AudioManagerComponentData;
using tolv::ent::AudioManagerComponentInst;

const char* const kGroups[] = {"movement", "attacks", "voicefx", "hitreacts", "ambientfx", "propfx", "none"};

float Level(const char* group) { return comptest::Device().GetMixGroupLevel(vix::lev2::AudioMixGroupName(group)); }

void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The distance model the device held at its update.
void ExpectDistanceModel(const comptest::RecordingDevice::Frame& frame, float scale, float min, float max,
                         float power) {
  EXPECT_FLOAT_EQ(frame.scale, scale);
  EXPECT_FLOAT_EQ(frame.min, min);
  EXPECT_FLOAT_EQ(frame.max, max);
  EXPECT_FLOAT_EQ(frame.power, power);
}

using SoundManager = SoundTest;

TEST_F(SoundManager, ADefaultDataSetsItsDistanceModelAndLevelsEveryFrame) {
  AudioManagerComponentData data;
  comptest::EntityHarness world("world");
  auto* manager = world.Add<AudioManagerComponentInst>(data);
  ASSERT_EQ(Dev().mReverbs.size(), 1u);
  EXPECT_FLOAT_EQ(Dev().mReverbs[0].mfDecayTime, 1.49f);
  EXPECT_FLOAT_EQ(Dev().mReverbs[0].mfRoom, -1000.0f);
  for (const char* group : kGroups)
    Dev().SetMixGroupLevel(vix::lev2::AudioMixGroupName(group), 0.25f);
  // No camera data under "game" yet: no listener, the rest of the frame runs.
  world.GetScene().mfDeltaTime = 0.05f;
  manager->DoUpdate(&world.GetScene());
  ASSERT_EQ(Dev().mFrames.size(), 1u);
  const auto& frame = Dev().mFrames[0];
  EXPECT_FLOAT_EQ(frame.dt, 0.05f);
  ExpectDistanceModel(frame, 0.003f, 1.0f, 10000.0f, 1.0f);
  ExpectNear(frame.listenerPos, Vec3(0, 0, 0), "no listener set");
  for (const char* group : kGroups)
    EXPECT_EQ(Level(group), 1.0f) << group;
  // The reverb went to the device once, when the manager was made: a later
  // change does not reach it.
  static_cast<vix::lev2::AudioReverbProperties*>(data.AccessReverb())->mfDecayTime = 9.0f;
  manager->DoUpdate(&world.GetScene());
  EXPECT_EQ(Dev().mReverbs.size(), 1u);
  EXPECT_EQ(Dev().mFrames.size(), 2u);
}

TEST_F(SoundManager, EachDataValueReachesItsOwnSetting) {
  AudioManagerComponentData data;
  data.mfDistanceScale = 0.5f;
  data.mfDistanceMin = 2.0f;
  data.mfDistanceMax = 300.0f;
  data.mfDistanceAttenPower = 1.5f;
  float AudioManagerComponentData::*const levels[] = {
      &AudioManagerComponentData::mfMixMovement,  &AudioManagerComponentData::mfMixAttacks,
      &AudioManagerComponentData::mfMixVoiceFx,   &AudioManagerComponentData::mfMixHitReacts,
      &AudioManagerComponentData::mfMixAmbientFx, &AudioManagerComponentData::mfMixPropFx,
      &AudioManagerComponentData::mfMixNone};
  for (int i = 0; i < 7; ++i)
    data.*levels[i] = 0.1f * float(i + 1);
  comptest::EntityHarness world("world");
  auto* manager = world.Add<AudioManagerComponentInst>(data);
  const auto camera = MakeCamera(Vec3(10, 20, 30), Vec3(10, 20, 40));
  world.GetScene().SetNamedObject(P("game"), const_cast<vix::lev2::CameraData*>(&camera));
  manager->DoUpdate(&world.GetScene());
  world.GetScene().SetNamedObject(P("game"), nullptr);
  ASSERT_EQ(Dev().mFrames.size(), 1u);
  const auto& frame = Dev().mFrames[0];
  ExpectDistanceModel(frame, 0.5f, 2.0f, 300.0f, 1.5f);
  ExpectNear(frame.listenerPos, Vec3(10, 20, 30), "eye");
  ExpectNear(frame.listenerForward, Vec3(0, 0, 1), "view direction");
  ExpectNear(frame.listenerUp, Vec3(0, 1, 0), "up the screen");
  for (int i = 0; i < 7; ++i)
    EXPECT_FLOAT_EQ(Level(kGroups[i]), 0.1f * float(i + 1)) << kGroups[i];
}

TEST_F(SoundManager, StopResetsEveryPlaybackOfTheDevice) {
  auto bank = LoadFxBank();
  for (int i = 0; i < 5; ++i)
    Dev().PlaySound(Program(*bank, "hum"), {});
  AudioManagerComponentData data;
  comptest::EntityHarness world("world");
  auto* manager = world.Add<AudioManagerComponentInst>(data);
  manager->DoStop(&world.GetScene());
  for (int i = 0; i < vix::lev2::AudioDevice::kmaxplaybacks; ++i)
    EXPECT_EQ(Dev().GetPlayback(i).GetActiveCount(), 0) << i;
  EXPECT_EQ(Dev().miStopAllVoices, 1);
}

///////////////////////////////////////////////////////////////////////////////
// The fixture scene

TEST_F(SoundManager, TheSceneRegistersTheEmitterAndRunsItFromTheGameCamera) {
  SoundScene scene;
  auto* hut = scene.Hut();
  auto* manager = scene.Manager();
  ASSERT_NE(hut, nullptr);
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->GetEmitters().size(), 1u);
  EXPECT_EQ(manager->GetEmitters()[0], hut);
  ASSERT_EQ(Dev().mReverbs.size(), 1u);
  EXPECT_FLOAT_EQ(Dev().mReverbs[0].mfDecayTime, 2.5f);

  scene.SetPosition("hut", Vec3(0, 0, 3000));
  scene.Frame(); // no camera yet: the emitter waits
  EXPECT_FALSE(hut->IsEmitterPlaying());
  EXPECT_FLOAT_EQ(Level("attacks"), 0.5f);

  scene.SetCamera(Vec3(0, 0, 0), Vec3(0, 0, 1));
  scene.Frame();
  EXPECT_FALSE(hut->IsEmitterPlaying()) << "3000 away";
  scene.SetPosition("hut", Vec3(0, 0, 1500));
  scene.Frame(0.02f);
  ASSERT_TRUE(hut->IsEmitterPlaying());
  ASSERT_EQ(Dev().mSoundPlays.size(), 1u);
  EXPECT_STREQ(Dev().mSoundPlays[0].program->mName.c_str(), "hum");
  EXPECT_STREQ(Dev().mSoundPlays[0].params.mSubMixGroup.c_str(), "ambientfx");
  ExpectNear(Dev().mPositions.back().second, Vec3(0, 0, 1500), "emitter placed");
  EXPECT_FLOAT_EQ(Dev().mFrames.back().dt, 0.02f);

  // A second registration runs the emitter twice per frame.
  manager->AddEmitter(hut);
  Dev().mPositions.clear();
  scene.Frame();
  EXPECT_EQ(Dev().mPositions.size(), 2u);

  // The fixture's sounds: "step" plays with its note and group; "lost"
  // names a bank the map lacks; "chime" cycles through its items by weight.
  hut->PlaySound(P("step"));
  hut->PlaySound(P("lost"));
  for (int i = 0; i < 4; ++i)
    hut->PlaySound(P("chime"));
  std::vector<std::string> programs;
  for (size_t i = 1; i < Dev().mSoundPlays.size(); ++i)
    programs.push_back(Dev().mSoundPlays[i].program->mName.c_str());
  EXPECT_EQ(programs, (std::vector<std::string>{"step", "chime_a", "chime_b", "chime_c", "chime_a"}));
  EXPECT_EQ(Dev().mSoundPlays[1].params.miNote, 64);
  EXPECT_STREQ(Dev().mSoundPlays[2].params.mSubMixGroup.c_str(), "propfx");
  EXPECT_EQ(Dev().mSoundPlays[4].params.miNote, -1);

  scene.Stop();
  for (int i = 0; i < vix::lev2::AudioDevice::kmaxplaybacks; ++i)
    EXPECT_EQ(Dev().GetPlayback(i).GetActiveCount(), 0) << i;
  EXPECT_EQ(hut->GetPlaybacks().size(), 0u);
}

} // namespace
} // namespace soundtest
