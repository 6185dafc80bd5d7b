/*
 * Pushes key events through SDL and checks what the keyboard input device and the system's key
 * query make of them. For the device, events are pushed first, one Input_Poll takes them in, and
 * the resulting InputState shows each trigger as 127 or 0. Presses and releases come from the
 * difference between one poll and the next, so the number of polls matters. Key state lives in the
 * platform layer and outlasts a poll, so a key stays down until it is released or the window loses
 * focus. The second group asks IsKeyDepressed directly, without a poll, with and without a widget.
 */
#include "vix/lev2/input/input_keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "input_test_support.h"
#include "vix/kernel/system.h"
#include "vix/lev2/ui/ui.h"

using inputtest::PushKey;
using inputtest::PushKeys;
using vix::lev2::CInputDeviceKeyboard;
using vix::lev2::InputState;
using vix::lev2::KMAX_TRIGGERS;

namespace {

// Owns a fresh keyboard device for each test, created after the base class has done its own
// set-up.
class KeyboardTest : public inputtest::KeyEventTest {
protected:
  void SetUp() override {
    KeyEventTest::SetUp();
    keyboard.reset(CInputDeviceKeyboard::Create());
    ASSERT_NE(keyboard, nullptr);
  }
  const InputState& State() const { return keyboard->RefInputState(); }

  // The triggers at 127 after one poll; every other trigger must read 0.
  std::set<int> HeldTriggers() const {
    std::set<int> held;
    // Walks the whole trigger range, so a trigger driven by mistake turns up in the set, and a
    // value other than 0 or 127 fails on the spot.
    for (int t = 0; t < KMAX_TRIGGERS; ++t) {
      if (State().Value(t) == 127)
        held.insert(t);
      else
        EXPECT_EQ(State().Value(t), 0) << "trigger " << t;
    }
    return held;
  }

  std::unique_ptr<CInputDeviceKeyboard> keyboard;
};

// The keys are held together for one poll, and triggers is the complete set expected, not just
// some of it.
struct KeyCase {
  std::vector<SDL_Scancode> keys;
  std::set<int> triggers;
};

TEST_F(KeyboardTest, KeysHeldDriveTheirTriggers) {
  // Letters and digits drive the trigger of their character code, as in Q and 81, and some drive a
  // second one as well: W gives 87 and also 128, which the up arrow shares. The keypad digits give
  // the character code alone, so keypad 1 drives 49 but not 180.
  const KeyCase cases[] = {
      {{}, {}},
      {{SDL_SCANCODE_Q}, {81}},
      {{SDL_SCANCODE_Z}, {90}},
      {{SDL_SCANCODE_B}, {66}},
      {{SDL_SCANCODE_W}, {87, 128}},
      {{SDL_SCANCODE_S}, {83, 129}},
      {{SDL_SCANCODE_A}, {65, 130}},
      {{SDL_SCANCODE_D}, {68, 131}},
      {{SDL_SCANCODE_C}, {67, 182}},
      {{SDL_SCANCODE_0}, {48}},
      {{SDL_SCANCODE_1}, {49, 180}},
      {{SDL_SCANCODE_2}, {50, 181}},
      {{SDL_SCANCODE_9}, {57}},
      {{SDL_SCANCODE_KP_0}, {48}},
      {{SDL_SCANCODE_KP_1}, {49}},
      {{SDL_SCANCODE_KP_2}, {50}},
      {{SDL_SCANCODE_KP_9}, {57}},
      {{SDL_SCANCODE_F1}, {112}},
      {{SDL_SCANCODE_F7}, {118}},
      {{SDL_SCANCODE_F12}, {123}},
      {{SDL_SCANCODE_UP}, {192, 128}},
      {{SDL_SCANCODE_DOWN}, {195, 129}},
      {{SDL_SCANCODE_LEFT}, {193, 130}},
      {{SDL_SCANCODE_RIGHT}, {194, 131}},
      {{SDL_SCANCODE_SPACE}, {172}},
      {{SDL_SCANCODE_RETURN}, {172}},
      {{SDL_SCANCODE_KP_ENTER}, {172}},
      {{SDL_SCANCODE_LCTRL}, {173}},
      {{SDL_SCANCODE_RCTRL}, {173}},
      {{SDL_SCANCODE_KP_PLUS}, {178}},
      {{SDL_SCANCODE_EQUALS}, {178}},
      {{SDL_SCANCODE_KP_MINUS}, {179}},
      {{SDL_SCANCODE_MINUS}, {179}},
      {{SDL_SCANCODE_PAGEDOWN}, {196}},
      {{SDL_SCANCODE_PAGEUP}, {197}},
      {{SDL_SCANCODE_HOME}, {198}},
      {{SDL_SCANCODE_END}, {199}},
      {{SDL_SCANCODE_ESCAPE}, {200}},
      {{SDL_SCANCODE_LSHIFT}, {202}},
      {{SDL_SCANCODE_RSHIFT}, {203}},
      {{SDL_SCANCODE_LALT}, {206}},
      {{SDL_SCANCODE_RALT}, {207}},
      {{SDL_SCANCODE_CAPSLOCK}, {124}},
      // Keys outside the table drive nothing.
      {{SDL_SCANCODE_TAB, SDL_SCANCODE_F13, SDL_SCANCODE_INSERT, SDL_SCANCODE_LGUI}, {}},
      // Several keys on one trigger write the same value.
      {{SDL_SCANCODE_W, SDL_SCANCODE_UP}, {87, 192, 128}},
      {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}, {173}},
      // Left Alt cancels the four directions, from keys and arrows alike.
      {{SDL_SCANCODE_LALT, SDL_SCANCODE_D}, {206, 68}},
      {{SDL_SCANCODE_LALT, SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}, {206, 192, 193}},
      {{SDL_SCANCODE_LALT, SDL_SCANCODE_W, SDL_SCANCODE_S, SDL_SCANCODE_A, SDL_SCANCODE_D},
       {206, 87, 83, 65, 68}},
      // Right Alt does not.
      {{SDL_SCANCODE_RALT, SDL_SCANCODE_D}, {207, 68, 131}},
  };
  for (const KeyCase& c : cases) {
    std::string name;
    for (SDL_Scancode key : c.keys)
      name += std::string(SDL_GetScancodeName(key)) + " ";
    SCOPED_TRACE(name);
    // The cases share one keyboard device and one key state, so keys of the case before would
    // otherwise still be held.
    plat::ReleaseAllKeys();
    for (SDL_Scancode key : c.keys)
      PushKey(key, true);
    keyboard->Input_Poll(0);
    EXPECT_EQ(HeldTriggers(), c.triggers);
    for (int t : c.triggers)
      EXPECT_TRUE(State().Down(t)) << t;
  }
}

