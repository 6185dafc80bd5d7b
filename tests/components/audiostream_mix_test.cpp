// A six-channel stream played by the audio stream component through the
// software mixer: each stereo pair carries its own tone, and the rendered
// output holds each tone at the level the crossfade curve gives its pair.
#include "component_harness.h"

#include "common/components/audio/AudioStream.h"
#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/lev2/aud/audiostream.h"
#include "wav_description.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

using comptest::P;
using tolv::ent::AudioStreamComponentData;
using tolv::ent::AudioStreamComponentInst;
using vix::lev2::AudioDevice;
using vix::lev2::AudioDeviceFMOD;
using vix::lev2::AudioStream;

constexpr int kRate = 44100;
constexpr float kAmplitude = 0.25f;
// One tone per pair; a 4410-frame window holds whole periods of each.
constexpr double kTones[3] = {200.0, 500.0, 1100.0};

// The amplitude of one frequency in a channel of interleaved stereo.
double ToneAmplitude(const std::vector<float>& stereo, int channel, double hz, size_t from, size_t frames) {
  double re = 0, im = 0;
  for (size_t f = 0; f < frames; ++f) {
    const double phase = 2.0 * std::numbers::pi * hz * double(from + f) / kRate;
    const double v = stereo[(from + f) * 2 + size_t(channel)];
    re += v * std::cos(phase);
    im += v * std::sin(phase);
  }
  return 2.0 * std::sqrt(re * re + im * im) / double(frames);
}

// Installs the mixer (rendered by the test, no output opened) as the
// process's device for the test's length.
class MixerDevice {
public:
  MixerDevice() : mPrevious(AudioDevice::ReplaceDevice(&mDevice)) {}
  ~MixerDevice() { AudioDevice::ReplaceDevice(mPrevious); }
  AudioDeviceFMOD& Get() { return mDevice; }

  // Writes the WAV under the served folder and opens it as the stream.
  void Load(AudioStream& stream, const char* name, const vixtools::WavDescription& wav) {
    const auto bytes = vixtools::BuildWav(wav);
    const std::string path = comptest::WriteDataFile(name, std::string(bytes.begin(), bytes.end()));
    comptest::CaptureOutput([&] { EXPECT_TRUE(mDevice.DoLoadStream(&stream, path.c_str())); });
  }

private:
  AudioDeviceFMOD mDevice{false};
  AudioDevice* mPrevious;
};

TEST(AudioStreamMix, EachPairOfASixChannelStreamPlaysAtItsLevel) {
  comptest::InitializeOnce();
  MixerDevice mixer;
  vixtools::WavDescription wav;
  wav.rate = kRate;
  wav.channels = 6;
  const int frames = kRate; // one second
  for (int f = 0; f < frames; ++f)
    for (int ch = 0; ch < 6; ++ch)
      wav.samples.push_back(
          kAmplitude * float(std::sin(2.0 * std::numbers::pi * kTones[ch / 2] * f / kRate)));
  AudioStream stream;
  mixer.Load(stream, "sfx/layers.wav", wav);
  ASSERT_EQ(stream.GetNumChannels(), 6);
  AudioStreamComponentData data;
  data.GetStreamMap().insert(P("layers"), &stream);
  comptest::EntityHarness world("world");
  auto* inst = world.Add<AudioStreamComponentInst>(data);
  world.GetScene().mfDeltaTime = 0.02f;

  struct Case {
    float volume, crossfade;
  } cases[] = {{1.0f, 0.5f}, {1.0f, 0.0f}, {0.8f, 0.9f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " crossfade " << c.crossfade);
    inst->Play(P("layers"));
    inst->SetVolume(P("layers"), c.volume, 0.0f);
    inst->SetCrossfade(P("layers"), c.crossfade, 0.0f);
    inst->Update(&world.GetScene());
    const tolv::ent::StreamSubMix want = tolv::ent::ComputeStreamSubMix(c.volume, c.crossfade);
    const double levels[3] = {want.mfFirst, want.mfSecond, want.mfThird};

    std::vector<float> out(size_t(8820) * 2, 0.0f);
    for (int at = 0; at < 8820; at += 512)
      mixer.Get().GetMixSystem().Render(out.data() + size_t(at) * 2, std::min(512, 8820 - at));
    for (int channel = 0; channel < 2; ++channel)
      for (int pair = 0; pair < 3; ++pair)
        EXPECT_NEAR(ToneAmplitude(out, channel, kTones[pair], 4410, 4410), kAmplitude * levels[pair], 0.003)
            << "speaker " << channel << " pair " << pair;
    inst->Stop(P("layers"));
  }
  mixer.Get().DestroyStream(&stream);
}

// On the mixer, a stream that has played to its end reports no position:
// the component forgets it in the next update and can play it again.
TEST(AudioStreamMix, AStreamThatEndsLeavesTheTable) {
  comptest::InitializeOnce();
  MixerDevice mixer;
  vixtools::WavDescription wav;
  wav.rate = kRate;
  wav.channels = 2;
  wav.AddTone(441.0f, 0.5f, kRate / 10);
  wav.cues.push_back(vixtools::WavCuePoint{uint32_t(kRate / 20), "half"});
  AudioStream stream;
  mixer.Load(stream, "sfx/cued.wav", wav);
  AudioStreamComponentData data;
  data.GetStreamMap().insert(P("cued"), &stream);
  comptest::EntityHarness world("world");
  auto* inst = world.Add<AudioStreamComponentInst>(data);
  world.GetScene().mfDeltaTime = 0.02f;

  inst->Play(P("cued"));
  std::vector<float> out(size_t(kRate / 5) * 2, 0.0f);
  mixer.Get().GetMixSystem().Render(out.data(), kRate / 20);
  inst->Update(&world.GetScene());
  ASSERT_EQ(inst->GetPlaying().size(), 1u);
  mixer.Get().GetMixSystem().Render(out.data(), kRate / 10);
  inst->Update(&world.GetScene());
  EXPECT_TRUE(inst->GetPlaying().empty());
  inst->Play(P("cued"));
  EXPECT_GE(mixer.Get().GetStreamTime(inst->FindPlaying(P("cued"))->mPlayback), 0.0f);
  inst->Stop(P("cued"));
  mixer.Get().DestroyStream(&stream);
}

} // namespace
