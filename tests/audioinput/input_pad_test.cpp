// Game controllers read through the pad layouts, driven by virtual joysticks.
#include "vix/lev2/input/input_dx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "input_test_support.h"
#include "vix/kernel/system.h"
#include "vix/lev2/input/input_keyboard.h"

using inputtest::FindPad;
using inputtest::PushKey;
using inputtest::VirtualPad;
using vix::CSystem;
using vix::lev2::CInputDeviceDX;
using vix::lev2::CInputDeviceKeyboard;
using vix::lev2::CInputManager;
using vix::lev2::InputState;
using vix::lev2::KMAX_TRIGGERS;

namespace {

class PadTest : public inputtest::KeyEventTest {
protected:
  void SetUp() override {
    KeyEventTest::SetUp();
    CSystem::SetGlobalStringVariable("joyconfig", "");
  }
  void TearDown() override {
    manager.reset();
    vix::lev2::GetTriggerRemapTable().clear();
    KeyEventTest::TearDown();
  }

  // A manager whose device 0 is a keyboard (or a dummy keyboard outside the
  // list), with the controllers attached now.
  CInputDeviceDX* StartWith(const VirtualPad& pad, bool keyboard = false) {
    ::testing::internal::CaptureStdout();
    manager = std::make_unique<CInputManager>(keyboard ? CInputDeviceKeyboard::Create() : nullptr);
    ::testing::internal::GetCapturedStdout();
    manager->StartGameControllers();
    CInputDeviceDX* dx = FindPad(*manager, pad.Name());
    EXPECT_NE(dx, nullptr);
    return dx;
  }

  // Every trigger of the state against the expected values (0 where none).
  static void ExpectTriggers(const InputState& state, const std::map<int, int>& expected) {
    for (int t = 0; t < KMAX_TRIGGERS; ++t) {
      auto it = expected.find(t);
      EXPECT_EQ(state.Value(t), it == expected.end() ? 0 : it->second) << "trigger " << t;
    }
  }

