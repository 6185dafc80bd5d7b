/*
 * Turns the keyboard into trigger values. The constructor fills a table in which one key can drive
 * several triggers and several keys can share one. Each poll zeroes the triggers, sets those whose
 * keys are down to 127 and then works out the edges. IsKeyDepressed asks for the key state
 * directly and does not use the table.
 */
#include "vix/lev2/input/input_keyboard.h"

#include "platform/win32/keystate.h"
#include "vix/kernel/system.h"
#include "vix/lev2/ui/ui.h"

namespace vix::lev2 {

namespace {

// The four direction triggers (up, down, left, right), which the game pads
// drive as well.
constexpr int kTriggerUp = 128;
constexpr int kTriggerDown = 129;
constexpr int kTriggerLeft = 130;
constexpr int kTriggerRight = 131;

} // namespace

CInputDeviceKeyboard* CInputDeviceKeyboard::Create() {
  // On null the manager falls back to a dummy device.
  if (!plat::StartKeyState())
    return nullptr;
  return new CInputDeviceKeyboard;
}

CInputDeviceKeyboard::CInputDeviceKeyboard() {
  using namespace plat;
  // Repeated keys add entries and replace none: 'A' drives both its own trigger 65 and the left
  // trigger 130.
  auto add = [this](int key, int trigger) { mKeyTable.emplace(key, trigger); };
  for (int key = 'A'; key <= 'Z'; ++key)
    add(key, key);
  for (int key = '0'; key <= '9'; ++key)
    add(key, key);
  // The number pad shares the digit triggers: pad key 5 sets '0' + 5 = 53, as the key '5' does.
  for (int i = 0; i <= 9; ++i)
    add(VK_NUMPAD0 + i, '0' + i);
  for (int i = 0; i < 12; ++i)
    add(VK_F1 + i, VK_F1 + i);
  add(VK_UP, 192);
  add(VK_UP, kTriggerUp);
  add(VK_DOWN, 195);
  add(VK_DOWN, kTriggerDown);
  add(VK_LEFT, 193);
  add(VK_LEFT, kTriggerLeft);
  add(VK_RIGHT, 194);
  add(VK_RIGHT, kTriggerRight);
  add('W', kTriggerUp);
  add('S', kTriggerDown);
  add('A', kTriggerLeft);
  add('D', kTriggerRight);
  add(VK_SPACE, 172);
  add(VK_RETURN, 172);
  add(VK_LCONTROL, 173);
  add(VK_RCONTROL, 173);
  add(VK_ADD, 178);
  add(VK_OEM_PLUS, 178);
  add(VK_SUBTRACT, 179);
  add(VK_OEM_MINUS, 179);
  add('1', 180);
  add('2', 181);
  add('C', 182);
  add(VK_NEXT, 196);
  add(VK_PRIOR, 197);
  add(VK_HOME, 198);
  add(VK_END, 199);
  add(VK_ESCAPE, 200);
  add(VK_LSHIFT, 202);
  add(VK_RSHIFT, 203);
  add(VK_LMENU, 206);
  add(VK_RMENU, 207);
  add(VK_CAPITAL, 124);
}

void CInputDeviceKeyboard::Input_Poll(int) {
  for (int t = 0; t < KMAX_TRIGGERS; ++t)
    mInputState.SetTrigger(t, 0);
  for (const auto& [key, trigger] : mKeyTable) {
    // The top bit of the 16-bit result means down, which makes it negative. Triggers are only
    // raised here, so one held key is enough for a shared trigger.
    if (plat::GetAsyncKeyState(key) < 0)
      mInputState.SetTrigger(trigger, 127);
  }
  // Left Alt silences the four directions, while the arrows' own triggers 192 to 195 still report.
  // This precedes BeginCycle, so pressing Alt during a held direction counts as its release.
  if (plat::GetAsyncKeyState(plat::VK_LMENU) < 0) {
    mInputState.SetTrigger(kTriggerLeft, 0);
    mInputState.SetTrigger(kTriggerRight, 0);
    mInputState.SetTrigger(kTriggerUp, 0);
    mInputState.SetTrigger(kTriggerDown, 0);
  }
  mInputState.BeginCycle();
}

} // namespace vix::lev2

namespace vix {

bool CSystem::IsKeyDepressed(int virtualKey, lev2::CUIWidget* widget) {
  // With a widget, the key counts only while that widget has the keyboard focus; null skips this
  // test.
  if (widget != nullptr && !widget->HasKeyboardFocus())
    return false;
  return (plat::GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

} // namespace vix
