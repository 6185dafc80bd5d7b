// The boss arena 1_7 played as a player plays it, from a saved game an
// earlier session left there with world 1's six skulls and seven salvage
// taken in its first two levels: the arena's intro (the enemies held still,
// the team's warm-up and marks), its flowers, the hatch's waves of grunts, a
// rocket fired at one of them, the boss beaten (its bar following its
// health, its guard, the look at the fallen boss) and its death ending the
// level after the outro (its synced camera path and the dances); then the
// level-end screen's figures for world 1, the profile saved with world 2
// reached, and 2_1 starting. See level_1_0_test.cpp for how the levels are
// played.
#include "boss_level.h"
#include "collecting.h"
#include "level_walk.h"
#include "walk_state.h"

#include "common/application/gameprofile.h"

#include <gtest/gtest.h>

namespace playthrough {
namespace {

// What world 1's first two levels hold, all taken by the earlier session.
constexpr int kEarlierSkulls = 6;
constexpr int kEarlierSalvage = 7; // three of them 1_1's heap

void Arrange(const char* configFolder) {
  e2e::SaveEarlierGame(configFolder, "levels/1/7/1_7", 1, kEarlierSkulls, kEarlierSalvage);
}

TEST(PlayThrough, TheBossArenaFromASavedGame) {
  PlayWatched();
  e2e::ArrangeBeforeStart(Arrange);
  gWorldTotalSkulls = kEarlierSkulls;
  gWorldTotalSalvage = kEarlierSalvage;
  bool walked = ContinueTheSavedGame() && PlayTheBossLevel("data://levels/1/7/1_7.qsx") && WalkThroughTheLevelEnd();
  walked = walked && ReachTheNextLevel("data://levels/2/1/2_1.qsx");
  const int skulls = gWorldTotalSkulls, salvage = gWorldTotalSalvage;
  ReportTheWalk(walked);

  // The profile as saved on the way to world 2: world 2 reached, world 1's
  // bests all it holds.
  tolv::TolvGameProfile saved;
  ASSERT_TRUE(LoadTheSavedGame(saved));
  EXPECT_TRUE(saved.InUse);
  EXPECT_EQ(saved.HighestLevel, 2);
  EXPECT_EQ(skulls, 6);
  EXPECT_EQ(salvage, 7);
  EXPECT_EQ(saved.GetMaxSkulls(0), skulls);
  EXPECT_EQ(saved.GetMaxSalvage(0), salvage);
}

} // namespace
} // namespace playthrough
