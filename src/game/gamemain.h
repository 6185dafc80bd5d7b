// The game's entry point in steps: the display configuration, the classes,
// the application object and the URL bases, the driver with its start-up,
// then the frame loop until the window closes.
#pragma once

#include "game/winapptor.h"

namespace tolv {

// The engine's and the game's classes, each registered by name before any
// data file is read, and the alias "OldAssetClass" of the asset classes'
// class. Runs once; later calls do nothing.
void RegisterGameClasses();
// Touches the class object of every class a data file may name.
void ForceLinkGameClasses();
// "data://" on the file environment's own base and "lev2://" on "./".
void RegisterGameUrlBases();

// The steps before the frame loop: display configuration, random seed,
// classes, the application made current (initialised with no arguments),
// the URL bases, and the driver (built with the given arguments) after its
// start-up.
WinApptor<TolvApptor>* StartGame(int argc, char** argv);

// Runs frames until the window closes; 0 then.
int RunFrameLoop(TolvApptor& driver);

// The whole program: start, frames, and 0 once the window has closed. The
// driver and the application object are never destroyed.
int GameMain();

} // namespace tolv
