// The sample world's first level played as a player plays it, in process on
// data/, by SDL key events only (held for a player's times, never a chord):
// the legal screens, a new game on the first slot, the intro watched to its
// end, and in 1_0 the active character steered along the level's navigation
// mesh: a jump, its shut exit tried, every collectible taken and every enemy
// beaten, and into the exit, which leads to 1_1. (The camp's bell and the
// far horn's answer are the camp program's, tests/e2e_camp.)
//
// Each level of the sample world is its own program (level_*_test.cpp),
// the later ones started from a saved game, so that they run side by side
// and a failure in one level hides nothing of the next. What the walk
// checks on the way is told in level_walk.h and the files it names; the
// game runs on its one clock (testing/game_clock.h). A level's heap goes
// with the level, so what the walk keeps lives in static storage.
#include "level_walk.h"
#include "walk_state.h"

#include <gtest/gtest.h>

namespace playthrough {
namespace {

TEST(PlayThrough, ANewGameAndTheCamp) {
  PlayWatched();
  bool walked = WalkToANewGame() && PlayLevel("data://levels/1/0/1_0.qsx", true);
  walked = walked && ReachTheNextLevel("data://levels/1/1/1_1.qsx");
  ReportTheWalk(walked);
}

} // namespace
} // namespace playthrough
