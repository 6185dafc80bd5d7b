// The game driver of the game's tests: one per test program, started through
// the entry point's steps on the fixture data (a game folder made of the
// fixture levels, menus and language files and the engine's shaders, with the
// settings folder beside it), the first frame run. Events reach it through
// SDL's queue, as the window's own do.
#pragma once

#include "testing/game_driver.h"

#include <string>

namespace gametest {

// The fixture's display configuration gives this size.
constexpr int kConfiguredWidth = 400;
constexpr int kConfiguredHeight = 300;

// Driver() starts the driver the first time, the legal screens skipped through
// "-scene" naming the menu level.

// What the driver's first frame printed.
const char* FirstFramePrinted();
// The game folder (the working folder of the program once started).
const std::string& GameFolder();

// Every allocation follows the current application context, and a running
// level has a context of its own, released with the level: a test object made
// while a level runs would go with it. So each test starts the menu level
// (BackToMenuLevel: running, "Main" on top, unpaused) and ends whatever level
// runs (EndTestScene: the window active, nothing paused or showing, no menus,
// no scene, the menu level pending).
void BackToMenuLevel();
void EndTestScene();

} // namespace gametest
