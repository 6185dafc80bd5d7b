// Set-up a test program runs once, before its first test: registered as a
// global test environment, and callable from any test that needs it first
// (a test run alone under a filter, or a helper used before the environments
// are set up). Every later call does nothing.
#pragma once

#include "testing/served_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace vixtest {

// Runs `setUp` the first time it is called; each lambda type has its own
// once-flag, so every caller passes one lambda of its own.
template <typename SetUp> void RunOnce(SetUp setUp) {
  static const bool sDone = (setUp(), true);
  (void)sDone;
}

// Adds a global test environment whose set-up calls `setUp` (which should go
// through RunOnce). Answers the environment, for a namespace-scope constant.
inline ::testing::Environment* AddSetUpEnvironment(void (*setUp)()) {
  class Environment : public ::testing::Environment {
  public:
    explicit Environment(void (*setUp)()) : mSetUp(setUp) {}
    void SetUp() override { mSetUp(); }

  private:
    void (*mSetUp)();
  };
  return ::testing::AddGlobalTestEnvironment(new Environment(setUp));
}

// The served "data://" folder's path with a closing slash.
inline const std::string& ServedDataPath() {
  static const std::string sPath = ServedDataFolder().Path() + "/";
  return sPath;
}

} // namespace vixtest
