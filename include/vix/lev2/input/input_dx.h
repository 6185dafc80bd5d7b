// Game controllers: the set of attached game pads and joysticks, each read into
// its own input device through one of three pad layouts.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/lev2/input/input_device.h"

namespace plat {
enum class DiResult;
class DirectInput;
class DiDevice;
struct JoyState2;
struct DiDeviceInstance;
} // namespace plat

namespace vix::lev2 {

class CInputManager;

// The pad layout, chosen once by the global string variable "joyconfig":
// "interact" and "ps2usb" name their layouts, any other value (or none) the
// default one.
enum class EPadLayout { Interact, Ps2Usb, Default };

// The layout choice shared by the devices of one set: read at the first poll
// of any of them and kept from then on.
class CPadLayoutChoice {
public:
  EPadLayout Get();

private:
  bool mbRead = false;
  EPadLayout mLayout = EPadLayout::Default;
};

// One game controller.
class CInputDeviceDX : public CInputDevice {
public:
  explicit CInputDeviceDX(CPadLayoutChoice& layout) : mLayout(layout) {}

  // The controller's device, borrowed from the set, which releases it.
  void SetDevice(plat::DiDevice* device) { mpDevice = device; }
  plat::DiDevice* GetDevice() const { return mpDevice; }

  // Clears triggers 0 to 188 and reads the controller into them through the
  // layout. A poll that cannot read the controller tries to acquire it once
  // and closes the cycle without edges, so a lost pad reads 0 everywhere and
  // never repeats an edge. The poll that finds a controller gone after it was
  // read marks the state lost (InputState::MarkLost), once per loss.
  void Input_Poll(int index) override;

  // The last trigger that a poll clears.
  static constexpr int kLastPadTrigger = 188;

private:
  // Closes a cycle that read nothing; `result` is why.
  void EndUnread(plat::DiResult result);
  void WriteInteract(const plat::JoyState2& js);
  void WritePs2Usb(const plat::JoyState2& js);
  void WriteDefault(plat::JoyState2 js);

  CPadLayoutChoice& mLayout;
  plat::DiDevice* mpDevice = nullptr;
  // Whether the last poll read the controller.
  bool mbReading = false;
};

// The controllers attached when the set is made, one CInputDeviceDX each, added
// to a manager in the order of enumeration. Controllers attached later are not
// picked up.
class CDirectInputSet {
public:
  explicit CDirectInputSet(CInputManager& manager);
  // Releases every controller and prints "CInputDeviceDX Destruction\n".
  ~CDirectInputSet();
  CDirectInputSet(const CDirectInputSet&) = delete;
  CDirectInputSet& operator=(const CDirectInputSet&) = delete;

private:
  struct ControllerRecord {
    plat::DiDevice* mpDevice = nullptr;
  };

  static bool EnumCallback(const plat::DiDeviceInstance& instance, void* ref);

  plat::DirectInput* mpDirectInput = nullptr;
  vix::vector<ControllerRecord> mRecords;
  vix::vector<CInputDeviceDX*> mDevices;
  CPadLayoutChoice mLayout;
};

} // namespace vix::lev2
