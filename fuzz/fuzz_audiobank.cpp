// Feeds arbitrary bytes to the audio-bank reader as an ".xab" file, then
// plays every key of every program the bank holds and touches every sample
// frame a zone reaches. Broken index checks end in the engine's orderly stop
// ("crashing...." and the failed check) by design, which unwinds here and
// must give back everything the read took; every other damage gives an
// "ERROR: " line and a failed load, or a "WARNING: " for loop points mended.
// Only sanitizer reports (leaks among them) are faults.
#include "fuzz_folder.h"
#include "fuzz_stop.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/aud/audiodevice_null.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& Stem() {
  static const std::string stem = vixfuzz::OwnFolder("bank") + "/bank";
  return stem;
}

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

} // namespace

static int RunOne(const uint8_t* data, size_t size) {
  if (!vixfuzz::WriteInputFile(Stem() + ".xab", data, size))
    return 0;

  static vix::lev2::AudioDeviceNULL* device = new vix::lev2::AudioDeviceNULL();
  vix::lev2::AudioBank bank;
  bank.SetName(vix::AddPooledString(Stem().c_str()));
  if (!device->LoadBank(&bank))
    return 0;
  // Only read to touch the data; unsigned, so that any values may add up.
  uint64_t sum = 0;
  for (int i = 0; i < bank.GetNumSamples(); ++i) {
    const vix::lev2::AudioSample* sample = bank.GetSample(i);
    for (int f = 0; f < sample->miNumFrames; ++f)
      sum += uint64_t(int64_t(sample->GetFrame(f)));
    if (sample->miLoopFlag != 0)
      Check(0 <= sample->miLoopStart && sample->miLoopStart <= sample->miLoopEnd &&
            sample->miLoopEnd < sample->miNumFrames); // the loop end is its last frame
  }
  for (int i = 0; i < bank.GetNumInstruments(); ++i) {
    const vix::lev2::AudioInstrument& instrument = bank.GetInstrument(i);
    for (int z = 0; z < instrument.miNumZones; ++z)
      sum += uint64_t(int64_t(instrument.mpZones[z].mpSample->miSampleRate));
  }
  // Programs are found by name; every note of each is played and updated.
  for (int i = 0; i < bank.GetNumPrograms(); ++i) {
    const vix::lev2::AudioProgram& program = bank.GetProgram(i);
    Check(bank.FindProgram(program.mName) == &program);
    for (int note = 0; note < 128; ++note) {
      vix::lev2::AudioInstrumentPlayParam params;
      params.miNote = note;
      vix::lev2::AudioInstrumentPlayback* pb = device->PlaySound(&program, params);
      for (int v = 0; v < pb->GetNumVoices(); ++v)
        pb->UpdateVoice(0.016f, v);
    }
  }
  device->ResetPlaybacks();
  (void)sum;
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
