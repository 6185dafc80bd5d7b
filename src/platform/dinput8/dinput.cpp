/*
 * Reads joysticks through SDL and turns plugging and unplugging into result codes. EnumDevices
 * hands out instance ids, CreateDevice resolves one to SDL's current index and opens it, and then
 * SetDataFormat, Acquire, Poll and GetDeviceState follow, with Acquire again after a loss. The
 * constructor, the destructor and Reattach share one list of open devices, so that two devices do
 * not take up the same returning joystick. That list has no lock, so devices must be created,
 * acquired and released by one thread at a time.
 */
#include "platform/dinput8/dinput.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace plat {

namespace {

// Adding 32768 makes the signed range unsigned: -32768 gives 0, 0 gives 32768 and 32767 gives
// 65535. A missing axis therefore reads the same as a centred one.
int32_t AxisOf(SDL_Joystick* joystick, int axis, int numAxes) {
  if (axis >= numAxes)
    return 32768;
  return int32_t(SDL_JoystickGetAxis(joystick, axis)) + 32768;
}

// Up is a real direction with the value 0, so a centred or missing hat needs a value outside the
// circle.
uint32_t PovOf(SDL_Joystick* joystick, int hat, int numHats) {
  if (hat >= numHats)
    return 0xFFFFFFFFu;
  switch (SDL_JoystickGetHat(joystick, hat)) {
  case SDL_HAT_UP: return 0;
  case SDL_HAT_RIGHTUP: return 4500;
  case SDL_HAT_RIGHT: return 9000;
  case SDL_HAT_RIGHTDOWN: return 13500;
  case SDL_HAT_DOWN: return 18000;
  case SDL_HAT_LEFTDOWN: return 22500;
  case SDL_HAT_LEFT: return 27000;
  case SDL_HAT_LEFTUP: return 31500;
  default: return 0xFFFFFFFFu;
  }
}

// The devices that are open, to find which joysticks are read already. Never
// destroyed: a device may be released by an object destroyed at exit after
// any static of this unit (the input manager's pads are), and must still
// find the list.
std::vector<const DiDevice*>& OpenDevices() {
  static auto* sDevices = new std::vector<const DiDevice*>;
  return *sDevices;
}

// SDL's device indices shift as joysticks come and go while instance ids do not, so the index is
// looked up just before it is used.
int DeviceIndexOf(SDL_JoystickID instance) {
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == instance)
      return i;
  }
  return -1;
}

} // namespace

int DiObject::Release() {
  // The count is copied first because the member no longer exists once the object has deleted
  // itself.
  int refs = --miRefs;
  if (refs == 0)
    delete this;
  return refs;
}

// ---------------------------------------------------------------------------
// Devices

DiDevice::DiDevice(SDL_Joystick* joystick, uint32_t devType)
    : mpJoystick(joystick), mGuid(SDL_JoystickGetGUID(joystick)), mDevType(devType) {
  // From here Reattach of the other devices can see which joystick this one reads.
  OpenDevices().push_back(this);
}

DiDevice::~DiDevice() {
  auto& open = OpenDevices();
  // Taken off the list before the joystick is closed, so that no entry points at a closed handle.
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  SDL_JoystickClose(mpJoystick);
  // Gives back the subsystem reference CreateDevice took for this device. It comes after the
  // close, which still needs the subsystem.
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

const char* DiDevice::Name() const {
  const char* name = SDL_JoystickName(mpJoystick);
  return name ? name : "";
}

DiResult DiDevice::SetDataFormat(DiDataFormat format) {
  if (format == DiDataFormat::None)
    return DiResult::InvalidParam;
  mFormat = format;
  return DiResult::Ok;
}

// Walks the attached joysticks for one with the stored GUID. Identical pads can share a GUID, so
// the GUID alone does not settle the match and the instance must also be free.
bool DiDevice::Reattach() {
  SDL_JoystickUpdate(); // notices joysticks attached since
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
    const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
    if (instance < 0 || std::memcmp(&guid, &mGuid, sizeof guid) != 0)
      continue;
    bool taken = false;
    // A device whose own joystick is detached still holds its old instance id, so just the
    // attached ones can claim a joystick.
    for (const DiDevice* other : OpenDevices())
      if (other != this && SDL_JoystickGetAttached(other->mpJoystick) &&
          SDL_JoystickInstanceID(other->mpJoystick) == instance)
        taken = true;
    if (taken)
      continue;
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    if (joystick == nullptr)
      continue;
    // The old handle is closed once the new one is open, so a failed attempt leaves mpJoystick
    // valid for later calls.
    SDL_JoystickClose(mpJoystick);
    mpJoystick = joystick;
    return true;
  }
  return false;
}

DiResult DiDevice::Acquire() {
  // Reattach runs just when the present joystick is gone; acquiring an attached device again
  // changes nothing.
  if (!SDL_JoystickGetAttached(mpJoystick) && !Reattach())
    return DiResult::InputLost;
  mbAcquired = true;
  return DiResult::Ok;
}

