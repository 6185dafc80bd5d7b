// Before any audio test: the silent device is selected, the classes are
// initialised and a data folder is served as "data://".
#include "aud_testing.h"

#include "testing/served_folder.h"
#include "vix/kernel/string_pool.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/rtti/Class.h"

#include <string>

namespace {

class AudioEnvironment : public ::testing::Environment {
public:
  void SetUp() override { audtest::InitializeOnce(); }
};

[[maybe_unused]] ::testing::Environment* const gAudioEnvironment =
    ::testing::AddGlobalTestEnvironment(new AudioEnvironment);

} // namespace

namespace audtest {

void InitializeOnce() {
  static bool sDone = [] {
    vix::lev2::AudioDevice::SetNoAudio(true);
    vix::rtti::Class::InitializeClasses();
    DataFolder();
    return true;
  }();
  (void)sDone;
}

const std::string& DataFolder() {
  static const std::string sPath = vixtest::ServedDataFolder().Path() + "/";
  return sPath;
}

std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  return vixtest::ServedDataFolder().Write(name, std::string(bytes.begin(), bytes.end()));
}

LoadedBank LoadBankBytes(const std::vector<unsigned char>& bytes) {
  static int sCount = 0;
  const std::string stem = "banks/bank" + std::to_string(sCount++);
  const std::string full = WriteFile(stem + ".xab", bytes);
  LoadedBank result;
  result.bank = std::make_unique<vix::lev2::AudioBank>();
  result.bank->SetName(vix::AddPooledString(full.substr(0, full.size() - 4).c_str()));
  result.loaded = vix::lev2::AudioDevice::GetDevice()->LoadBank(result.bank.get());
  return result;
}

LoadedBank LoadBank(const vixtools::XabBank& bank) { return LoadBankBytes(vixtools::BuildBank(bank)); }

vixtools::XabBank SimpleBank() {
  vixtools::XabBank bank;
  vixtools::XabSample tone;
  tone.name = "tone";
  tone.rate = 22050;
  tone.frames = 100;
  tone.silence = false;
  tone.toneHz = 440.0f;
  tone.amplitude = 0.5f;
  bank.samples.push_back(tone);
  vixtools::XabInstrument inst{"inst", {vix::lev2::AudioInstrumentZoneRecord()}};
  bank.instruments.push_back(inst);
  bank.programs.push_back(vixtools::XabProgram{"prog", {vix::lev2::AudioProgramZoneRecord()}});
  return bank;
}

} // namespace audtest
