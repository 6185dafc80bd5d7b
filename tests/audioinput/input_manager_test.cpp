#include "vix/lev2/input/input_manager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "vix/lev2/input/input_keyboard.h"

using vix::lev2::CInputDevice;
using vix::lev2::CInputDeviceDummy;
using vix::lev2::CInputManager;
using vix::lev2::InputState;

namespace {

// A device whose poll sets the given trigger values, then makes its edges.
class ScriptedDevice : public CInputDevice {
public:
  std::vector<std::pair<int, int>> values;
  std::vector<int>* pollOrder = nullptr;
  int polledWith = -2;

  void Input_Poll(int index) override {
    polledWith = index;
    if (pollOrder)
      pollOrder->push_back(index);
    for (int t = 0; t < vix::lev2::KMAX_TRIGGERS; ++t)
      mInputState.SetTrigger(t, 0);
    for (auto [t, v] : values)
      mInputState.SetTrigger(t, v);
    mInputState.BeginCycle();
  }
};

TEST(InputManagerTest, WithoutKeyboardADummyIsTheKeyboardDevice) {
  ::testing::internal::CaptureStdout();
  {
    CInputManager manager(nullptr);
    EXPECT_NE(dynamic_cast<CInputDeviceDummy*>(manager.GetKeyboardDevice()), nullptr);
    EXPECT_EQ(manager.GetNumDevices(), 0u);
    EXPECT_EQ(manager.GetInputDevice(0), nullptr);
    manager.Poll(); // nothing to poll or merge
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "created Dummy Input Device\n");
}

TEST(InputManagerTest, KeyboardIsDeviceZeroAndDevicesAreNumberedInOrder) {
  auto* keyboard = new ScriptedDevice;
  CInputManager manager(keyboard);
  EXPECT_EQ(manager.GetKeyboardDevice(), keyboard);
  EXPECT_EQ(manager.GetInputDevice(0), keyboard);
  EXPECT_EQ(keyboard->GetIndex(), 0);
  ScriptedDevice a, b;
  manager.AddDevice(&a);
  manager.AddDevice(&b);
  EXPECT_EQ(a.GetIndex(), 1);
  EXPECT_EQ(b.GetIndex(), 2);
  EXPECT_EQ(manager.GetNumDevices(), 3u);
  EXPECT_EQ(manager.GetInputDevice(1), &a);
  EXPECT_EQ(manager.GetInputDevice(2), &b);
  EXPECT_EQ(manager.GetInputDevice(3), nullptr);
  EXPECT_EQ(manager.GetInputDevice(-1), nullptr);
}

TEST(InputManagerTest, PollsEveryDeviceInOrderWithItsIndex) {
  std::vector<int> order;
  auto* keyboard = new ScriptedDevice;
  keyboard->pollOrder = &order;
  CInputManager manager(keyboard);
  ScriptedDevice a, b;
  a.pollOrder = &order;
  b.pollOrder = &order;
  manager.AddDevice(&a);
  manager.AddDevice(&b);
  manager.Poll();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(b.polledWith, 2);
}

TEST(InputManagerTest, MergesEveryDeviceIntoDeviceZero) {
  auto* keyboard = new ScriptedDevice;
  keyboard->values = {{10, 127}, {5, 0x0F}};
  CInputManager manager(keyboard);
  ScriptedDevice a, b;
  a.values = {{20, 127}, {5, 0x30}};
  b.values = {{30, 127}};
  manager.AddDevice(&a);
  manager.AddDevice(&b);
  manager.Poll();
  const InputState& merged = keyboard->RefInputState();
  for (int t : {10, 20, 30}) {
    EXPECT_TRUE(merged.Down(t)) << t;
    EXPECT_TRUE(merged.Pressed(t)) << t;
    EXPECT_EQ(merged.Value(t), 127) << t;
  }
  EXPECT_EQ(merged.Value(5), 0x3F);
  // Device 0's previous values are its own.
  EXPECT_EQ(merged.PreviousValue(20), 0);
  EXPECT_EQ(merged.PreviousValue(10), 127);
  // The other devices keep their own states.
  EXPECT_FALSE(a.RefInputState().Down(10));

  // Released edges of another device reach device 0; its own values start over
  // in each of its polls.
  a.values.clear();
  manager.Poll();
  EXPECT_TRUE(merged.Released(20));
  EXPECT_FALSE(merged.Down(20));
  EXPECT_TRUE(merged.Down(30));
  EXPECT_FALSE(merged.Pressed(30));
}

TEST(InputManagerTest, GetRefIsOneManagerWithTheKeyboardFirst) {
  CInputManager& manager = CInputManager::GetRef();
  EXPECT_EQ(&CInputManager::GetRef(), &manager);
  ASSERT_GE(manager.GetNumDevices(), 1u);
  EXPECT_EQ(manager.GetKeyboardDevice(), manager.GetInputDevice(0));
  EXPECT_NE(dynamic_cast<vix::lev2::CInputDeviceKeyboard*>(manager.GetInputDevice(0)), nullptr);
}

} // namespace

namespace {

// The hand-over holds over the presses of what any device has down, the
// merged device 0 included: a pad button held across it does not press in
// the next screen, but reads as held there.
TEST(InputManagerTest, HandOverHoldsOverEveryDevicesPresses) {
  auto* keyboard = new ScriptedDevice;
  keyboard->values = {{172, 127}};
  CInputManager manager(keyboard);
  ScriptedDevice pad;
  pad.values = {{132, 127}};
  manager.AddDevice(&pad);
  manager.Poll();
  manager.HoldOverPresses();
  const InputState& merged = keyboard->RefInputState();
  for (int poll = 0; poll < 3; ++poll) {
    manager.Poll();
    for (int t : {132, 172}) {
      EXPECT_FALSE(merged.Pressed(t)) << t << " " << poll;
      EXPECT_TRUE(merged.Down(t)) << t << " " << poll;
    }
  }
  keyboard->values.clear();
  pad.values.clear();
  manager.Poll();
  keyboard->values = {{172, 127}};
  pad.values = {{132, 127}};
  manager.Poll();
  EXPECT_TRUE(merged.Pressed(172));
  EXPECT_TRUE(merged.Pressed(132));
}

} // namespace
