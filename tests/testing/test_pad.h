// An input device without hardware whose triggers a test sets frame by
// frame: each Step sets the triggers held this frame and two axis values,
// then makes the frame's pressed and released edges against the previous
// step.
#pragma once

#include "vix/lev2/input/input_device.h"

#include <set>

namespace vixtest {

class TestPad : public vix::lev2::CInputDevice {
public:
  // The stick's triggers.
  static constexpr int kStickX = 136;
  static constexpr int kStickY = 137;

  // The device's port (its index in the input manager's list).
  explicit TestPad(int port) { SetIndex(port); }

  // Held triggers at 127, every other at 0, then the stick's raw values
  // (-128 to 127) when not 0.
  void Step(const std::set<int>& held, int stickX = 0, int stickY = 0) {
    vix::lev2::InputState& state = RefInputState();
    for (int t = 0; t < vix::lev2::KMAX_TRIGGERS; ++t)
      state.SetTrigger(t, held.count(t) != 0 ? 127 : 0);
    if (stickX != 0)
      state.SetTrigger(kStickX, stickX);
    if (stickY != 0)
      state.SetTrigger(kStickY, stickY);
    state.BeginCycle();
  }
  // Nothing held before, the triggers held now: each is pressed.
  void Press(const std::set<int>& held, int stickX = 0, int stickY = 0) {
    Step({});
    Step(held, stickX, stickY);
  }
  // Held the previous frame too: none is pressed.
  void Hold(const std::set<int>& held, int stickX = 0, int stickY = 0) {
    Step(held, stickX, stickY);
    Step(held, stickX, stickY);
  }
};

} // namespace vixtest
