// The game's entry point. The quit signals' guard is in place before
// anything else runs: a signal in any phase of the start-up ends the game
// the same way.
#include "game/gamemain.h"

#include "platform/win32/signals.h"

int main() {
  plat::InstallQuitSignals();
  return tolv::GameMain();
}
