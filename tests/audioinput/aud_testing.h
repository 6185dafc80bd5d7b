// Shared helpers of the audio tests: set-up, a data folder served as
// "data://", and banks built with the xabwrite library.
#pragma once

#include "bank_description.h"
#include "testing/temp_folder.h"
#include "vix/lev2/aud/audiobank.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace audtest {

// Selects the silent device and initialises the classes, once per process.
void InitializeOnce();

// A folder served as "data://" for the whole test program ("<folder>/").
const std::string& DataFolder();

// Writes bytes to a file (creating its folders) and returns its full name.
std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes);

// A bank read from the bytes through the device's LoadBank; the bank is
// named after a fresh file, so that tests do not share files.
struct LoadedBank {
  std::unique_ptr<vix::lev2::AudioBank> bank;
  bool loaded = false;
};
LoadedBank LoadBankBytes(const std::vector<unsigned char>& bytes);
LoadedBank LoadBank(const vixtools::XabBank& bank);

// A one-sample bank: sample "tone" (440 Hz, 22050 Hz rate, 100 frames),
// instrument "inst" with one default zone, program "prog" with one zone.
vixtools::XabBank SimpleBank();

// The captured standard output of a call.
template <typename F> std::string CaptureOutput(F&& function) {
  ::testing::internal::CaptureStdout();
  function();
  return ::testing::internal::GetCapturedStdout();
}

} // namespace audtest
