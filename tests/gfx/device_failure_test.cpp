// A drawing device that cannot be made: one "ERROR: " line names the reason
// (no window to draw in and why, or the driver's refusal as SDL gives it)
// before the device's own stop. Each case runs in a fresh process (the device
// is made once per process), with the environment that makes it fail.
#include "../testing/death.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace vix::lev2;

// Makes a window whose target is a Direct3D one, with no context of the
// platform's: the device lives in a hidden window of its own.
void MakeWindowTarget() {
  GfxTargetDX::SetAsTargetClass();
  auto* window = new GfxWindow(0, 0, 64, 48, "no device");
  window->GetContext();
}

struct DeviceFailureCase {
  const char* name;
  const char* videoDriver; // SDL_VIDEODRIVER
  const char* glVersion;   // MESA_GL_VERSION_OVERRIDE, or null
  const char* reason;      // the line's reason, a regular expression
};

class DeviceFailureDeathTest : public ::testing::TestWithParam<DeviceFailureCase> {};

TEST_P(DeviceFailureDeathTest, NamesTheReasonBeforeTheStop) {
  const DeviceFailureCase& c = GetParam();
  EXPECT_DEATH(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
        if (c.glVersion != nullptr)
          setenv("MESA_GL_VERSION_OVERRIDE", c.glVersion, 1);
        MakeWindowTarget();
      },
      std::string("ERROR: the drawing device cannot be made: ") + c.reason + "\n.*" +
          vixtest::EscapeRegex("Is Maya open?"));
}

INSTANTIATE_TEST_SUITE_P(
    Device, DeviceFailureDeathTest,
    ::testing::Values(
        // No display server to open the hidden window on.
        DeviceFailureCase{"NoDisplay", "x11", nullptr,
                          "no window to draw in \\(cannot start the video subsystem: [^\n]+\\)"},
        // The driver offers OpenGL 3.0 only and refuses the 3.3 core context.
        DeviceFailureCase{"NoCoreContext", "offscreen", "3.0",
                          "the driver refused an OpenGL 3.3 core context \\(video driver \"offscreen\"\\): "
                          "[^\n]+"}),
    [](const ::testing::TestParamInfo<DeviceFailureCase>& info) { return std::string(info.param.name); });

} // namespace
