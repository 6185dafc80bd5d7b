// Game controllers for this platform: enumeration, acquisition and polling of
// attached joysticks, over SDL's raw joystick API (not its game-controller
// mapping, so buttons and axes keep the device's own order).
//
// A DirectInput interface enumerates the joysticks attached when it is asked and
// opens devices on them; a device must be given the joystick data format and be
// acquired before it can be polled; its state is read into a JoyState2 record.
// A device whose joystick is detached reports lost input until the joystick is
// attached again: SDL gives the returning joystick a new instance, which
// Acquire takes up when it has the lost one's GUID and no other device reads
// it.
//
// Interfaces and devices are reference counted: Create and CreateDevice return
// one reference, Release drops one and destroys the object with the last.
// Nothing touches SDL until an interface is created; the joystick subsystem is
// started by the first interface and stopped with the last.
#pragma once

#include <SDL_joystick.h>
#include <cstdint>

namespace plat {

enum class DiResult {
  Ok,
  InputLost,    // the device's joystick is gone
  NotAcquired,  // poll or read before Acquire
  InvalidParam, // no data format set, or a record of the wrong size
  NotFound,     // the instance no longer names an attached joystick
  Failed,       // SDL refused (the text is in SDL_GetError)
};
inline bool DiFailed(DiResult result) { return result != DiResult::Ok; }

// Device classes and enumeration flags understood by EnumDevices.
constexpr uint32_t DI8DEVCLASS_GAMECTRL = 4;
constexpr uint32_t DIEDFL_ATTACHEDONLY = 1;

// Device types (the low byte of DiDeviceInstance::devType). Joysticks are
// reported as game pads when SDL knows them as game controllers, as joysticks
// otherwise; keyboards and mice are never game controllers here.
constexpr uint8_t DI8DEVTYPE_MOUSE = 0x12;
constexpr uint8_t DI8DEVTYPE_KEYBOARD = 0x13;
constexpr uint8_t DI8DEVTYPE_JOYSTICK = 0x14;
constexpr uint8_t DI8DEVTYPE_GAMEPAD = 0x15;

// The state of a joystick, 272 bytes. Axes run from 0 to 65535 (SDL's -32768 to
// 32767 moved up by 32768; an axis the device lacks reads 32768, at rest). The
// first four axes of the device are the two sticks as a pad reports them: lX,
// lY, lZ and lRz; the fifth and sixth are lRx and lRy, the seventh and eighth the
// sliders. Points of view are hats in hundredths of a degree clockwise from up,
// 0xFFFFFFFF when centred or absent. A button byte is 0x80 while it is held.
struct JoyState2 {
  int32_t lX, lY, lZ;
  int32_t lRx, lRy, lRz;
  int32_t rglSlider[2];
  uint32_t rgdwPOV[4];
  uint8_t rgbButtons[128];
  // Velocities, accelerations and forces: no joystick here reports them (0).
  int32_t lVX, lVY, lVZ, lVRx, lVRy, lVRz;
  int32_t rglVSlider[2];
  int32_t lAX, lAY, lAZ, lARx, lARy, lARz;
  int32_t rglASlider[2];
  int32_t lFX, lFY, lFZ, lFRx, lFRy, lFRz;
  int32_t rglFSlider[2];
};
static_assert(sizeof(JoyState2) == 272);

// The data format of a device's state; only the joystick form exists.
enum class DiDataFormat { None, Joystick2 };
constexpr DiDataFormat c_dfDIJoystick2 = DiDataFormat::Joystick2;

// One enumerated device: the joystick's instance (its identity while it stays
// attached), its type and its name.
struct DiDeviceInstance {
  SDL_JoystickID instance = -1;
  uint32_t devType = 0;
  char name[260] = {};
};

// Called once per enumerated device; return true to go on with the enumeration.
using DiEnumCallback = bool (*)(const DiDeviceInstance& instance, void* ref);

// Reference counting of interfaces and devices.
class DiObject {
public:
  int AddRef() { return ++miRefs; }
  // Drops one reference; the last one destroys the object.
  int Release();

protected:
  DiObject() = default;
  virtual ~DiObject() = default;
  DiObject(const DiObject&) = delete;
  DiObject& operator=(const DiObject&) = delete;

private:
  int miRefs = 1;
};

class DiDevice : public DiObject {
public:

  uint32_t DevType() const { return mDevType; }
  const char* Name() const;

  DiResult SetDataFormat(DiDataFormat format);
  // Ok while the joystick is attached; InputLost once it is detached, until a
  // joystick like it is attached again (then that one is read from now on).
  DiResult Acquire();
  DiResult Unacquire();
  // Brings the joystick's state up to date. NotAcquired before Acquire; InputLost
  // (and the device unacquired) once the joystick is detached.
  DiResult Poll();
  // Reads the state polled last into a JoyState2 of the given size.
  DiResult GetDeviceState(uint32_t size, void* data);

private:
  friend class DirectInput;
  DiDevice(SDL_Joystick* joystick, uint32_t devType);
  ~DiDevice() override;
  // Opens an attached joystick with the lost one's GUID that no other device
  // reads, in its place; false when there is none.
  bool Reattach();

  SDL_Joystick* mpJoystick;
  SDL_JoystickGUID mGuid;
  uint32_t mDevType;
  DiDataFormat mFormat = DiDataFormat::None;
  bool mbAcquired = false;
};

class DirectInput : public DiObject {
public:
  // Starts the joystick subsystem; Failed (and *out null) when it cannot start.
  static DiResult Create(DirectInput** out);

  // Calls back once per attached joystick, in SDL's device order. Classes other
  // than DI8DEVCLASS_GAMECTRL enumerate nothing.
  DiResult EnumDevices(uint32_t devClass, DiEnumCallback callback, void* ref, uint32_t flags);
  // Opens the joystick of an enumerated instance; the device starts unacquired.
  DiResult CreateDevice(const DiDeviceInstance& instance, DiDevice** out);

private:
  DirectInput() = default;
  ~DirectInput() override;
};

} // namespace plat
