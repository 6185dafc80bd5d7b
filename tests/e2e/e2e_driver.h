// The end-to-end test's driver (gametest::Driver, testing/game_driver.h):
// grix's start-up in this process, in the build's data/ folder, the legal
// screens shown and skipped by keys, the settings under a temporary XDG
// configuration folder.
#pragma once

#include "testing/game_driver.h"

namespace e2e {

// The temporary XDG configuration folder (without a trailing slash).
const char* ConfigFolder();
// Whether the driver started and showed the legal screens.
bool LegalScreensShown();
// The wall-clock seconds of the start-up, legal screens included.
double StartupSeconds();
// The real seconds now, by a clock that only goes forward: for spans of
// real time.
double RealSeconds();
// What the player's world holds before the game starts (files in the
// settings folder, devices plugged in): called once by the driver's start,
// with the settings folder, before the game is started. Set before the
// first use of the driver.
void ArrangeBeforeStart(void (*arrange)(const char* configFolder));
// Plays on the game's one clock (testing/game_clock.h) from the first frame
// after the start-up on. Set before the first use of the driver.
void PlayOnTheGameClock();
// Opens the game's window at the smallest size the display configuration
// takes (testing/display_size.h), for a program that reads back no
// pixel: the same play (the same views, and so the same trail) with a
// quarter of the pixels to draw. Set before the first use of the driver.
void PlayInTheSmallestWindow();
// Writes the display configuration of a window of that size into the
// settings folder's game folder (made when missing); false, with a line on
// standard error, when it cannot be written.
bool WriteDisplaySize(const char* configFolder, int width, int height);

} // namespace e2e
