// Window messages for this platform, over SDL's event queue.
//
// A window gets a window procedure; PumpEvents lets SDL gather what the system
// reported (key events reach the keyboard state's event watch there), and
// PeekMessage then takes the next window message: SDL's window events become
// activation, paint, size and close messages, SDL's quit request a close
// message. A quit posted with PostQuitMessage is fetched after every waiting
// window message, as the system does it. A quit signal (signals.h) becomes a
// quit message before any other, its exit code 128 plus the signal's number.
//
// Key and game-pad events have already been seen by the keyboard state and
// the pad devices when they reach the queue: PeekMessage drops them. Event
// kinds nobody reads (mouse, text input, touch, drops, sensors) are switched
// off by PrepareMessageQueue so that the queue cannot grow, and the screen
// saver is held off.
#pragma once

#include <cstdint>

namespace plat {

class Window;

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;

// WM_ACTIVATE's low word.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
// WM_SYSCOMMAND's commands.
constexpr uint32_t SC_SCREENSAVE = 0xF140;
constexpr uint32_t SC_MONITORPOWER = 0xF170;

constexpr uint32_t LowWord(uintptr_t value) { return uint32_t(value & 0xFFFF); }
constexpr uint32_t HighWord(uintptr_t value) { return uint32_t((value >> 16) & 0xFFFF); }
constexpr uintptr_t MakeWParam(uint32_t low, uint32_t high) { return uintptr_t((low & 0xFFFF) | ((high & 0xFFFF) << 16)); }

struct Message {
  Window* window = nullptr;
  uint32_t message = WM_NULL;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The procedure that DispatchMessage hands the window's messages to (null
// forgets the window).
void SetWindowProc(Window* window, WindowProc proc);

// Switches off the event kinds nobody reads and holds the screen saver off.
// Needs SDL's video subsystem (a window exists); false otherwise.
bool PrepareMessageQueue();

// SDL_PumpEvents: gathers the system's events into the queue.
void PumpEvents();

// The next message, or false when none waits. With `remove` false the message
// stays waiting. Key and pad events are dropped on the way.
bool PeekMessage(Message& message, bool remove);

// Nothing to translate here: keys reach the keyboard state directly.
void TranslateMessage(const Message& message);

// Calls the window procedure of the message's window; the default procedure
// for a window without one. The result is the procedure's.
intptr_t DispatchMessage(const Message& message);

// What the system does with a message no procedure handled: nothing.
intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Posts the quit message with its exit code (kept in wParam).
void PostQuitMessage(int exitCode);

// Forgets a posted quit message that was not fetched (for tests).
void ClearPostedQuit();

} // namespace plat
