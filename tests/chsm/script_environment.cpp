// Initialises the class registry once for every test of this program; a
// second initialiser elsewhere does no harm.
#include "script_testing.h"

#include "vix/rtti/Class.h"

#include "testing/set_up_once.h"

namespace scripttest {

void InitializeClassesOnce() {
  vixtest::RunOnce([] { vix::rtti::Class::InitializeClasses(); });
}

namespace {

const auto* const sEnvironment = vixtest::AddSetUpEnvironment(InitializeClassesOnce);

} // namespace
} // namespace scripttest
