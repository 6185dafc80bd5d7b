// Helpers of the state-machine tests: the set-up done once (classes, a
// "data://" folder), fixture files, and readable records of what a machine
// hands back.
#pragma once

#include "pkg/chsm/asset.h"
#include "pkg/chsm/machine.h"
#include "pkg/chsm/policy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace chsmtest {

void InitializeOnce();
// The temporary folder served as "data://", with a trailing slash.
const std::string& DataFolder();
// The full name of a fixture under tests/data/chsm.
std::string FixturePath(const std::string& name);
// The fixture's contents.
std::string ReadFixture(const std::string& name);
// Writes a file under the data folder (creating its folders).
std::string WriteDataFile(const std::string& name, const std::string& bytes);
// The fixture read as an object and written in the binary form.
std::string BinaryCopy(const std::string& name);

// An asset around the fixture's tree (checked like the loader checks it);
// the asset is empty when the file does not read or check.
std::unique_ptr<vix::chsm::ComponentAsset> LoadFixture(const std::string& name);

// One word per action: the value of an event action's scene-variable event,
// the class name of any other action.
std::string Describe(const vix::chsm::Action* action);
std::string Describe(const vix::vector<const vix::chsm::Action*>& actions);

// The names of the states active for the instance, in tree order.
std::string ActiveStates(vix::chsm::Component* root, vix::chsm::ComponentInstance* instance);

template <typename F> std::string CaptureOutput(F&& function) {
  ::testing::internal::CaptureStdout();
  function();
  return ::testing::internal::GetCapturedStdout();
}

} // namespace chsmtest