  std::unique_ptr<CInputManager> manager;
};

struct LayoutCase {
  const char* config;
  int axes[4]; // SDL values of lX, lY, lZ, lRz
  std::vector<int> buttons;
  std::map<int, int> triggers;
};

const std::vector<int> kAllButtons = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

TEST_F(PadTest, LayoutsTurnAxesAndButtonsIntoTriggers) {
  const LayoutCase cases[] = {
      // "interact": X centred, Y and Z inverted, Rz centred; buttons 2, 5 and
      // 12 upward unread. The inverted axes read -1 at rest.
      {"interact", {0, 0, 0, 0}, {}, {{137, -1}, {138, -1}}},
      {"interact", {32767, -32768, 32767, -32768}, {}, {{136, 127}, {137, 127}, {138, -128}, {139, -128}}},
      {"interact", {-32768, 32767, -32768, 32767}, {}, {{136, -128}, {137, -128}, {138, 127}, {139, 127}}},
      {"interact",
       {0, 0, 0, 0},
       kAllButtons,
       {{137, -1}, {138, -1}, {134, 127}, {132, 127}, {133, 127}, {135, 127}, {140, 127}, {142, 127},
        {141, 127}, {143, 127}, {145, 127}, {144, 127}}},
      {"interact", {0, 0, 0, 0}, {2, 5, 12, 13, 14, 15}, {{137, -1}, {138, -1}}},
      {"interact", {0, 0, 0, 0}, {3}, {{137, -1}, {138, -1}, {133, 127}}},
      // "ps2usb": X and Z centred, Y and Rz inverted; sixteen buttons.
      {"ps2usb", {0, 0, 0, 0}, {}, {{137, -1}, {139, -1}}},
      {"ps2usb", {0, 0, 0, 0}, {12}, {{137, -1}, {139, -1}, {128, 127}}},
      {"ps2usb", {32767, -32768, 32767, -32768}, {}, {{136, 127}, {137, 127}, {138, 127}, {139, 127}}},
      {"ps2usb", {-32768, 32767, -32768, 32767}, {}, {{136, -128}, {137, -128}, {138, -128}, {139, -128}}},
      {"ps2usb",
       {0, 0, 0, 0},
       kAllButtons,
       {{137, -1}, {139, -1}, {132, 127}, {135, 127}, {133, 127}, {134, 127}, {141, 127}, {143, 127},
        {140, 127}, {142, 127}, {145, 127}, {146, 127}, {147, 127}, {144, 127}, {128, 127}, {131, 127},
        {129, 127}, {130, 127}}},
      // Any other value: X and Y centred with a dead zone, Y past 0.9 of its
      // travel drives down (129) or up (128); four buttons.
      {"", {0, 0, 0, 0}, {}, {}},
      {"NoVariable", {16383, -16128, 0, 0}, {}, {}},
      {"Interact", {-16128, 16383, 32767, -32768}, {}, {}},
      {"", {-16129, 0, 0, 0}, {}, {{136, -64}}},
      {"", {16384, 0, 0, 0}, {}, {{136, 64}}},
      {"", {0, -16385, 0, 0}, {}, {{137, -65}}},
      {"", {16383, 16384, 0, 0}, {}, {{136, 63}, {137, 64}}},
      {"", {32767, 0, 0, 0}, {}, {{136, 127}}},
      {"", {0, 32767, 0, 0}, {}, {{137, 127}, {129, 127}}},
      {"", {0, -32768, 0, 0}, {}, {{137, -128}, {128, 127}}},
      {"", {0, 115 * 256, 0, 0}, {}, {{137, 115}, {129, 127}}},
      {"", {0, 114 * 256, 0, 0}, {}, {{137, 114}}},
      {"", {0, -115 * 256, 0, 0}, {}, {{137, -115}, {128, 127}}},
      {"", {0, -114 * 256, 0, 0}, {}, {{137, -114}}},
      {"", {0, 0, 0, 0}, kAllButtons, {{172, 127}, {173, 127}, {178, 127}, {179, 127}}},
      {"", {0, 0, 0, 0}, {2}, {{178, 127}}},
      {"", {0, 0, 0, 0}, {3, 4, 5, 7, 8, 12}, {}},
  };
  int n = 0;
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::string("case ") + std::to_string(n) + " joyconfig \"" + c.config + "\"");
    VirtualPad pad("layout pad " + std::to_string(n++), 4, 16);
    CSystem::SetGlobalStringVariable("joyconfig", c.config);
    CInputDeviceDX* dx = StartWith(pad);
    ASSERT_NE(dx, nullptr);
    for (int i = 0; i < 4; ++i)
      pad.SetAxis(i, c.axes[i]);
    for (int b : c.buttons)
      pad.SetButton(b, true);
    manager->Poll(); // acquires the controller
    manager->Poll();
    ExpectTriggers(dx->RefInputState(), c.triggers);
    for (auto [t, v] : c.triggers)
      EXPECT_EQ(dx->RefInputState().Down(t), v > 16) << t;
  }
}

TEST_F(PadTest, TheDefaultLayoutReadsTheVerticalAxisThroughTheRemapTable) {
  VirtualPad pad("remap pad", 4, 4);
  CInputDeviceDX* dx = StartWith(pad);
  vix::lev2::GetTriggerRemapTable()[137] = 136;
  pad.SetAxis(0, 32767);
  manager->Poll();
  manager->Poll();
  ExpectTriggers(dx->RefInputState(), {{136, 127}, {129, 127}});
}

TEST_F(PadTest, TheFirstPollAcquiresAndReadsNothing) {
  VirtualPad pad("first poll pad", 4, 4);
  CInputDeviceDX* dx = StartWith(pad);
  pad.SetButton(0, true);
  manager->Poll();
  ExpectTriggers(dx->RefInputState(), {});
  EXPECT_FALSE(dx->RefInputState().Pressed(172));
  manager->Poll();
  ExpectTriggers(dx->RefInputState(), {{172, 127}});
  EXPECT_TRUE(dx->RefInputState().Pressed(172));
}