TEST_F(KeyboardTest, EveryMappedKeyReachesTheTable) {
  // Each table entry's key has a scancode that produces it.
  std::set<int> produced;
  // Turns the mapping round by running every scancode through it. A table entry whose key is not
  // among the results could never be triggered by a real keyboard.
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
    produced.insert(plat::VirtualKeyFromScancode(sc));
  for (const auto& [key, trigger] : keyboard->GetKeyTable())
    EXPECT_TRUE(produced.count(key)) << "key " << key << " trigger " << trigger;
}

TEST_F(KeyboardTest, HeldKeyGivesOnePressAndOneRelease) {
  // One entry for each poll. Events are pushed before polls 0 and 3 only; in between the key stays
  // held without new events, so the press must not repeat.
  const bool held[] = {true, true, true, false, false};
  const bool pressed[] = {true, false, false, false, false};
  const bool released[] = {false, false, false, true, false};
  const vix::lev2::TriggerRemapTable none;
  for (int cycle = 0; cycle < 5; ++cycle) {
    if (cycle == 0)
      PushKey(SDL_SCANCODE_SPACE, true);
    if (cycle == 3)
      PushKey(SDL_SCANCODE_SPACE, false);
    keyboard->Input_Poll(0);
    EXPECT_EQ(State().GetPressed(172, none), pressed[cycle]) << cycle;
    EXPECT_EQ(State().GetReleased(172, none), released[cycle]) << cycle;
    EXPECT_EQ(State().GetLatch(172, none), held[cycle]) << cycle;
  }
}

TEST_F(KeyboardTest, OneControlKeyLetGoWhileTheOtherIsHeldKeepsTheTrigger) {
  // Both keys drive trigger 173, which has to stay down while either is held. If the key let go
  // could write 0 over the one still held, the check after the second poll would fail.
  PushKeys({SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}, true);
  keyboard->Input_Poll(0);
  PushKey(SDL_SCANCODE_LCTRL, false);
  keyboard->Input_Poll(0);
  EXPECT_TRUE(State().Down(173));
  EXPECT_FALSE(State().Released(173));
  PushKey(SDL_SCANCODE_RCTRL, false);
  keyboard->Input_Poll(0);
  EXPECT_FALSE(State().Down(173));
  EXPECT_TRUE(State().Released(173));
}

