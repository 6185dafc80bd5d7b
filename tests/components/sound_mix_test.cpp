// Entity sounds end to end through the software mixer (rendered into memory,
// no output opened): the audio manager sets the listener, rolloff and mix
// levels, the effect component plays and places its sounds, and the
// rendered level follows the distance and the sub-mix group's level.
#include "sound_fixtures.h"

#include "vix/lev2/aud/audiodevice_fmod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace soundtest {
namespace {

using comptest::P;
using tolv::ent::AudioEffectComponentData;
using tolv::ent::AudioEffectComponentInst;
using tolv::ent::AudioManagerComponentData;
using tolv::ent::AudioManagerComponentInst;
using vix::lev2::AudioDevice;
using vix::lev2::AudioDeviceFMOD;

double Rms(AudioDeviceFMOD& device, int frames) {
  std::vector<float> out(size_t(frames) * 2, 0.0f);
  for (int at = 0; at < frames; at += 512)
    device.GetMixSystem().Render(out.data() + size_t(at) * 2, std::min(512, frames - at));
  double sum = 0;
  for (size_t i = 0; i < out.size(); i += 2)
    sum += double(out[i]) * out[i];
  return std::sqrt(sum / double(frames));
}

class SoundMix : public ::testing::Test {
protected:
  SoundMix() : mPrevious(AudioDevice::ReplaceDevice(&mDevice)) {}
  ~SoundMix() override {
    mDevice.DestroyBank(mBank.get()); // the mixer's sounds of the bank's samples
    AudioDevice::ReplaceDevice(mPrevious);
  }

  // A level after the start ramp, over whole periods of the tone.
  double PlayAndMeasure(AudioEffectComponentInst* inst, const char* sound) {
    inst->PlaySound(P(sound));
    inst->DoUpdate(&mWorld.GetScene());
    mManager->DoUpdate(&mWorld.GetScene());
    Rms(mDevice, 4410);
    const double level = Rms(mDevice, 4410);
    inst->StopSound(P(sound));
    Rms(mDevice, 4410);
    return level;
  }

  AudioDeviceFMOD mDevice{false};
  AudioDevice* mPrevious;
  std::unique_ptr<vix::lev2::AudioBank> mBank = LoadFxBank();
  comptest::EntityHarness mWorld{"world"};
  AudioManagerComponentInst* mManager = nullptr;
};

TEST_F(SoundMix, DistanceAndSubMixLevelShapeWhatIsHeard) {
  AudioManagerComponentData managerData;
  managerData.mfMixAttacks = 0.0f;
  // The room's reverb off: no tail of one sound under the next.
  static_cast<vix::lev2::AudioReverbProperties*>(managerData.AccessReverb())->mfRoom = -10000.0f;
  mManager = mWorld.Add<AudioManagerComponentInst>(managerData);
  const auto camera = MakeCamera(Vec3(0, 0, 0), Vec3(0, 0, 1));
  mWorld.GetScene().SetNamedObject(P("game"), const_cast<vix::lev2::CameraData*>(&camera));
  mWorld.GetScene().mfDeltaTime = 0.0f;

  AudioEffectComponentData data;
  data.AddBank("fx", mBank.get());
  data.AddSound("hum", Single("hum", "ambientfx"));
  data.AddSound("swing", Single("step", "attacks"));
  comptest::EntityHarness nearEntity("near"), farEntity("far");
  auto* nearInst = nearEntity.Add<AudioEffectComponentInst>(data);
  auto* farInst = farEntity.Add<AudioEffectComponentInst>(data);
  nearEntity.GetEntity().GetDagNode().GetTransformNode().GetTransform()->SetPosition(Vec3(0, 0, 100));
  farEntity.GetEntity().GetDagNode().GetTransformNode().GetTransform()->SetPosition(Vec3(0, 0, 5000));
  mManager->DoUpdate(&mWorld.GetScene());

  const double nearLevel = PlayAndMeasure(nearInst, "hum");
  const double farLevel = PlayAndMeasure(farInst, "hum");
  ASSERT_GT(nearLevel, 0.05);
  // Rolloff of the default data: 1 / max(1, 0.003 x d); 1 at 100 units,
  // 1/15 at 5000.
  EXPECT_NEAR(farLevel, nearLevel / 15.0, nearLevel * 1e-3);
  EXPECT_LT(PlayAndMeasure(nearInst, "swing"), 1e-6) << "the attacks group is at level 0";

  // Raised again, the group plays at the hum's level.
  managerData.mfMixAttacks = 1.0f;
  mManager->DoUpdate(&mWorld.GetScene());
  EXPECT_NEAR(PlayAndMeasure(nearInst, "swing"), nearLevel, nearLevel * 1e-3);

  // A voice already playing takes a new level at the device's next update:
  // the manager sets the levels after this frame's device update.
  nearInst->PlaySound(P("swing"));
  nearInst->DoUpdate(&mWorld.GetScene());
  Rms(mDevice, 4410);
  managerData.mfMixAttacks = 0.0f;
  mManager->DoUpdate(&mWorld.GetScene());
  EXPECT_NEAR(Rms(mDevice, 4410), nearLevel, nearLevel * 1e-3);
  mManager->DoUpdate(&mWorld.GetScene());
  Rms(mDevice, 4410);
  EXPECT_LT(Rms(mDevice, 4410), 1e-6);
  nearInst->StopSound(P("swing"));
  mManager->DoStop(&mWorld.GetScene());
  mWorld.GetScene().SetNamedObject(P("game"), nullptr);
}

} // namespace
} // namespace soundtest
