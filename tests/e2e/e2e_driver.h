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

} // namespace e2e
