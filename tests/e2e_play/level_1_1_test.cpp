// The sample world's second level played as a player plays it, from a saved
// game an earlier session left in 1_1 (continued from the main menu): its
// intro watched, its shut exit tried, its signal post and gong (each
// character's own note, the strikes and voices counted, the post's hum held
// while the gong rings, the chord after the fourth voice, the post's answer
// through the level's glue and machine), every collectible taken (the heap
// of three salvage at one touch) and every enemy beaten, the key card's door
// opened, and into the exit, which leads to the boss arena 1_7.
// See level_1_0_test.cpp for how the levels are played.
#include "level_walk.h"
#include "walk_state.h"
#include "yard_play.h"

#include <gtest/gtest.h>

namespace playthrough {
namespace {

void Arrange(const char* configFolder) { e2e::SaveEarlierGame(configFolder, "levels/1/1/1_1"); }

TEST(PlayThrough, TheYardFromASavedGame) {
  PlayWatched();
  e2e::ArrangeBeforeStart(Arrange);
  bool walked = ContinueTheSavedGame() && PlayLevel("data://levels/1/1/1_1.qsx", false, PlayTheYard);
  walked = walked && ReachTheNextLevel("data://levels/1/7/1_7.qsx");
  ReportTheWalk(walked);
}

} // namespace
} // namespace playthrough
