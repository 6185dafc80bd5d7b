// The effects bank heard through the game's mixer: every effect is a shaped
// sound (it swells in, dies away and has fallen silent before its sample
// ends), not a tone held at one level and cut, and it stands above the
// music: its loudest 10 ms are at least twice as loud (root mean square) as
// each music loop over its first three seconds.
#include "data_check_testing.h"

#include "vix/kernel/string_pool.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/lev2/aud/audiostream.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100; // the mixer's
constexpr int kWindow = kRate / 100;

// Renders stereo frames from the mixer.
std::vector<float> Render(vix::lev2::AudioDeviceFMOD& device, int frames) {
  std::vector<float> out(size_t(frames) * 2, 0.0f);
  for (int at = 0; at < frames; at += 512)
    device.GetMixSystem().Render(out.data() + size_t(at) * 2, std::min(512, frames - at));
  return out;
}

// The root mean square of each 10 ms window.
std::vector<double> Windows(const std::vector<float>& stereo) {
  std::vector<double> rms;
  for (size_t from = 0; from + size_t(kWindow) * 2 <= stereo.size(); from += size_t(kWindow) * 2) {
    double sum = 0;
    for (size_t i = from; i < from + size_t(kWindow) * 2; ++i)
      sum += double(stereo[i]) * stereo[i];
    rms.push_back(std::sqrt(sum / double(kWindow * 2)));
  }
  return rms;
}

double Whole(const std::vector<float>& stereo) {
  double sum = 0;
  for (float v : stereo)
    sum += double(v) * v;
  return std::sqrt(sum / double(stereo.size()));
}

TEST(SampleSounds, EffectsAreShapedAndStandAboveTheMusic) {
  datacheck::Window();
  vix::lev2::AudioDeviceFMOD device(false);
  vix::lev2::AudioDevice* previous = vix::lev2::AudioDevice::ReplaceDevice(&device);

  double loudestMusic = 0.0;
  for (const char* name : {"data://audio/streams/music/menu.wav", "data://audio/streams/music/world1.wav"}) {
    SCOPED_TRACE(name);
    vix::lev2::AudioStream stream;
    ASSERT_TRUE(device.DoLoadStream(&stream, name));
    vix::lev2::AudioStreamHandle playing = device.PlayStream(&stream);
    ASSERT_NE(playing, nullptr);
    const double rms = Whole(Render(device, 3 * kRate));
    EXPECT_GT(rms, 0.01) << "the music is silent";
    loudestMusic = std::max(loudestMusic, rms);
    device.StopStream(playing);
    Render(device, 2048);
    device.Update(0.05f);
    device.DestroyStream(&stream);
  }

  vix::lev2::AudioBank bank;
  bank.SetName(vix::AddPooledString("data://audio/banks/effects"));
  ASSERT_TRUE(device.LoadBank(&bank));
  int effects = 0;
  for (const char* name : {"jump", "land", "attack", "hurt", "skull_pickup", "salvage_pickup", "item_pickup", "gong"}) {
    SCOPED_TRACE(name);
    const vix::lev2::AudioProgram* program = bank.FindProgram(vix::AddPooledString(name));
    ASSERT_NE(program, nullptr);
    vix::lev2::AudioInstrumentPlayParam params;
    params.miNote = 60;
    params.miVelocity = 100;
    ASSERT_NE(device.PlaySound(program, params), nullptr);
    const std::vector<double> rms = Windows(Render(device, kRate)); // a second: longer than any effect
    device.Update(0.05f);
    const auto top = std::max_element(rms.begin(), rms.end());
    ASSERT_GT(*top, 0.0) << "silent";
    // Where it sounds: the windows above a thousandth of the top.
    size_t last = rms.size();
    while (last > 0 && rms[last - 1] < *top * 1e-3)
      --last;
    ASSERT_GE(last, 4u) << "shorter than 40 ms";
    const size_t peakAt = size_t(top - rms.begin());
    EXPECT_LE(peakAt, last / 3) << "the loudest moment comes late: no attack and decay";
    EXPECT_LT(rms[last - 1], *top * 0.2) << "held at one level to its end (" << rms[last - 1] << " of " << *top << ")";
    EXPECT_LT(rms[(peakAt + last) / 2], *top * 0.7) << "it does not die away";
    EXPECT_GE(*top, 2.0 * loudestMusic) << "not above the music (" << *top << " against " << loudestMusic << ")";
    ++effects;
  }
  EXPECT_EQ(effects, 8);
  device.DestroyBank(&bank);
  vix::lev2::AudioDevice::ReplaceDevice(previous);
}

} // namespace