TEST_F(KeyboardTest, LeftAltLetGoBringsTheDirectionBackAsAPress) {
  PushKeys({SDL_SCANCODE_LALT, SDL_SCANCODE_D}, true);
  // D is held here but Alt holds its direction, 131, at 0.
  keyboard->Input_Poll(0);
  EXPECT_FALSE(State().Down(131));
  PushKey(SDL_SCANCODE_LALT, false);
  keyboard->Input_Poll(0);
  EXPECT_TRUE(State().Down(131));
  // Trigger 131 goes from 0 to 127 between the two polls and so counts as pressed, though D was
  // not pushed again. Trigger 68 was down in both polls and gives no new press.
  EXPECT_TRUE(State().Pressed(131));
  EXPECT_FALSE(State().Pressed(68));
}

TEST_F(KeyboardTest, FocusLossLetsEveryKeyGo) {
  PushKeys({SDL_SCANCODE_W, SDL_SCANCODE_ESCAPE}, true);
  keyboard->Input_Poll(0);
  ASSERT_TRUE(State().Down(200));
  // No key-up events are pushed: the focus event alone, taken in by the next poll, has to let the
  // keys go. Otherwise a key released while another window has the focus would stay down.
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
  keyboard->Input_Poll(0);
  EXPECT_TRUE(HeldTriggers().empty());
  // The loss shows as ordinary releases, for Escape's trigger and for the direction that W drives.
  EXPECT_TRUE(State().Released(200));
  EXPECT_TRUE(State().Released(128));
}

TEST_F(KeyboardTest, KeyboardIsDeviceZeroOfTheManager) {
  // The manager gets a keyboard of its own, apart from the fixture's, and its Poll must reach that
  // device for the press to appear.
  vix::lev2::CInputManager manager(CInputDeviceKeyboard::Create());
  ASSERT_NE(dynamic_cast<CInputDeviceKeyboard*>(manager.GetInputDevice(0)), nullptr);
  PushKey(SDL_SCANCODE_RETURN, true);
  manager.Poll();
  EXPECT_TRUE(manager.GetInputDevice(0)->RefInputState().Pressed(172));
}

} // namespace

namespace {

// vix::CSystem::IsKeyDepressed: the key state, for a widget only while it holds
// the keyboard focus.
class KeyDepressedTest : public inputtest::KeyEventTest {};

TEST_F(KeyDepressedTest, WithoutAWidgetAnswersTheKeyState) {
  EXPECT_FALSE(vix::CSystem::IsKeyDepressed(plat::VK_SHIFT, nullptr));
  PushKey(SDL_SCANCODE_RSHIFT, true);
  // The general Shift key answers for either side, while the left and right keys answer for their
  // own side only. No poll is needed between the event and the question.
  EXPECT_TRUE(vix::CSystem::IsKeyDepressed(plat::VK_SHIFT, nullptr));
  EXPECT_TRUE(vix::CSystem::IsKeyDepressed(plat::VK_RSHIFT, nullptr));
  EXPECT_FALSE(vix::CSystem::IsKeyDepressed(plat::VK_LSHIFT, nullptr));
  PushKey(SDL_SCANCODE_RSHIFT, false);
  EXPECT_FALSE(vix::CSystem::IsKeyDepressed(plat::VK_SHIFT, nullptr));
}

TEST_F(KeyDepressedTest, AWidgetMustHoldTheKeyboardFocus) {
  vix::lev2::CUIWidget widget("keys", 0, 0, 64, 32);
  PushKey(SDL_SCANCODE_LCTRL, true);
  // A new widget starts without the focus, so the Control key held since before its creation is
  // not reported to it.
  EXPECT_FALSE(widget.HasKeyboardFocus());
  EXPECT_FALSE(vix::CSystem::IsKeyDepressed(plat::VK_CONTROL, &widget));
  widget.GotKeyboardFocus();
  EXPECT_TRUE(vix::CSystem::IsKeyDepressed(plat::VK_CONTROL, &widget));
  EXPECT_FALSE(vix::CSystem::IsKeyDepressed('X', &widget));
  PushKey(SDL_SCANCODE_LCTRL, false);
  EXPECT_FALSE(vix::CSystem::IsKeyDepressed(plat::VK_CONTROL, &widget));
  PushKey(SDL_SCANCODE_X, true);
  EXPECT_TRUE(vix::CSystem::IsKeyDepressed('X', &widget));
  // X is still held here: losing the focus changes the answer for the widget, while the query
  // without a widget still sees the key.
  widget.LostKeyboardFocus();
  EXPECT_FALSE(vix::CSystem::IsKeyDepressed('X', &widget));
  EXPECT_TRUE(vix::CSystem::IsKeyDepressed('X', nullptr));
}

} // namespace
