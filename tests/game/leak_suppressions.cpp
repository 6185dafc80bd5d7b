#include "testing/game_leak_suppressions.h"
