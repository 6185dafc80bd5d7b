// One run of a character through the keyboard stand-in: key events pushed
// into SDL become the keyboard device's triggers, which the input
// controllable reads like a pad's.
#include "input_fixtures.h"

#include "audioinput/input_test_support.h"
#include "vix/lev2/input/input_keyboard.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using inputtest::InputScene;
using inputtest::Vec3;

class InputKeyboard : public inputtest::KeyEventTest {};

TEST_F(InputKeyboard, KeysDriveTheCharacter) {
  std::unique_ptr<vix::lev2::CInputDeviceKeyboard> keyboard(vix::lev2::CInputDeviceKeyboard::Create());
  ASSERT_NE(keyboard, nullptr);
  keyboard->SetIndex(0);
  InputScene scene;
  scene.Input()->mpInputDevice = keyboard.get();
  scene.Input()->mbEnabled = true;

  // W is up, D right; Space jumps.
  inputtest::PushKeys({SDL_SCANCODE_W, SDL_SCANCODE_D, SDL_SCANCODE_SPACE}, true);
  keyboard->Input_Poll(0);
  scene.Update();
  EXPECT_EQ(scene.ActiveTriggers(), "Jump");
  navtest::ExpectNear(scene.Movable()->GetMotive(), Vec3(247.487f, 0, -247.487f), 1e-2f);

  // Space let go, Control pressed: an attack with a direction held.
  inputtest::PushKey(SDL_SCANCODE_SPACE, false);
  inputtest::PushKey(SDL_SCANCODE_LCTRL, true);
  keyboard->Input_Poll(0);
  scene.Update();
  EXPECT_EQ(scene.ActiveTriggers(), "Jump Attack DirAttack");

  // Every key let go: no input, no gravity: the character stops.
  inputtest::PushKeys({SDL_SCANCODE_W, SDL_SCANCODE_D, SDL_SCANCODE_LCTRL}, false);
  keyboard->Input_Poll(0);
  scene.Update();
  EXPECT_EQ(scene.ActiveTriggers(), "Jump Attack Attack_Released DirAttack");
  navtest::ExpectNear(scene.Movable()->GetMotive(), Vec3(0, 0, 0), 0.0f);
}

} // namespace