DiResult DiDevice::Unacquire() {
  mbAcquired = false;
  return DiResult::Ok;
}

DiResult DiDevice::Poll() {
  if (!mbAcquired)
    return DiResult::NotAcquired;
  if (!SDL_JoystickGetAttached(mpJoystick)) {
    // Dropping the acquisition makes later calls return NotAcquired until Acquire has found a
    // joystick again.
    mbAcquired = false;
    return DiResult::InputLost;
  }
  SDL_JoystickUpdate();
  // Checked a second time because the update itself is where SDL may notice that the joystick was
  // unplugged.
  if (!SDL_JoystickGetAttached(mpJoystick)) {
    mbAcquired = false;
    return DiResult::InputLost;
  }
  return DiResult::Ok;
}

DiResult DiDevice::GetDeviceState(uint32_t size, void* data) {
  if (mFormat != DiDataFormat::Joystick2 || size != sizeof(JoyState2) || data == nullptr)
    return DiResult::InvalidParam;
  if (!mbAcquired)
    return DiResult::NotAcquired;
  if (!SDL_JoystickGetAttached(mpJoystick)) {
    mbAcquired = false;
    return DiResult::InputLost;
  }
  // Filled in a local record and copied at the end, so the caller's memory is untouched on every
  // error return.
  JoyState2 state;
  std::memset(&state, 0, sizeof state);
  int numAxes = SDL_JoystickNumAxes(mpJoystick);
  state.lX = AxisOf(mpJoystick, 0, numAxes);
  state.lY = AxisOf(mpJoystick, 1, numAxes);
  state.lZ = AxisOf(mpJoystick, 2, numAxes);
  // The fourth axis goes to lRz, ahead of lRx and lRy.
  state.lRz = AxisOf(mpJoystick, 3, numAxes);
  state.lRx = AxisOf(mpJoystick, 4, numAxes);
  state.lRy = AxisOf(mpJoystick, 5, numAxes);
  state.rglSlider[0] = AxisOf(mpJoystick, 6, numAxes);
  state.rglSlider[1] = AxisOf(mpJoystick, 7, numAxes);
  int numHats = SDL_JoystickNumHats(mpJoystick);
  for (int i = 0; i < 4; ++i)
    state.rgdwPOV[i] = PovOf(mpJoystick, i, numHats);
  int numButtons = SDL_JoystickNumButtons(mpJoystick);
  // Buttons past the 128th are dropped; those the device lacks stay 0 from the memset.
  for (int i = 0; i < numButtons && i < 128; ++i)
    state.rgbButtons[i] = SDL_JoystickGetButton(mpJoystick, i) ? 0x80 : 0;
  std::memcpy(data, &state, sizeof state);
  return DiResult::Ok;
}

// ---------------------------------------------------------------------------
// The interface

DiResult DirectInput::Create(DirectInput** out) {
  *out = nullptr;
  // SDL counts these calls, so each successful one needs its own SDL_QuitSubSystem; the destructor
  // makes the one for this interface.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    return DiResult::Failed;
  *out = new DirectInput;
  return DiResult::Ok;
}

DirectInput::~DirectInput() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

DiResult DirectInput::EnumDevices(uint32_t devClass, DiEnumCallback callback, void* ref, uint32_t) {
  if (callback == nullptr)
    return DiResult::InvalidParam;
  if (devClass != DI8DEVCLASS_GAMECTRL)
    return DiResult::Ok;
  // Every joystick SDL lists is attached, so DIEDFL_ATTACHEDONLY changes nothing.
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    DiDeviceInstance instance;
    instance.instance = SDL_JoystickGetDeviceInstanceID(i);
    // A negative id means the index no longer names a joystick, for example one removed during the
    // loop.
    if (instance.instance < 0)
      continue;
    instance.devType = SDL_IsGameController(i) ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
    // A name longer than 259 characters is cut to fit with its terminator; without a name the
    // field stays empty.
    if (const char* name = SDL_JoystickNameForIndex(i))
      std::snprintf(instance.name, sizeof instance.name, "%s", name);
    if (!callback(instance, ref))
      break;
  }
  return DiResult::Ok;
}

DiResult DirectInput::CreateDevice(const DiDeviceInstance& instance, DiDevice** out) {
  *out = nullptr;
  int index = DeviceIndexOf(instance.instance);
  if (index < 0)
    return DiResult::NotFound;
  // The device holds a subsystem reference of its own, so it goes on working after the interface
  // is released.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    return DiResult::Failed;
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (joystick == nullptr) {
    // No device exists to return the reference, so it is returned here.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return DiResult::Failed;
  }
  *out = new DiDevice(joystick, instance.devType);
  return DiResult::Ok;
}

} // namespace plat
