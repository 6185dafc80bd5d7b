// The game-controller layer of this platform, over virtual joysticks.
#include "platform/dinput8/dinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_test_support.h"

using plat::DiDevice;
using plat::DiDeviceInstance;
using plat::DirectInput;
using plat::DiResult;
using plat::JoyState2;

namespace {

// Passed through the enumeration's untyped pointer: name is the input, the rest is filled in by
// Collect.
struct Found {
  std::string name;
  DiDeviceInstance instance;
  int seen = 0;
  bool found = false;
};

// Returning true keeps the listing going after a match, so seen counts each device reported and,
// among equal names, the last one wins.
bool Collect(const DiDeviceInstance& instance, void* ref) {
  Found* f = static_cast<Found*>(ref);
  ++f->seen;
  if (f->name == instance.name) {
    f->instance = instance;
    f->found = true;
  }
  return true;
}

// SetUp creates the interface and Open fills in device and instance. Tests that make their devices
// in local variables leave device null and must release them themselves.
class DirectInputTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(DirectInput::Create(&di), DiResult::Ok); }
  void TearDown() override {
    // The device goes before the interface that made it. Both counts must reach 0, so a test that
    // takes an extra reference has to give it back.
    if (device) {
      EXPECT_EQ(device->Release(), 0);
    }
    EXPECT_EQ(di->Release(), 0);
  }

  // Opens the device of the named virtual joystick, acquired, in the joystick
  // data format.
  void Open(const inputtest::VirtualPad& pad) {
    Found f{pad.Name(), {}, 0, false};
    ASSERT_EQ(di->EnumDevices(plat::DI8DEVCLASS_GAMECTRL, Collect, &f, plat::DIEDFL_ATTACHEDONLY), DiResult::Ok);
    ASSERT_TRUE(f.found);
    instance = f.instance;
    // The low byte of devType holds the device type; the mask drops whatever the higher bits
    // carry.
    EXPECT_EQ(f.instance.devType & 0xFF, plat::DI8DEVTYPE_GAMEPAD);
    ASSERT_EQ(di->CreateDevice(f.instance, &device), DiResult::Ok);
    EXPECT_EQ(pad.Name(), device->Name());
    ASSERT_EQ(device->SetDataFormat(plat::c_dfDIJoystick2), DiResult::Ok);
    ASSERT_EQ(device->Acquire(), DiResult::Ok);
  }

  // Poll comes before GetDeviceState, so that changes just made to the virtual pad are in the
  // record. The device must be acquired and have its data format set, as Open leaves it.
  JoyState2 Read() {
    JoyState2 js;
    EXPECT_EQ(device->Poll(), DiResult::Ok);
    EXPECT_EQ(device->GetDeviceState(sizeof js, &js), DiResult::Ok);
    return js;
  }

  DirectInput* di = nullptr;
  DiDevice* device = nullptr;
  DiDeviceInstance instance;
};

TEST_F(DirectInputTest, AxesHatsAndButtonsFillTheJoystickRecord) {
  inputtest::VirtualPad pad("dinput axes pad", 8, 20, 2);
  Open(pad);
  // Eight different values, so that two swapped axes would show. Each reads as raw + 32768: -32768
  // becomes 0, 32767 becomes 65535 and -100 becomes 32668.
  const int axes[8] = {-32768, 32767, 0, 100, -100, 256, -32767, 1};
  for (int i = 0; i < 8; ++i)
    pad.SetAxis(i, axes[i]);
  pad.SetButton(0, true);
  pad.SetButton(19, true);
  pad.SetHat(0, SDL_HAT_RIGHT);
  pad.SetHat(1, SDL_HAT_LEFTUP);
  JoyState2 js = Read();
  EXPECT_EQ(js.lX, 0);
  EXPECT_EQ(js.lY, 65535);
  EXPECT_EQ(js.lZ, 32768);
  // The pad's fourth axis lands in lRz, ahead of lRx and lRy, which take the fifth and sixth.
  EXPECT_EQ(js.lRz, 32868);
  EXPECT_EQ(js.lRx, 32668);
  EXPECT_EQ(js.lRy, 33024);
  EXPECT_EQ(js.rglSlider[0], 1);
  EXPECT_EQ(js.rglSlider[1], 32769);
  // Hats read as hundredths of a degree clockwise from up: right is 9000 and left-up is 31500. A
  // hat the pad lacks reads all ones, the same as a centred one.
  EXPECT_EQ(js.rgdwPOV[0], 9000u);
  EXPECT_EQ(js.rgdwPOV[1], 31500u);
  EXPECT_EQ(js.rgdwPOV[2], 0xFFFFFFFFu);
  EXPECT_EQ(js.rgdwPOV[3], 0xFFFFFFFFu);
  // The loop covers the whole record, so buttons past the pad's 20 must read as released.
  for (int b = 0; b < 128; ++b)
    EXPECT_EQ(js.rgbButtons[b], (b == 0 || b == 19) ? 0x80 : 0) << b;
  // The eight axes are used up by the fields above, so nothing feeds these and they stay 0.
  EXPECT_EQ(js.lVX, 0);
  EXPECT_EQ(js.rglFSlider[1], 0);

  pad.SetButton(0, false);
  pad.SetHat(0, SDL_HAT_CENTERED);
  js = Read();
  EXPECT_EQ(js.rgbButtons[0], 0);
  EXPECT_EQ(js.rgdwPOV[0], 0xFFFFFFFFu);
}

