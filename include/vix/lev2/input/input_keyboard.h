// The keyboard device: the platform's key state turned into triggers. The input
// manager makes it device 0, the device into which every other device's
// triggers are merged.
#pragma once

#include "vix/lev2/input/input_device.h"

#include <map>

namespace vix::lev2 {

class CInputDeviceKeyboard : public CInputDevice {
public:
  // A keyboard device, or null when the platform's key state cannot be read.
  static CInputDeviceKeyboard* Create();

  CInputDeviceKeyboard();

  // Every trigger 0, then 127 on each trigger of a held key; left Alt cancels
  // the four directions (128 to 131); then the cycle's edges.
  void Input_Poll(int index) override;

  // Virtual-key code -> trigger number; one key may drive several triggers.
  using KeyTable = std::multimap<int, int>;
  const KeyTable& GetKeyTable() const { return mKeyTable; }

private:
  KeyTable mKeyTable;
};

} // namespace vix::lev2
