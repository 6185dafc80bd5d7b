// The game's entry point in steps: the display configuration, the classes,
// the application object and the URL bases, the driver with its start-up,
// then the frame loop until the window closes.
#pragma once

#include "game/winapptor.h"

#include <filesystem>
#include <string>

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
// classes, the application made current and initialised with the given
// arguments (its debug switches), the URL bases, and the driver (built with
// the same arguments: "-scene") after its start-up. grix's entry point gives
// none; a test driver gives its own.
WinApptor<TolvApptor>* StartGame(int argc, char** argv);

// Runs frames until the game quits; the driver's exit code then (0 for the
// window closed, 128 plus the signal's number for a quit signal).
int RunFrameLoop(TolvApptor& driver);

// The files the game cannot start without, relative to its working folder
// (its data folder).
inline constexpr const char* kRequiredGameData[] = {"levels/menu/menu.qsx", "shaders/dx9/fx/ui.fx", "loc/en.lang",
                                                    "menuhud/menu.xml"};
// The first of them that the folder lacks; empty when it has them all.
std::string MissingGameData(const std::filesystem::path& folder);
// True when the working folder holds the game's data; otherwise prints one
// "ERROR: " line naming the folder, what it lacks and where to start grix.
bool CheckGameFolder();

// The whole program: the quit signals installed, the working folder checked
// (1 without the game's data, before any window opens), start, frames, and the
// exit code once the game quits. The driver and the application object are
// never destroyed.
int GameMain();

} // namespace tolv