TEST_F(DirectInputTest, AxesTheDeviceLacksReadAtRest) {
  inputtest::VirtualPad pad("dinput two-axis pad", 2, 2);
  Open(pad);
  pad.SetAxis(0, 32767);
  JoyState2 js = Read();
  EXPECT_EQ(js.lX, 65535);
  // Missing axes rest at the middle, 32768. A 0 would read as a stick pushed fully to one end, and
  // a 0 for the missing hat as pressed up.
  EXPECT_EQ(js.lY, 32768);
  EXPECT_EQ(js.lZ, 32768);
  EXPECT_EQ(js.lRz, 32768);
  EXPECT_EQ(js.rglSlider[0], 32768);
  EXPECT_EQ(js.rgdwPOV[0], 0xFFFFFFFFu);
}

TEST_F(DirectInputTest, ReadsNeedAFormatAnAcquireAndTheRightSize) {
  inputtest::VirtualPad pad("dinput order pad", 4, 4);
  Found f{pad.Name(), {}, 0, false};
  di->EnumDevices(plat::DI8DEVCLASS_GAMECTRL, Collect, &f, plat::DIEDFL_ATTACHEDONLY);
  ASSERT_TRUE(f.found);
  ASSERT_EQ(di->CreateDevice(f.instance, &device), DiResult::Ok);
  JoyState2 js;
  // The steps walk through the call order: Poll needs only an Acquire, while GetDeviceState needs
  // an Acquire, a data format and the exact record size.
  EXPECT_EQ(device->Poll(), DiResult::NotAcquired);
  EXPECT_EQ(device->Acquire(), DiResult::Ok);
  EXPECT_EQ(device->Poll(), DiResult::Ok);
  EXPECT_EQ(device->GetDeviceState(sizeof js, &js), DiResult::InvalidParam);
  EXPECT_EQ(device->SetDataFormat(plat::DiDataFormat::None), DiResult::InvalidParam);
  // The format can be set while the device is acquired.
  EXPECT_EQ(device->SetDataFormat(plat::c_dfDIJoystick2), DiResult::Ok);
  // One byte short is refused: the size must match the record exactly.
  EXPECT_EQ(device->GetDeviceState(sizeof js - 1, &js), DiResult::InvalidParam);
  EXPECT_EQ(device->GetDeviceState(sizeof js, &js), DiResult::Ok);
  EXPECT_EQ(device->Unacquire(), DiResult::Ok);
  EXPECT_EQ(device->Poll(), DiResult::NotAcquired);
  EXPECT_EQ(device->GetDeviceState(sizeof js, &js), DiResult::NotAcquired);
}

TEST_F(DirectInputTest, ADetachedJoystickIsLostForGood) {
  inputtest::VirtualPad pad("dinput lost pad", 2, 2);
  Open(pad);
  Read();
  pad.Detach();
  JoyState2 js;
  // The loss is reported once, by the Poll that finds it. That Poll also drops the acquisition,
  // which is why the later calls answer NotAcquired.
  EXPECT_EQ(device->Poll(), DiResult::InputLost);
  EXPECT_EQ(device->Acquire(), DiResult::InputLost);
  EXPECT_EQ(device->Poll(), DiResult::NotAcquired);
  EXPECT_EQ(device->GetDeviceState(sizeof js, &js), DiResult::NotAcquired);
  // A joystick that is gone cannot be opened from its old instance.
  DiDevice* none = nullptr;
  // Uses the instance that Open saved while the pad was attached; the failed call must leave the
  // pointer null.
  EXPECT_EQ(di->CreateDevice(instance, &none), DiResult::NotFound);
  EXPECT_EQ(none, nullptr);
}

TEST_F(DirectInputTest, APadPluggedInAgainIsReadAgain) {
  inputtest::VirtualPad pad("dinput replugged pad", 2, 2);
  // Stays attached all through the test, so that Acquire has a wrong candidate to turn down while
  // the first pad is gone.
  inputtest::VirtualPad other("dinput other pad", 2, 2);
  Open(pad);
  Read();
  pad.Detach();
  EXPECT_EQ(device->Poll(), DiResult::InputLost);
  EXPECT_EQ(device->Acquire(), DiResult::InputLost); // another kind of pad is not taken
  pad.Reattach();
  ASSERT_EQ(device->Acquire(), DiResult::Ok);
  EXPECT_EQ(pad.Name(), device->Name());
  pad.SetButton(1, true);
  pad.SetAxis(0, 32767);
  // The same device object reads the returned pad without a new SetDataFormat: the format outlives
  // the loss.
  const JoyState2 js = Read();
  EXPECT_EQ(js.rgbButtons[1], 0x80);
  EXPECT_EQ(js.lX, 65535);
}