TEST_F(PadTest, TheLayoutIsChosenAtTheFirstPollAndKept) {
  VirtualPad pad("kept layout pad", 4, 16);
  CInputDeviceDX* dx = StartWith(pad);
  CSystem::SetGlobalStringVariable("joyconfig", "ps2usb"); // after the set, before the first poll
  pad.SetButton(12, true);
  manager->Poll();
  CSystem::SetGlobalStringVariable("joyconfig", "interact");
  manager->Poll();
  EXPECT_EQ(dx->RefInputState().Value(128), 127);
  EXPECT_EQ(dx->RefInputState().Value(139), -1);
}

TEST_F(PadTest, APollClearsTriggersUpTo188Only) {
  VirtualPad pad("clear range pad", 4, 4);
  CInputDeviceDX* dx = StartWith(pad);
  manager->Poll();
  InputState& state = dx->RefInputState();
  for (int t : {0, 100, 188, 189, 200, 255})
    state.SetTrigger(t, 127);
  manager->Poll();
  for (int t : {0, 100, 188})
    EXPECT_EQ(state.Value(t), 0) << t;
  for (int t : {189, 200, 255})
    EXPECT_EQ(state.Value(t), 127) << t;
}

TEST_F(PadTest, ControllersFollowTheKeyboardInEnumerationOrder) {
  VirtualPad a("order pad a", 2, 2);
  VirtualPad b("order pad b", 2, 2);
  StartWith(a, true);
  CInputDeviceDX* first = FindPad(*manager, a.Name());
  CInputDeviceDX* second = FindPad(*manager, b.Name());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(dynamic_cast<CInputDeviceKeyboard*>(manager->GetInputDevice(0)), nullptr);
  EXPECT_GE(first->GetIndex(), 1);
  EXPECT_EQ(second->GetIndex(), first->GetIndex() + 1);
  EXPECT_EQ(manager->GetInputDevice(first->GetIndex()), first);
  // A controller attached later is not picked up.
  VirtualPad late("order pad late", 2, 2);
  manager->StartGameControllers();
  EXPECT_EQ(FindPad(*manager, late.Name()), nullptr);
}

TEST_F(PadTest, APadAndAKeyOnOneTriggerKeepDeviceZeroDownWhileEitherIsHeld) {
  VirtualPad pad("shared trigger pad", 4, 4);
  StartWith(pad, true);
  const InputState& merged = manager->GetInputDevice(0)->RefInputState();
  manager->Poll(); // acquires the controller
  struct Step {
    bool key, button, down;
  };
  const Step steps[] = {
      {true, false, true}, {true, true, true}, {false, true, true}, {false, false, false},
      {false, true, true}, {true, true, true}, {true, false, true}, {false, false, false},
  };
  for (const Step& s : steps) {
    PushKey(SDL_SCANCODE_SPACE, s.key);
    pad.SetButton(0, s.button);
    manager->Poll();
    EXPECT_EQ(merged.Down(172), s.down) << s.key << s.button;
    EXPECT_EQ(merged.Value(172), s.down ? 127 : 0) << s.key << s.button;
  }
}

TEST_F(PadTest, ALostPadReadsZeroAndRepeatsNoEdge) {
  VirtualPad pad("lost pad", 4, 4);
  CInputDeviceDX* dx = StartWith(pad, true);
  const InputState& merged = manager->GetInputDevice(0)->RefInputState();
  pad.SetButton(0, true);
  pad.SetAxis(0, 32767);
  manager->Poll();
  manager->Poll();
  ASSERT_TRUE(merged.Pressed(172));
  ASSERT_TRUE(merged.Down(136));
  pad.Detach();
  for (int frame = 0; frame < 3; ++frame) {
    manager->Poll();
    ExpectTriggers(dx->RefInputState(), {});
    for (int t = 0; t < KMAX_TRIGGERS; ++t) {
      EXPECT_FALSE(dx->RefInputState().Pressed(t)) << frame << " " << t;
      EXPECT_FALSE(dx->RefInputState().Released(t)) << frame << " " << t;
      EXPECT_FALSE(merged.Pressed(t)) << frame << " " << t;
      EXPECT_FALSE(merged.Released(t)) << frame << " " << t;
      EXPECT_FALSE(merged.Down(t)) << frame << " " << t;
    }
  }
  // The keyboard still works.
  PushKey(SDL_SCANCODE_SPACE, true);
  manager->Poll();
  EXPECT_TRUE(merged.Pressed(172));
}

