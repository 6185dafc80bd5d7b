/*
 * Keeps a table of held keys, indexed by virtual-key code, and answers queries from it. SDL calls
 * EventWatch as events are added to its queue; the watch turns the scancode into a code and sets
 * or clears that slot. Queries start the watch themselves, so a key pressed before the first query
 * or StartKeyState is not in the table until another key-down arrives for it.
 */
#include "platform/win32/keystate.h"

#include <SDL.h>
#include <atomic>
#include <cstdio>

#include "platform/win32/debug.h"

namespace plat {

namespace {

constexpr int kNumKeys = 256;

// Written by the event watch (on whichever thread sends the event), read by the
// queries.
std::atomic<bool> sHeld[kNumKeys];

// The store needs no bounds check: the codes VirtualKeyFromScancode returns all lie within 0..255,
// with 0 left out here. Relaxed order is enough because each flag stands alone and announces no
// other data. SDL ignores the result of a watch.
int EventWatch(void*, SDL_Event* event) {
  switch (event->type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP: {
    int vk = VirtualKeyFromScancode(event->key.keysym.scancode);
    if (vk != 0)
      sHeld[vk].store(event->type == SDL_KEYDOWN, std::memory_order_relaxed);
    break;
  }
  case SDL_WINDOWEVENT:
    if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
      ReleaseAllKeys();
    break;
  default:
    break;
  }
  return 1;
}

bool Held(int vk) { return sHeld[vk].load(std::memory_order_relaxed); }

} // namespace

bool StartKeyState() {
  // A static's initialiser runs once even when several threads ask first, so the watch is not
  // added twice. A failure is remembered and not tried again.
  static const bool sStarted = [] {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
      char text[512];
      std::snprintf(text, sizeof text, "ERROR: cannot start the keyboard events: %s\n", SDL_GetError());
      OutputDebugText(text);
      return false;
    }
    SDL_AddEventWatch(EventWatch, nullptr);
    return true;
  }();
  return sStarted;
}

int16_t GetAsyncKeyState(int virtualKey) {
  StartKeyState();
  if (virtualKey < 0 || virtualKey >= kNumKeys)
    return 0;
  bool held;
  // The watch fills only the left and right slots of these pairs, so the common code is worked out
  // from both: releasing one Shift while the other is down still reads as held.
  switch (virtualKey) {
  case VK_SHIFT:
    held = Held(VK_LSHIFT) || Held(VK_RSHIFT);
    break;
  case VK_CONTROL:
    held = Held(VK_LCONTROL) || Held(VK_RCONTROL);
    break;
  case VK_MENU:
    held = Held(VK_LMENU) || Held(VK_RMENU);
    break;
  default:
    held = Held(virtualKey);
    break;
  }
  return held ? int16_t(0x8000) : int16_t(0);
}

// The ranges rely on SDL numbering these scancodes in sequence, so keypad 3 becomes 96 + 1 + 2 =
// 99. SDL places 0 after 9, in the main row and on the keypad, which is why both zeros are handled
// in the switch.
int VirtualKeyFromScancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return VK_F1 + (scancode - SDL_SCANCODE_F1);
  switch (scancode) {
  case SDL_SCANCODE_0: return '0';
  case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
  case SDL_SCANCODE_UP: return VK_UP;
  case SDL_SCANCODE_DOWN: return VK_DOWN;
  case SDL_SCANCODE_LEFT: return VK_LEFT;
  case SDL_SCANCODE_RIGHT: return VK_RIGHT;
  case SDL_SCANCODE_SPACE: return VK_SPACE;
  case SDL_SCANCODE_RETURN: return VK_RETURN;
  case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
  case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
  case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
  case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
  case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
  case SDL_SCANCODE_LALT: return VK_LMENU;
  case SDL_SCANCODE_RALT: return VK_RMENU;
  case SDL_SCANCODE_KP_PLUS: return VK_ADD;
  case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
  case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
  case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
  case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
  case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
  case SDL_SCANCODE_HOME: return VK_HOME;
  case SDL_SCANCODE_END: return VK_END;
  case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
  case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
  default: return 0;
  }
}

// A key still physically down reads as released until its next key-down event, repeats included.
void ReleaseAllKeys() {
  for (auto& held : sHeld)
    held.store(false, std::memory_order_relaxed);
}

} // namespace plat
