// The sample world played through as a player plays it, in process on
// data/, by SDL key events only (held for a player's times, never a chord):
// the legal screens, a new game on the first slot, the intro watched to its
// end, and in each level the active character steered along the level's
// navigation mesh to every collectible, to every enemy (attacking until it
// is beaten) and into the exit: 1_0, 1_1, the boss arena 1_7 (flowers, the
// hatch's waves of grunts, a rocket fired at one of them, the boss beaten
// and its death ending the level after an outro), the level-end screen, 2_1
// (a crate broken to free the key card, a brute that blows knock back, a
// healing spring) and the main menu. Entities are only read (positions to
// steer by, health, the running scene's variables, a model's shown meshes),
// never moved or called.
//
// Checked on the way: each pickup counted once by its scene variable and on
// the display, the level's totals against what it holds, the sounds of the
// actions (jump, land, attack, hit, hurt, pick-up, death) started on the
// audio device, enemies losing health by the attack's damage and hurting
// the characters back, a rocket's hit (its damage, the struck enemy's
// ".rocket" group), 1_1's gong struck by each character in turn (each one's
// own note, the strikes and voices counted, the signal post's hum held while
// it rings, the chord after the fourth voice) and its signal post (its hum on
// every second frame, the call and greeting a touch queues, its answer to the
// chord through the level's glue and its machine, then silence), the boss
// bar filling and emptying with the boss's
// health, the arena's enemies held still during its intro and outro, the
// flowers' cycling chime, the hatch shut after its two waves (counted down
// in an application variable), the team on its marks in the intro, the
// boss's guard and the look at the fallen boss (arena_staging.cpp), the
// outro's synced camera path and looping dances, 2_1's crate showing one
// damage mesh after another with their sounds, the brute reeling away from
// blows, the spring making the team whole, the level-end screen's figures,
// the saved profile, and no
// "ERROR: " or "WARNING: " line. On a failure the frames of the
// checkpoints and the trail of positions walked are saved.
//
// A level's heap goes with the level, so what the walk keeps lives in static
// storage.
#include "../e2e/e2e_driver.h"
#include "../e2e/e2e_player.h"
#include "../e2e/e2e_steps.h"
#include "boss_level.h"
#include "camp_play.h"
#include "collecting.h"
#include "frame_watches.h"
#include "level_walk.h"
#include "walk_state.h"
#include "yard_play.h"

#include "common/application/gameprofile.h"
#include "common/application/profilesfile.h"
#include "common/scene/tolvsceneinst.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace playthrough {

namespace {

// World 1's totals, kept while world 2 is played.
int gWorldOneSkulls = 0;
int gWorldOneSalvage = 0;

TEST(PlayThrough, TheSampleWorldIsFinishedByKeys) {
  tolv::TolvSceneInst::SetClock(&e2e::FixedStepClock);
  e2e::gbKeepComplaints = true;
  e2e::gWatch = &LookEveryFrame;
  bool walked = WalkToANewGame() && PlayLevel("data://levels/1/0/1_0.qsx", true, PlayTheCamp);
  walked = walked && PlayLevel("data://levels/1/1/1_1.qsx", false, PlayTheYard);
  walked = walked && PlayTheBossLevel("data://levels/1/7/1_7.qsx") && WalkThroughTheLevelEnd();
  gWorldOneSkulls = gWorldTotalSkulls;
  gWorldOneSalvage = gWorldTotalSalvage;
  gWorldTotalSkulls = gWorldTotalSalvage = 0;
  walked = walked && PlayLevel("data://levels/2/1/2_1.qsx", false);
  if (walked) {
    Checkpoint("menu again");
    walked = E2E_CHECK(StepUntil(OnMainMenu, 20.0), "2_1's exit did not lead to the main menu: scene <%s>, top <%s>",
                        ScenePath(), TopMenu());
  }
  ReleaseArrows();
  Step();
  const double played = gGameTime;
  gametest::EndRunningLevel();

  EXPECT_TRUE(walked) << "the walk stopped at " << gCheckpoint;
  EXPECT_EQ(gFailuresLength, 0u) << gFailures;
  EXPECT_EQ(gComplaintsLength, 0u) << gComplaints;
  std::printf("played %.0f s of game time over %d trail points\n", played, gTrailLength);
  if (gFailuresLength != 0 || gComplaintsLength != 0 || !walked)
    SaveWhatWasWalked();

  // The profile as saved by the last exit: slot 0, world 2 reached, world
  // 1's bests all it holds.
  const std::filesystem::path folder = std::filesystem::path(e2e::ConfigFolder()) / "GrixTheGame";
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  ASSERT_EQ(tolv::ProfilesFile(folder).Load(profiles), tolv::ProfilesFile::ELOAD_OK);
  EXPECT_TRUE(profiles[0].InUse);
  EXPECT_EQ(profiles[0].HighestLevel, 2);
  EXPECT_EQ(gWorldOneSkulls, 6);
  EXPECT_EQ(gWorldOneSalvage, 7); // three of them 1_1's heap
  EXPECT_EQ(profiles[0].GetMaxSkulls(0), gWorldOneSkulls);
  EXPECT_EQ(profiles[0].GetMaxSalvage(0), gWorldOneSalvage);
  EXPECT_STREQ(profiles[0].LastSceneLoaded, "levels/menu/menu");
}

} // namespace

} // namespace playthrough
