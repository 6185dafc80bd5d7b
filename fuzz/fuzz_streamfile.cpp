// Feeds arbitrary bytes to the mixer's stream-file readers (our WAV reader,
// or libmpg123 for anything that does not start with "RIFF") and plays what
// opens. A damaged file must fail to open; only sanitizer reports are faults.
#include "fuzz_folder.h"
#include "fuzz_stop.h"
#include "platform/fmod/mix_system.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& InputFile() {
  static const std::string name = vixfuzz::OwnFolder("stream") + "/stream";
  return name;
}

} // namespace

static int RunOne(const uint8_t* data, size_t size) {
  if (!vixfuzz::WriteInputFile(InputFile(), data, size))
    return 0;

  static plat::mix::MixSystem* system = [] {
    auto* s = new plat::mix::MixSystem();
    s->Init(plat::mix::MixSystem::kMaxChannels, false);
    return s;
  }();
  plat::mix::MixSound* sound = nullptr;
  std::string error;
  if (system->CreateStream(InputFile().c_str(), false, sound, error) != plat::mix::kMixOk)
    return 0;
  plat::mix::MixChannelId channel = 0;
  system->PlaySound(sound, false, channel);
  system->SetFrequency(channel, 30000.0f);
  float block[2 * 256];
  system->Render(block, 256);
  system->Update();
  system->ReleaseSound(sound);
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
