// Shared set-up for the file tests: a temporary working folder with the URL
// bases registered as the game registers them at start-up.
#pragma once

#include "vix/file/file_env.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

namespace vixtest {

// Registers "data://" (base "") and "lev2://" (base "./") against the current
// working folder, both prepending their base and served by the default device.
inline void RegisterStartupBases() {
  vix::SFileDevContext data;
  data.SetFilesystemBase("");
  data.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("data://", data);
  vix::SFileDevContext lev2;
  lev2.SetFilesystemBase("./");
  lev2.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
}

// A test in its own temporary working folder, with the start-up bases.
class InTempFolder : public testing::Test {
protected:
  InTempFolder() : mWorking(mTemp.Path()) { RegisterStartupBases(); }

  // The working folder as the system reports it, followed by '/'.
  static std::string Cwd() { return vix::CFileEnv::CurrentDirectoryWithSlash(); }

  TempFolder mTemp;
  ScopedWorkingFolder mWorking;
};

} // namespace vixtest
