/*
 * Finds the attached game controllers through DirectInput and turns their readings into trigger
 * values. The set's constructor enumerates the controllers into records, gives each its data
 * format, and then makes one device per record and adds it to the manager. Each poll zeroes the
 * pad triggers, reads the controller and writes the triggers by one of three layouts. A poll that
 * gets no reading ends with the edges cleared, so it reports no press or release.
 */
#include "vix/lev2/input/input_dx.h"

#include "platform/dinput8/dinput.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/system.h"
#include "vix/lev2/input/input_manager.h"

#include <SDL_error.h>
#include <cstdlib>

namespace vix::lev2 {

namespace {

// Axis (0..65535) to trigger value: centred gives -128 at 0, 0 at 32768 and
// 127 at 65535; inverted gives 127 at 0 and -128 at 65535.
int Centred(int32_t axis) { return (axis >> 8) - 128; }
// A resting axis of 32768 gives 127 - 128 = -1 here, where Centred gives 0.
int Inverted(int32_t axis) { return 127 - (axis >> 8); }

// DirectInput sets the high bit of a button's byte while the button is down.
bool Held(const plat::JoyState2& js, int button) { return (js.rgbButtons[button] & 0x80) != 0; }

struct ButtonTrigger {
  int button;
  int trigger;
};

constexpr ButtonTrigger kInteractButtons[] = {
    {0, 134}, {1, 132}, {3, 133}, {4, 135}, {6, 140}, {7, 142}, {8, 141}, {9, 143}, {10, 145}, {11, 144},
};

// Buttons 12 to 15 drive triggers 128, 131, 129 and 130, which the keyboard device uses for up,
// right, down and left.
constexpr ButtonTrigger kPs2UsbButtons[] = {
    {0, 132},  {1, 135},  {2, 133},  {3, 134},  {4, 141},  {5, 143},  {6, 140},  {7, 142},
    {8, 145},  {9, 146},  {10, 147}, {11, 144}, {12, 128}, {13, 131}, {14, 129}, {15, 130},
};

// The keyboard drives these four triggers too, from space, control, plus and minus among others.
constexpr ButtonTrigger kDefaultButtons[] = {{0, 172}, {1, 173}, {2, 178}, {6, 179}};

} // namespace

// ---------------------------------------------------------------------------
// Layout choice

EPadLayout CPadLayoutChoice::Get() {
  // The variable is read on the first call only, so a later change of joyconfig has no effect. Any
  // value other than the two names gives the default layout.
  if (!mbRead) {
    mbRead = true;
    const std::string config = CSystem::GetGlobalStringVariable("joyconfig");
    if (config == "interact")
      mLayout = EPadLayout::Interact;
    else if (config == "ps2usb")
      mLayout = EPadLayout::Ps2Usb;
    else
      mLayout = EPadLayout::Default;
  }
  return mLayout;
}

// ---------------------------------------------------------------------------
// Controllers

void CInputDeviceDX::Input_Poll(int) {
  const EPadLayout layout = mLayout.Get();
  // The layouts write held buttons but leave most released ones alone, so without this a button
  // would stay down after its release.
  for (int t = 0; t <= kLastPadTrigger; ++t)
    mInputState.SetTrigger(t, 0);
  if (mpDevice == nullptr) {
    mInputState.ClearEdges();
    return;
  }
  const plat::DiResult polled = mpDevice->Poll();
  if (plat::DiFailed(polled)) {
    // One attempt per poll: a controller that stays lost is tried again next
    // frame, never in a loop here.
    mpDevice->Acquire();
    EndUnread(polled);
    return;
  }
  plat::JoyState2 js;
  if (const plat::DiResult read = mpDevice->GetDeviceState(sizeof js, &js); plat::DiFailed(read)) {
    EndUnread(read);
    return;
  }
  mbReading = true;
  switch (layout) {
  case EPadLayout::Interact:
    WriteInteract(js);
    break;
  case EPadLayout::Ps2Usb:
    WritePs2Usb(js);
    break;
  case EPadLayout::Default:
    WriteDefault(js);
    break;
  }
  // The edges come from comparing the new values with the last ones, so this follows the layout's
  // writes.
  mInputState.BeginCycle();
}

// Ends a poll without a reading. The loss is marked only if the poll before it had a reading, so a
// controller that stays away is reported once.
void CInputDeviceDX::EndUnread(plat::DiResult result) {
  // ClearEdges also resets the lost flag, so it has to come before MarkLost.
  mInputState.ClearEdges();
  if (result == plat::DiResult::InputLost && mbReading)
    mInputState.MarkLost();
  mbReading = false;
}

// The Z and Rz axes are treated the opposite way round from WritePs2Usb: here Z is inverted and Rz
// is centred.
void CInputDeviceDX::WriteInteract(const plat::JoyState2& js) {
  mInputState.SetTrigger(136, Centred(js.lX));
  mInputState.SetTrigger(137, Inverted(js.lY));
  mInputState.SetTrigger(138, Inverted(js.lZ));
  mInputState.SetTrigger(139, Centred(js.lRz));
  for (const ButtonTrigger& bt : kInteractButtons) {
    if (Held(js, bt.button))
      mInputState.SetTrigger(bt.trigger, 127);
  }
}

void CInputDeviceDX::WritePs2Usb(const plat::JoyState2& js) {
  for (const ButtonTrigger& bt : kPs2UsbButtons) {
    if (Held(js, bt.button))
      mInputState.SetTrigger(bt.trigger, 127);
  }
  mInputState.SetTrigger(136, Centred(js.lX));
  mInputState.SetTrigger(137, Inverted(js.lY));
  mInputState.SetTrigger(138, Centred(js.lZ));
  mInputState.SetTrigger(139, Inverted(js.lRz));
}

// The reading is taken by value because the dead zone overwrites its axes.
void CInputDeviceDX::WriteDefault(plat::JoyState2 js) {
  // Dead zone: a stick within 64 steps of the centre on both axes is at rest.
  if (std::abs(Centred(js.lX)) < 64 && std::abs(Centred(js.lY)) < 64) {
    // Axes of 40000 and 20000 give 28 and -50, so both snap to the centre. With 50000 on one axis,
    // which gives 67, both keep their values.
    js.lX = 32768;
    js.lY = 32768;
  }
  mInputState.SetTrigger(136, Centred(js.lX));
  mInputState.SetTrigger(137, Centred(js.lY));
  // The vertical stick also works as a pair of direction buttons. The value is divided by 127, so
  // 115 (0.906) passes the limit and 114 (0.898) does not.
  const float vertical = mInputState.GetAnalog(137, GetTriggerRemapTable());
  if (vertical > 0.9f)
    mInputState.SetTrigger(129, 127);
  if (vertical < -0.9f)
    mInputState.SetTrigger(128, 127);
  for (const ButtonTrigger& bt : kDefaultButtons)
    mInputState.SetTrigger(bt.trigger, Held(js, bt.button) ? 127 : 0);
}

// ---------------------------------------------------------------------------
// The set

CDirectInputSet::CDirectInputSet(CInputManager& manager) {
  mRecords.reserve(10);
  if (plat::DiFailed(plat::DirectInput::Create(&mpDirectInput))) {
    vixprintf("WARNING: game controllers cannot be read: %s\n", SDL_GetError());
    return;
  }
  // EnumCallback runs inside this call and fills mRecords.
  if (plat::DiFailed(mpDirectInput->EnumDevices(plat::DI8DEVCLASS_GAMECTRL, EnumCallback, this,
                                                plat::DIEDFL_ATTACHEDONLY)))
    return;
  // All formats are set before the first device is made, so one failure leaves no controller
  // registered. The records stay, and the destructor releases them.
  for (ControllerRecord& record : mRecords) {
    if (plat::DiFailed(record.mpDevice->SetDataFormat(plat::c_dfDIJoystick2)))
      return;
  }
  for (ControllerRecord& record : mRecords) {
    CInputDeviceDX* device = new CInputDeviceDX(mLayout);
    mDevices.push_back(device);
    manager.AddDevice(device);
    device->SetDevice(record.mpDevice);
  }
}

// Returning true carries the enumeration on, so a device that cannot be created, or is a keyboard
// or mouse, is passed over without ending the search.
bool CDirectInputSet::EnumCallback(const plat::DiDeviceInstance& instance, void* ref) {
  CDirectInputSet* set = static_cast<CDirectInputSet*>(ref);
  plat::DiDevice* device = nullptr;
  if (plat::DiFailed(set->mpDirectInput->CreateDevice(instance, &device)))
    return true;
  device->Unacquire();
  // The low byte of the device type holds the main type; the bits above it hold the subtype and
  // flags.
  const uint8_t type = uint8_t(device->DevType() & 0xFF);
  if (type == plat::DI8DEVTYPE_KEYBOARD || type == plat::DI8DEVTYPE_MOUSE) {
    device->Release();
    return true;
  }
  // The record keeps the reference that CreateDevice returned.
  set->mRecords.push_back(ControllerRecord{device});
  return true;
}

CDirectInputSet::~CDirectInputSet() {
  for (ControllerRecord& record : mRecords) {
    record.mpDevice->Unacquire();
    record.mpDevice->Release();
  }
  mRecords.clear();
  for (CInputDeviceDX* device : mDevices)
    delete device;
  mDevices.clear();
  // The DirectInput object is released after the devices that it created. It is null when its
  // creation failed.
  if (mpDirectInput != nullptr)
    mpDirectInput->Release();
  vixprintf("CInputDeviceDX Destruction\n");
}

} // namespace vix::lev2
