/*
 * Keeps the list of input devices and merges their states. A working keyboard is device 0 and the
 * controllers follow it. Poll updates each device and then folds the others into device 0, whose
 * state then stands for them all.
 */
#include "vix/lev2/input/input_manager.h"

#include "vix/lev2/input/input_dx.h"
#include "vix/lev2/input/input_keyboard.h"

namespace vix::lev2 {

CInputManager& CInputManager::GetRef() {
  static CInputManager sManager(CInputDeviceKeyboard::Create());
  // The controller set calls AddDevice on the manager, so it starts once the manager is complete,
  // and only once.
  static const bool sControllersStarted = (sManager.StartGameControllers(), true);
  (void)sControllersStarted;
  return sManager;
}

CInputManager::CInputManager(CInputDevice* keyboard) : mpKeyboard(keyboard) {
  if (mpKeyboard != nullptr) {
    AddDevice(mpKeyboard);
  } else {
    // The dummy stays out of the list, so the first controller becomes device 0.
    mpKeyboard = new CInputDeviceDummy;
  }
}

CInputManager::~CInputManager() {
  // The set deletes its own controller devices; the manager deletes only the keyboard or its
  // dummy.
  mpControllers.reset();
  mDevices.clear();
  delete mpKeyboard;
}

void CInputManager::StartGameControllers() {
  if (!mpControllers)
    mpControllers = std::make_unique<CDirectInputSet>(*this);
}

void CInputManager::AddDevice(CInputDevice* device) {
  device->SetIndex(int(mDevices.size()));
  mDevices.push_back(device);
}

void CInputManager::Poll() {
  const size_t count = mDevices.size();
  for (size_t i = 0; i < count; ++i)
    mDevices[i]->Input_Poll(int(i));
  if (count == 0)
    return;
  InputState& merged = mDevices[0]->RefInputState();
  for (size_t i = 1; i < count; ++i)
    merged.MergeFrom(mDevices[i]->RefInputState());
}

void CInputManager::HoldOverPresses() {
  for (CInputDevice* device : mDevices)
    device->RefInputState().HoldOverPresses();
}

CInputDevice* CInputManager::GetInputDevice(int i) const {
  if (i < 0 || size_t(i) >= mDevices.size())
    return nullptr;
  return mDevices[size_t(i)];
}

} // namespace vix::lev2