// The poll that finds a pad gone after reading it marks its state lost, and
// the keyboard's through the merge; the next polls of the lost pad do not,
// nor does a pad that goes before it was ever read, nor its return.
TEST_F(PadTest, AnUnpluggedPadIsMarkedLostOnce) {
  VirtualPad pad("unplugged pad", 4, 4);
  CInputDeviceDX* dx = StartWith(pad, true);
  const InputState& merged = manager->GetInputDevice(0)->RefInputState();
  manager->Poll(); // acquires
  manager->Poll(); // reads
  EXPECT_FALSE(merged.IsLost());
  pad.Detach();
  manager->Poll();
  EXPECT_TRUE(dx->RefInputState().IsLost());
  EXPECT_TRUE(merged.IsLost());
  for (int frame = 0; frame < 3; ++frame) {
    manager->Poll();
    EXPECT_FALSE(merged.IsLost()) << frame;
  }
  pad.Reattach();
  for (int frame = 0; frame < 3; ++frame) {
    manager->Poll();
    EXPECT_FALSE(merged.IsLost()) << frame;
  }
  pad.Detach();
  manager->Poll();
  EXPECT_TRUE(merged.IsLost()) << "a second loss is marked again";

  VirtualPad unread("unread pad", 4, 4);
  CInputDeviceDX* never = StartWith(unread, true);
  unread.Detach();
  manager->Poll();
  manager->Poll();
  EXPECT_FALSE(never->RefInputState().IsLost());
}

TEST_F(PadTest, APadUnpluggedAndPluggedInAgainWorksAgain) {
  VirtualPad pad("replugged pad", 4, 4);
  CInputDeviceDX* dx = StartWith(pad, true);
  const InputState& merged = manager->GetInputDevice(0)->RefInputState();
  manager->Poll(); // the first poll acquires
  pad.Detach();
  manager->Poll();
  pad.Reattach();
  manager->Poll(); // the lost device takes up the returning pad
  pad.SetButton(0, true);
  manager->Poll();
  EXPECT_TRUE(dx->RefInputState().Down(172));
  EXPECT_TRUE(merged.Pressed(172));
  pad.SetButton(0, false);
  manager->Poll();
  EXPECT_TRUE(merged.Released(172));
}

// A manager made before the first pad is opened and destroyed at exit, as
// the game's own is, releases its pads after every later static is gone.
TEST(PadExitTest, AManagerDestroyedAtExitReleasesItsPads) {
  EXPECT_EXIT(
      {
        static std::unique_ptr<CInputManager> sManager;
        static VirtualPad* sPad = new VirtualPad("pad at exit", 4, 4); // plugged in to the end
        (void)sPad;
        sManager = std::make_unique<CInputManager>(nullptr);
        sManager->StartGameControllers();
        std::fflush(stdout);
        std::exit(sManager->GetNumDevices() == 1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PadTest, ThePadsAreReleasedWithTheirManager) {
  VirtualPad pad("released pad", 2, 2);
  StartWith(pad);
  ::testing::internal::CaptureStdout();
  manager.reset();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CInputDeviceDX Destruction\n");
}

TEST_F(PadTest, WithoutControllersOnlyTheKeyboardIsPolled) {
  ::testing::internal::CaptureStdout();
  {
    CInputManager alone(CInputDeviceKeyboard::Create());
    if (SDL_NumJoysticks() == 0) {
      alone.StartGameControllers();
      EXPECT_EQ(alone.GetNumDevices(), 1u);
    }
    alone.Poll();
  }
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(out.empty() || out == "CInputDeviceDX Destruction\n") << out;
}

} // namespace
