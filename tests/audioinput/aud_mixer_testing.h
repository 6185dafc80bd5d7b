// Helpers of the mixer tests: the mixer back end rendered into memory in the
// output callback's blocks, levels and pitch of what it rendered, and banks
// of one 441 Hz sample.
#pragma once

#include "aud_testing.h"

#include "vix/lev2/aud/audiodevice_fmod.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mixtest {

using namespace vix::lev2;

constexpr int kRate = 44100;
constexpr int kRamp = plat::mix::MixSystem::kRampFrames;

// Renders in blocks as the output callback would.
inline std::vector<float> Render(AudioDeviceFMOD& device, int frames) {
  std::vector<float> out(size_t(frames) * 2, 0.0f);
  for (int at = 0; at < frames; at += 512)
    device.GetMixSystem().Render(out.data() + size_t(at) * 2, std::min(512, frames - at));
  return out;
}

inline double Rms(const std::vector<float>& stereo, int channel, size_t from = 0) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = from * 2 + size_t(channel); i < stereo.size(); i += 2, ++n)
    sum += double(stereo[i]) * stereo[i];
  return n == 0 ? 0.0 : std::sqrt(sum / double(n));
}

inline double Peak(const std::vector<float>& stereo) {
  double peak = 0;
  for (float v : stereo)
    peak = std::max(peak, double(std::fabs(v)));
  return peak;
}

// Frequency of the left channel from its rising zero crossings.
inline double Frequency(const std::vector<float>& stereo) {
  int first = -1, last = -1, count = 0;
  for (size_t f = 1; f < stereo.size() / 2; ++f)
    if (stereo[2 * (f - 1)] < 0.0f && stereo[2 * f] >= 0.0f) {
      if (first < 0)
        first = int(f);
      last = int(f);
      ++count;
    }
  return count < 2 ? 0.0 : double(count - 1) * kRate / double(last - first);
}

// A bank of one 441 Hz sample (100-frame period) played at key 60 by its
// own rate; the zone and sample are adjusted by the test.
struct MixerBank {
  audtest::LoadedBank loaded;
  AudioProgram* program = nullptr;
};

inline MixerBank MakeBank(AudioDeviceFMOD& device, const std::vector<AudioInstrumentZoneRecord>& zones, bool loop = true,
                   int frames = 4400) {
  vixtools::XabBank desc = audtest::SimpleBank();
  desc.samples[0].rate = kRate;
  desc.samples[0].toneHz = 441.0f;
  desc.samples[0].amplitude = 0.5f;
  desc.samples[0].frames = frames;
  desc.samples[0].loop = loop;
  desc.samples[0].loopStart = 0;
  desc.samples[0].loopEnd = frames - 1; // the last frame of the loop
  desc.instruments[0].zones = zones;
  MixerBank bank;
  bank.loaded.bank = std::make_unique<AudioBank>();
  std::vector<unsigned char> bytes = vixtools::BuildBank(desc);
  static int sCount = 0;
  const std::string full = audtest::WriteFile("mixbanks/b" + std::to_string(sCount++) + ".xab", bytes);
  bank.loaded.bank->SetName(vix::AddPooledString(full.substr(0, full.size() - 4).c_str()));
  bank.loaded.loaded = device.LoadBank(bank.loaded.bank.get());
  EXPECT_TRUE(bank.loaded.loaded);
  bank.program = bank.loaded.bank->FindProgram(vix::AddPooledString("prog"));
  return bank;
}

inline AudioInstrumentPlayParam Note(int note, bool enable3D = false) {
  AudioInstrumentPlayParam p;
  p.miNote = note;
  p.mbEnable3D = enable3D;
  return p;
}

} // namespace mixtest
