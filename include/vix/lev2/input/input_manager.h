// The input manager: polls every input device once per frame and merges every
// device's triggers into device 0, the keyboard, which the game reads.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/lev2/input/input_device.h"

#include <memory>

namespace vix::lev2 {

class CDirectInputSet;

class CInputManager {
public:
  // The process's manager, made on first use: the keyboard device becomes device
  // 0, then the game controllers attached at that moment are added in order.
  static CInputManager& GetRef();

  // A manager whose device 0 is the given keyboard device (owned from now on).
  // With null, a CInputDeviceDummy becomes the keyboard device and is not added
  // to the list. The game uses GetRef; other managers serve tests and tools.
  explicit CInputManager(CInputDevice* keyboard);
  ~CInputManager();
  CInputManager(const CInputManager&) = delete;
  CInputManager& operator=(const CInputManager&) = delete;

  // Adds one device for each game controller attached now (once per manager).
  // The controllers are released when the manager goes.
  void StartGameControllers();

  // Gives the device the current list length as its index and appends it. The
  // device stays its owner's.
  void AddDevice(CInputDevice* device);
  // Polls every device in list order, then ORs every device's current values
  // and pressed, released and down flags into device 0.
  void Poll();
  // Holds over the presses of what every device has down now
  // (InputState::HoldOverPresses): at the hand-over from one screen to the
  // next.
  void HoldOverPresses();
  // Device i of the list, or null when there is none.
  CInputDevice* GetInputDevice(int i) const;
  size_t GetNumDevices() const { return mDevices.size(); }
  // The device that the application and its debug keys read directly.
  CInputDevice* GetKeyboardDevice() const { return mpKeyboard; }

private:
  CInputDevice* mpKeyboard;
  vix::vector<CInputDevice*> mDevices;
  std::unique_ptr<CDirectInputSet> mpControllers;
};

} // namespace vix::lev2
