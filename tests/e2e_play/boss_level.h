// The boss arena (1_7) played through: its intro and the team's warm-up
// checked, its flowers, lift and healing post, the hatch's waves of grunts
// (the first taking a rocket), the boss fought until its death and its
// outro watched to the level's end.
#pragma once

namespace playthrough {

// Plays the arena from its start to its end; false when the walk could not
// go on.
bool PlayTheBossLevel(const char* path);

} // namespace playthrough
