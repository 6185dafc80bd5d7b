// Before any audio test: the silent device is selected, the classes are
// initialised and a data folder is served as "data://".
#include "aud_testing.h"

#include "testing/set_up_once.h"
#include "vix/kernel/string_pool.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/rtti/Class.h"

#include <string>

namespace {

// The initialiser is what matters: it registers InitializeOnce during static initialisation.
// Nothing reads the pointer, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const gAudioEnvironment =
    vixtest::AddSetUpEnvironment(audtest::InitializeOnce);

} // namespace

namespace audtest {

void InitializeOnce() {
  // The order counts: audio is switched off before a test can ask for the process's one device.
  // DataFolder is called for its effect, so that the folder is served before files are loaded from
  // it.
  vixtest::RunOnce([] {
    vix::lev2::AudioDevice::SetNoAudio(true);
    vix::rtti::Class::InitializeClasses();
    DataFolder();
  });
}

const std::string& DataFolder() { return vixtest::ServedDataPath(); }

std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  return vixtest::ServedDataFolder().Write(name, std::string(bytes.begin(), bytes.end()));
}

LoadedBank LoadBankBytes(const std::vector<unsigned char>& bytes) {
  static int sCount = 0;
  // A new number for each call keeps two banks from sharing a path or a name.
  const std::string stem = "banks/bank" + std::to_string(sCount++);
  const std::string full = WriteFile(stem + ".xab", bytes);
  LoadedBank result;
  result.bank = std::make_unique<vix::lev2::AudioBank>();
  // The bank is named by its full path without the extension: the last four characters, ".xab",
  // are cut off.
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
  // One default zone in the instrument and one in the program, so a plain note selects a single
  // voice.
  vixtools::XabInstrument inst{"inst", {vix::lev2::AudioInstrumentZoneRecord()}};
  bank.instruments.push_back(inst);
  bank.programs.push_back(vixtools::XabProgram{"prog", {vix::lev2::AudioProgramZoneRecord()}});
  return bank;
}

} // namespace audtest
