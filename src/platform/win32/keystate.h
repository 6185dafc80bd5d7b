// Keyboard state for this platform: which keys are held at this moment, asked
// by virtual-key code.
//
// The state is a table of held keys kept from SDL's key events through an event
// watch, so the window's own events and events pushed with SDL_PushEvent both
// count. It follows the window's focus: SDL sends key-up events for the keys it
// knows to be held when the window loses the focus, and the table forgets every
// key on that focus loss as well. Keys are told apart by their physical
// position (the scancode), whatever the layout or Num Lock says.
//
// Nothing here touches SDL until the first query or StartKeyState.
#pragma once

#include <cstdint>

namespace plat {

// Virtual-key codes with names; letters and digits are their upper-case ASCII
// codes ('A' to 'Z', '0' to '9').
constexpr int VK_RETURN = 13;
constexpr int VK_SHIFT = 16;   // either Shift key
constexpr int VK_CONTROL = 17; // either Control key
constexpr int VK_MENU = 18;    // either Alt key
constexpr int VK_CAPITAL = 20;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_PRIOR = 33; // page up
constexpr int VK_NEXT = 34;  // page down
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_NUMPAD0 = 96; // to VK_NUMPAD9 = 105
constexpr int VK_ADD = 107;
constexpr int VK_SUBTRACT = 109;
constexpr int VK_F1 = 112; // to VK_F12 = 123
constexpr int VK_LSHIFT = 160;
constexpr int VK_RSHIFT = 161;
constexpr int VK_LCONTROL = 162;
constexpr int VK_RCONTROL = 163;
constexpr int VK_LMENU = 164;
constexpr int VK_RMENU = 165;
constexpr int VK_OEM_PLUS = 187;  // the "=+" key
constexpr int VK_OEM_MINUS = 189; // the "-_" key

// Starts SDL's event subsystem and the event watch (once; later calls return
// the first result). False, with an "ERROR: " line, when SDL's events cannot be
// started: no key is ever reported held then.
bool StartKeyState();

// Bit 0x8000 set (the result is negative) while the key is held, 0 otherwise.
// VK_SHIFT, VK_CONTROL and VK_MENU answer for either key of their pair. Codes
// outside 0..255 are never held. Starts the key state on first use.
int16_t GetAsyncKeyState(int virtualKey);

// The virtual-key code of an SDL scancode, or 0 for a key this layer does not
// report.
int VirtualKeyFromScancode(int scancode);

// Forgets every held key.
void ReleaseAllKeys();

} // namespace plat
