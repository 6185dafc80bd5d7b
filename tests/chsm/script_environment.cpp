// Initialises the class registry once for every test of this program; a
// second initialiser elsewhere does no harm.
#include "script_testing.h"

#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

namespace scripttest {

void InitializeClassesOnce() {
  static bool sDone = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sDone;
}

namespace {

class ScriptEnvironment : public ::testing::Environment {
public:
  void SetUp() override { InitializeClassesOnce(); }
};

const auto* const sEnvironment = ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);

} // namespace
} // namespace scripttest
