// Helpers of the input tests: key events pushed into SDL and virtual joysticks
// attached for one test.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/dinput8/dinput.h"
#include "platform/win32/keystate.h"
#include "vix/lev2/input/input_dx.h"
#include "vix/lev2/input/input_manager.h"

namespace inputtest {

// Sends a key event by scancode, as the window's own events arrive.
inline void PushKey(SDL_Scancode scancode, bool down) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  SDL_PushEvent(&event);
}

inline void PushKeys(std::initializer_list<SDL_Scancode> scancodes, bool down) {
  for (SDL_Scancode scancode : scancodes)
    PushKey(scancode, down);
}

// Starts from no key held and drops the queued events afterwards.
class KeyEventTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartKeyState());
    plat::ReleaseAllKeys();
  }
  void TearDown() override {
    plat::ReleaseAllKeys();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
};

// A virtual joystick attached for the lifetime of the object, with a name of
// its own so that a test finds its device among any real ones.
class VirtualPad {
public:
  VirtualPad(const std::string& name, int axes, int buttons, int hats = 0) : mName(name) {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_zero(mDesc);
    mDesc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    mDesc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    mDesc.naxes = Uint16(axes);
    mDesc.nbuttons = Uint16(buttons);
    mDesc.nhats = Uint16(hats);
    mDesc.name = mName.c_str();
    Attach();
  }
  ~VirtualPad() {
    Detach();
    if (mpJoystick)
      SDL_JoystickClose(mpJoystick);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // SDL's range: -32768 to 32767.
  void SetAxis(int axis, int value) { SDL_JoystickSetVirtualAxis(mpJoystick, axis, Sint16(value)); }
  void SetButton(int button, bool held) {
    SDL_JoystickSetVirtualButton(mpJoystick, button, held ? SDL_PRESSED : SDL_RELEASED);
  }
  void SetHat(int hat, Uint8 value) { SDL_JoystickSetVirtualHat(mpJoystick, hat, value); }

  void Detach() {
    if (mDetached)
      return;
    mDetached = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == mInstance) {
        SDL_JoystickDetachVirtual(i);
        return;
      }
    }
  }

  // Plugged in again after Detach: the same kind of pad, under the new
  // instance SDL gives it.
  void Reattach() {
    Detach();
    if (mpJoystick)
      SDL_JoystickClose(mpJoystick);
    mDetached = false;
    Attach();
  }

  const std::string& Name() const { return mName; }

private:
  void Attach() {
    int index = SDL_JoystickAttachVirtualEx(&mDesc);
    EXPECT_GE(index, 0) << SDL_GetError();
    mpJoystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    EXPECT_NE(mpJoystick, nullptr) << SDL_GetError();
    mInstance = mpJoystick ? SDL_JoystickInstanceID(mpJoystick) : -1;
  }

  std::string mName;
  SDL_VirtualJoystickDesc mDesc;
  SDL_Joystick* mpJoystick = nullptr;
  SDL_JoystickID mInstance = -1;
  bool mDetached = false;
};

// The manager's controller device that reads the named joystick, or null.
inline vix::lev2::CInputDeviceDX* FindPad(const vix::lev2::CInputManager& manager, const std::string& name) {
  for (size_t i = 0; i < manager.GetNumDevices(); ++i) {
    auto* pad = dynamic_cast<vix::lev2::CInputDeviceDX*>(manager.GetInputDevice(int(i)));
    if (pad && pad->GetDevice() && name == pad->GetDevice()->Name())
      return pad;
  }
  return nullptr;
}

} // namespace inputtest
