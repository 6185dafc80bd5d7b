// Before any game-shell test: the classes are initialised.
#include "shell_testing.h"
#include "testing/skull_streams.h"

#include "vix/lev2/aud/audiodevice.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

namespace {

// Runs the one-time class initialisation ahead of the program's tests and defines the class data
// of the two event types they send around. Static initialisation hands the environment to the test
// framework, which owns it and calls SetUp, and that goes through InitializeOnce.
class ShellEnvironment : public ::testing::Environment {
public:
  void SetUp() override { shelltest::InitializeOnce(); }
};

[[maybe_unused]] ::testing::Environment* const gShellEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

} // namespace

namespace shelltest {

int CountedEvent::sLive = 0;

void ProbeEvent::Describe() {
  GetClassStatic()->Description().AddProperty(
      "Value", new vix::reflect::DirectObjectPropertyType<int>(&ProbeEvent::miValue));
}

void InitializeOnce() {
  // The lambda is a static's initialiser, so later calls skip its body.
  static bool sDone = [] {
    vix::lev2::AudioDevice::SetNoAudio(true);
    vix::rtti::Class::InitializeClasses();
    // Every world controller's start-up loads the skull comment streams.
    vixtest::ServeSkullStreams();
    return true;
  }();
  (void)sDone;
}

} // namespace shelltest

VIX_RTTI_IMPLEMENT(shelltest::ProbeEvent, "ShellProbeEvent");
VIX_RTTI_IMPLEMENT(shelltest::CountedEvent, "ShellCountedEvent");
