// The game's entry point. The engine kernel is all that exists so far: the
// program reports what it has and ends.
#include "vix/kernel/debug.h"

int main() {
  vix::CheckpointScope scope("main");
  vixprintf("grix: engine kernel ready; the game itself is not built yet\n");
  return 0;
}
