// The sounds the game starts during a play program's walk, heard by the
// hearing mixer (testing/hearing_device.h) at the game time the walk steps
// (e2e_steps.h), in a log of static storage (a level's heap goes with the
// level).
#pragma once

#include "testing/hearing_device.h"

#include "e2e_steps.h"

#include <iterator>

namespace e2e {

inline gametest::Heard gHeard[2048];
inline int gHeardLength = 0;

// Makes the hearing mixer the game's audio device, before the game makes
// its own; false when the game has one already.
inline bool ListenToTheGame() {
  return gametest::ListenToTheGame<gametest::HearingDevice>(
      [] { return new gametest::HearingDevice({gHeard, int(std::size(gHeard)), &gHeardLength, &gGameTime}); });
}

} // namespace e2e
