// The software mixer rendering into memory: 16 looping bank voices (pitch
// not 1, the voice filter on, 3D gain and pan), one stereo WAV stream and the
// reverb. Reports how many times faster than real time the mix runs on one
// core ("realtime_x": seconds of audio per second of the mixing thread's CPU
// time, so that a loaded machine's waits do not count) and its cost against
// a plain loop that sums 16 unit-pitch mono buffers into stereo ("vs_plain":
// mixer CPU time over plain-loop CPU time).
#include "bank_description.h"
#include "vix/kernel/string_pool.h"
#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/lev2/aud/audiostream.h"
#include "wav_description.h"

#include "bench_main.h"
#include "../tests/testing/process_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vixbench::ThreadSeconds;
constexpr int kBlock = 1024;
constexpr int kVoices = 16;

std::string TempFolder() {
  static vixtest::ProcessFolder folder("vixbench-audio");
  return folder.Path() + "/";
}

void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

double PlainSum(int blocks) {
  std::vector<std::vector<float>> sources(kVoices, std::vector<float>(kBlock));
  for (int v = 0; v < kVoices; ++v)
    for (int i = 0; i < kBlock; ++i)
      sources[size_t(v)][size_t(i)] = float((i * (v + 3)) % 200) / 200.0f - 0.5f;
  std::vector<float> out(kBlock * 2);
  const double t0 = ThreadSeconds();
  for (int b = 0; b < blocks; ++b) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (int v = 0; v < kVoices; ++v) {
      const float* s = sources[size_t(v)].data();
      const float l = 0.7f, r = 0.6f;
      for (int i = 0; i < kBlock; ++i) {
        out[size_t(2 * i)] += s[i] * l;
        out[size_t(2 * i + 1)] += s[i] * r;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  return ThreadSeconds() - t0;
}

void BM_AudioMix(benchmark::State& state) {
  using namespace vix::lev2;
  vixtools::XabBank desc;
  vixtools::XabSample sample{"tone", 32000, 32000, false, 330.0f, 0.3f, true, 100, 31900, {}};
  desc.samples.push_back(sample);
  AudioInstrumentZoneRecord zone;
  zone.mfFilterCutoff = 2500.0f;
  zone.mfFilterResonance = 480.0f;
  zone.mfLfo2ToPitch = 20.0f;
  zone.mfLfo2ToCutoff = 300.0f;
  desc.instruments.push_back(vixtools::XabInstrument{"inst", {zone}});
  desc.programs.push_back(vixtools::XabProgram{"prog", {AudioProgramZoneRecord()}});
  Write(TempFolder() + "bank.xab", vixtools::BuildBank(desc));
  vixtools::WavDescription wav;
  wav.channels = 2;
  wav.AddTone(220.0f, 0.3f, 44100 * 4);
  Write(TempFolder() + "music.wav", vixtools::BuildSound(wav));

  AudioDeviceFMOD device(false);
  AudioBank bank;
  bank.SetName(vix::AddPooledString((TempFolder() + "bank").c_str()));
  if (!device.LoadBank(&bank)) {
    state.SkipWithError("bank did not load");
    return;
  }
  AudioReverbProperties reverb;
  device.SetReverbProperties(&reverb);
  device.SetListener(vix::TVector3<float>(0, 0, 0), vix::TVector3<float>(0, 1, 0), vix::TVector3<float>(0, 0, -1));
  const AudioProgram* program = bank.FindProgram(vix::AddPooledString("prog"));
  for (int v = 0; v < kVoices; ++v) {
    AudioInstrumentPlayParam params;
    params.miNote = 50 + v; // none at the sample's own pitch
    params.mbEnable3D = true;
    AudioInstrumentPlayback* pb = device.PlaySound(program, params);
    device.DoSetSoundSpatial(pb, vix::TVector3<float>(float(v - 8) * 10.0f, 0.0f, -50.0f - float(v) * 20.0f));
  }
  AudioStream stream;
  device.DoLoadStream(&stream, (TempFolder() + "music.wav").c_str());
  AudioStreamHandle music = device.PlayStream(&stream); // loops: the path holds "music"
  (void)music;
  device.Update(1.0f / 60.0f);

  std::vector<float> out(kBlock * 2);
  int64_t blocks = 0;
  double mixSeconds = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    device.GetMixSystem().Render(out.data(), kBlock);
    mixSeconds += ThreadSeconds() - t0;
    benchmark::DoNotOptimize(out.data());
    if (++blocks % 2 == 0)
      device.Update(2.0f * kBlock / 44100.0f); // a game frame every ~46 ms of audio
  }
  const double audioSeconds = double(blocks) * kBlock / 44100.0;
  state.counters["realtime_x"] = audioSeconds / mixSeconds;
  state.counters["vs_plain"] = mixSeconds / PlainSum(int(blocks));
  device.DestroyStream(&stream);
  device.DestroyBank(&bank);
}
BENCHMARK(BM_AudioMix)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
