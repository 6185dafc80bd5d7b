// The game driver of the game's tests: one per test program, started through
// the entry point's steps on the fixture data (a game folder made of the
// fixture levels, menus and language files and the engine's shaders, with the
// settings folder beside it), the first frame run. Events reach it through
// SDL's queue, as the window's own do.
#pragma once

#include "game/gamemain.h"

#include <SDL.h>

#include <string>

namespace gametest {

// The fixture's display configuration gives this size.
constexpr int kConfiguredWidth = 400;
constexpr int kConfiguredHeight = 300;

// Starts the driver the first time (legal screens skipped through "-scene"
// naming the menu level).
WinApptor<TolvApptor>& Driver();
// What the driver's first frame printed.
const char* FirstFramePrinted();
// The game folder (the working folder of the program once started).
const std::string& GameFolder();

// One frame; with `printed`, what it printed to standard output.
void Frame(std::string* printed = nullptr);
// Frames until the predicate holds, at most `limit`; false when it never did.
template <typename Predicate> bool FramesUntil(Predicate done, int limit = 20) {
  for (int i = 0; i < limit; ++i) {
    if (done())
      return true;
    Frame();
  }
  return done();
}

// A key press or release by scancode, and a window event of the game window.
void PushKey(SDL_Scancode scancode, bool down);
void PushWindowEvent(SDL_WindowEventID event);
// Presses and releases a key across two frames.
void TapKey(SDL_Scancode scancode);

// Every allocation follows the current application context, and a running
// level has a context of its own, released with the level: a test object made
// while a level runs would go with it. So each test starts the menu level
// (BackToMenuLevel: running, "Main" on top, unpaused) and ends whatever level
// runs (EndTestScene: the window active, nothing paused or showing, no menus,
// no scene, the menu level pending).
void BackToMenuLevel();
void EndTestScene();

} // namespace gametest
