// Input devices: each fills its own trigger state when the input manager polls
// it.
#pragma once

#include "vix/lev2/input/input_state.h"

namespace vix::lev2 {

class CInputDevice {
public:
  CInputDevice() = default;
  virtual ~CInputDevice() = default;
  CInputDevice(const CInputDevice&) = delete;
  CInputDevice& operator=(const CInputDevice&) = delete;

  // Has no effect in any device.
  virtual void Reserved() {}
  // Reads the hardware into the trigger state; index is the device's position
  // in the manager's list. The base reads nothing.
  virtual void Input_Poll(int index) { (void)index; }

  InputState& RefInputState() { return mInputState; }
  const InputState& RefInputState() const { return mInputState; }
  // The device's position in the manager's list; -1 while it is in none.
  int GetIndex() const { return miIndex; }
  void SetIndex(int index) { miIndex = index; }

protected:
  InputState mInputState;
  int miIndex = -1;
};

// A device without hardware: its poll reads nothing.
class CInputDeviceDummy : public CInputDevice {
public:
  // Prints "created Dummy Input Device\n".
  CInputDeviceDummy();
};

} // namespace vix::lev2
