/*
 * Checks the key state kept from SDL events: the tests push key and window events into SDL's queue
 * and then ask GetAsyncKeyState what is held. No test polls the queue in between, so a pushed
 * event has to count by the time the next query answers. The held keys outlive a test, which is
 * why the fixture releases them before and after each one.
 */
#include "platform/win32/keystate.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// The key code and the repeat flag stay zero, so these tests exercise the lookup by scancode.
void PushKey(SDL_Scancode scancode, bool down) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  SDL_PushEvent(&event);
}

class KeyStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Runs before each test, so starting has to succeed again in a process where it was done
    // before.
    ASSERT_TRUE(plat::StartKeyState());
    plat::ReleaseAllKeys();
  }
  void TearDown() override {
    plat::ReleaseAllKeys();
    // No test takes its events off the queue; dropping them here keeps them from the next test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // The held flag is bit 15, the sign of a 16-bit result, so a held key reads as negative.
  static bool Held(int vk) { return plat::GetAsyncKeyState(vk) < 0; }
};

TEST_F(KeyStateTest, KeyEventsHoldAndReleaseTheirKey) {
  EXPECT_EQ(plat::GetAsyncKeyState('G'), 0);
  PushKey(SDL_SCANCODE_G, true);
  EXPECT_EQ(plat::GetAsyncKeyState('G') & 0x8000, 0x8000);
  EXPECT_FALSE(Held('H'));
  PushKey(SDL_SCANCODE_G, false);
  EXPECT_FALSE(Held('G'));
}

TEST_F(KeyStateTest, RepeatedKeyDownsStayHeldUntilOneKeyUp) {
  PushKey(SDL_SCANCODE_SPACE, true);
  PushKey(SDL_SCANCODE_SPACE, true);
  EXPECT_TRUE(Held(plat::VK_SPACE));
  // Two downs, one up: a count of presses would still stand at one here and keep the key held.
  PushKey(SDL_SCANCODE_SPACE, false);
  EXPECT_FALSE(Held(plat::VK_SPACE));
}

TEST_F(KeyStateTest, PairCodesAnswerForEitherSide) {
  struct Case {
    SDL_Scancode left, right;
    int either, leftVk, rightVk;
  };
  const Case cases[] = {
      {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, plat::VK_SHIFT, plat::VK_LSHIFT, plat::VK_RSHIFT},
      {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, plat::VK_CONTROL, plat::VK_LCONTROL, plat::VK_RCONTROL},
      {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, plat::VK_MENU, plat::VK_LMENU, plat::VK_RMENU},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.either);
    EXPECT_FALSE(Held(c.either));
    PushKey(c.left, true);
    EXPECT_TRUE(Held(c.either));
    EXPECT_TRUE(Held(c.leftVk));
    EXPECT_FALSE(Held(c.rightVk));
    PushKey(c.right, true);
    // The right key is still down, so the pair code must stay held on it alone.
    PushKey(c.left, false);
    EXPECT_TRUE(Held(c.either));
    EXPECT_TRUE(Held(c.rightVk));
    PushKey(c.right, false);
    EXPECT_FALSE(Held(c.either));
  }
}

TEST_F(KeyStateTest, CodesOutsideTheTableAreNeverHeld) {
  EXPECT_EQ(plat::GetAsyncKeyState(-1), 0);
  EXPECT_EQ(plat::GetAsyncKeyState(256), 0);
  EXPECT_EQ(plat::GetAsyncKeyState(100000), 0);
  PushKey(SDL_SCANCODE_TAB, true); // not reported by this layer
  // Starts at 0 because Tab maps to 0: a key without a code must not mark entry 0 as held.
  for (int vk = 0; vk < 256; ++vk)
    EXPECT_FALSE(Held(vk)) << vk;
}

TEST_F(KeyStateTest, ScancodesMapToVirtualKeys) {
  struct Case {
    SDL_Scancode scancode;
    int vk;
  };
  // A 0 means no virtual key. SDL numbers the digit 0 after 9, on the main row and the keypad
  // alike, so 0 is listed beside the ends of the run: keypad 1 to 9 give 97 to 105, keypad 0 gives
  // 96.
  const Case cases[] = {
      {SDL_SCANCODE_A, 'A'},          {SDL_SCANCODE_Z, 'Z'},          {SDL_SCANCODE_1, '1'},
      {SDL_SCANCODE_9, '9'},          {SDL_SCANCODE_0, '0'},          {SDL_SCANCODE_KP_0, 96},
      {SDL_SCANCODE_KP_1, 97},        {SDL_SCANCODE_KP_9, 105},       {SDL_SCANCODE_F1, 112},
      {SDL_SCANCODE_F12, 123},        {SDL_SCANCODE_F13, 0},          {SDL_SCANCODE_UP, 38},
      {SDL_SCANCODE_DOWN, 40},        {SDL_SCANCODE_LEFT, 37},        {SDL_SCANCODE_RIGHT, 39},
      {SDL_SCANCODE_SPACE, 32},       {SDL_SCANCODE_RETURN, 13},      {SDL_SCANCODE_KP_ENTER, 13},
      {SDL_SCANCODE_LCTRL, 162},      {SDL_SCANCODE_RCTRL, 163},      {SDL_SCANCODE_LSHIFT, 160},
      {SDL_SCANCODE_RSHIFT, 161},     {SDL_SCANCODE_LALT, 164},       {SDL_SCANCODE_RALT, 165},
      {SDL_SCANCODE_KP_PLUS, 107},    {SDL_SCANCODE_KP_MINUS, 109},   {SDL_SCANCODE_EQUALS, 187},
      {SDL_SCANCODE_MINUS, 189},      {SDL_SCANCODE_PAGEUP, 33},      {SDL_SCANCODE_PAGEDOWN, 34},
      {SDL_SCANCODE_HOME, 36},        {SDL_SCANCODE_END, 35},         {SDL_SCANCODE_ESCAPE, 27},
      {SDL_SCANCODE_CAPSLOCK, 20},    {SDL_SCANCODE_TAB, 0},          {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::VirtualKeyFromScancode(c.scancode), c.vk) << SDL_GetScancodeName(c.scancode);
}

TEST_F(KeyStateTest, FocusLossReleasesEveryKey) {
  PushKey(SDL_SCANCODE_LSHIFT, true);
  PushKey(SDL_SCANCODE_K, true);
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&event);
  // Gaining the focus must leave held keys alone; only its loss clears them.
  EXPECT_TRUE(Held('K'));
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
  EXPECT_FALSE(Held('K'));
  EXPECT_FALSE(Held(plat::VK_SHIFT));
}

} // namespace
