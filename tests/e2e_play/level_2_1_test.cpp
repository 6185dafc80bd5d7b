// World 2's first level 2_1 played as a player plays it, from a saved game
// an earlier session left there: a crate broken to free the key card (one
// damage mesh after another, with their sounds), a brute that blows knock
// back, a healing spring that makes the team whole, every collectible taken
// and every enemy beaten, and into the exit, which leads to the main menu;
// the profile saved with the menu as its last scene. See level_1_0_test.cpp
// for how the levels are played.
#include "level_walk.h"
#include "walk_state.h"

#include "common/application/gameprofile.h"

#include <gtest/gtest.h>

namespace playthrough {
namespace {

void Arrange(const char* configFolder) { e2e::SaveEarlierGame(configFolder, "levels/2/1/2_1", 2); }

TEST(PlayThrough, TheCourtFromASavedGame) {
  PlayWatched();
  e2e::ArrangeBeforeStart(Arrange);
  bool walked = ContinueTheSavedGame() && PlayLevel("data://levels/2/1/2_1.qsx", false);
  if (walked) {
    Checkpoint("menu again");
    walked = E2E_CHECK(StepUntil(OnMainMenu, 20.0), "2_1's exit did not lead to the main menu: scene <%s>, top <%s>",
                       ScenePath(), TopMenu());
  }
  ReportTheWalk(walked);

  tolv::TolvGameProfile saved;
  ASSERT_TRUE(LoadTheSavedGame(saved));
  EXPECT_TRUE(saved.InUse);
  EXPECT_EQ(saved.HighestLevel, 2);
  EXPECT_STREQ(saved.LastSceneLoaded, "levels/menu/menu");
}

} // namespace
} // namespace playthrough