// Two pads of one kind: a device that lost its pad takes up a returning one
// that no other device reads, never its neighbour's.
TEST_F(DirectInputTest, AReturningPadIsNotTakenFromAnotherDevice) {
  inputtest::VirtualPad first("dinput twin pad", 2, 2);
  inputtest::VirtualPad second("dinput twin pad", 2, 2);
  std::vector<DiDeviceInstance> twins;
  // The names are equal, so Collect could keep just one of the two; this callback gathers both.
  di->EnumDevices(
      plat::DI8DEVCLASS_GAMECTRL,
      [](const DiDeviceInstance& instance, void* ref) {
        if (std::string(instance.name) == "dinput twin pad")
          static_cast<std::vector<DiDeviceInstance>*>(ref)->push_back(instance);
        return true;
      },
      &twins, plat::DIEDFL_ATTACHEDONLY);
  ASSERT_EQ(twins.size(), 2u);
  DiDevice* a = nullptr;
  DiDevice* b = nullptr;
  // The test counts on twins being listed in the order they were plugged in: a has to read first,
  // the pad that is detached below.
  ASSERT_EQ(di->CreateDevice(twins[0], &a), DiResult::Ok);
  ASSERT_EQ(di->CreateDevice(twins[1], &b), DiResult::Ok);
  a->SetDataFormat(plat::c_dfDIJoystick2);
  b->SetDataFormat(plat::c_dfDIJoystick2);
  ASSERT_EQ(a->Acquire(), DiResult::Ok);
  ASSERT_EQ(b->Acquire(), DiResult::Ok);
  first.Detach();
  EXPECT_EQ(a->Poll(), DiResult::InputLost);
  EXPECT_EQ(a->Acquire(), DiResult::InputLost); // the twin is b's
  EXPECT_EQ(b->Poll(), DiResult::Ok);
  first.Reattach();
  EXPECT_EQ(a->Acquire(), DiResult::Ok);
  first.SetButton(0, true);
  JoyState2 js;
  ASSERT_EQ(a->Poll(), DiResult::Ok);
  ASSERT_EQ(a->GetDeviceState(sizeof js, &js), DiResult::Ok);
  // The press on the returned pad must reach a and not b, which shows that each device reads its
  // own twin.
  EXPECT_EQ(js.rgbButtons[0], 0x80);
  ASSERT_EQ(b->Poll(), DiResult::Ok);
  ASSERT_EQ(b->GetDeviceState(sizeof js, &js), DiResult::Ok);
  EXPECT_EQ(js.rgbButtons[0], 0);
  EXPECT_EQ(a->Release(), 0);
  EXPECT_EQ(b->Release(), 0);
}

TEST_F(DirectInputTest, EnumerationListsGameControllersOnlyAndCanStop) {
  inputtest::VirtualPad a("dinput enum pad a", 2, 2);
  inputtest::VirtualPad b("dinput enum pad b", 2, 2);
  Found f{"", {}, 0, false};
  EXPECT_EQ(di->EnumDevices(plat::DI8DEVCLASS_GAMECTRL, Collect, &f, plat::DIEDFL_ATTACHEDONLY), DiResult::Ok);
  // Joysticks really connected to the machine are listed too, so the count is compared with SDL's
  // own and is only known to be at least 2.
  EXPECT_EQ(f.seen, SDL_NumJoysticks());
  EXPECT_GE(f.seen, 2);
  Found other{"", {}, 0, false};
  // Asking for another device class is no error; it simply lists nothing.
  EXPECT_EQ(di->EnumDevices(1, Collect, &other, plat::DIEDFL_ATTACHEDONLY), DiResult::Ok);
  EXPECT_EQ(other.seen, 0);
  int calls = 0;
  // Returning false ends the enumeration, so one call is made although two pads are attached.
  auto stopAtFirst = [](const DiDeviceInstance&, void* ref) {
    ++*static_cast<int*>(ref);
    return false;
  };
  di->EnumDevices(plat::DI8DEVCLASS_GAMECTRL, stopAtFirst, &calls, plat::DIEDFL_ATTACHEDONLY);
  EXPECT_EQ(calls, 1);
}

TEST_F(DirectInputTest, ReferencesKeepTheDeviceOpen) {
  inputtest::VirtualPad pad("dinput ref pad", 2, 2);
  Open(pad);
  // AddRef and Release both return the count after the change. The device must still read once the
  // extra references are gone, and TearDown then brings both counts to 0.
  EXPECT_EQ(device->AddRef(), 2);
  EXPECT_EQ(device->Release(), 1);
  EXPECT_EQ(di->AddRef(), 2);
  EXPECT_EQ(di->Release(), 1);
  Read();
}

} // namespace
