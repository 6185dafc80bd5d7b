// The game's entry point.
#include "game/gamemain.h"

int main() { return tolv::GameMain(); }
