// A level of the play-through walked, and the walk around the levels (see
// level_walk.h).
#include "level_walk.h"

#include "../e2e/e2e_driver.h"
#include "../e2e/e2e_frames.h"
#include "collecting.h"
#include "court_play.h"
#include "fighting.h"
#include "frame_watches.h"
#include "framing_watch.h"

#include "common/application/gameprofile.h"
#include "common/application/profilesfile.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "vix/kernel/random.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace playthrough {

namespace {

// Into the exit, until the scene ends.
bool WalkIntoTheExit() {
  vix::ent::Entity* exit = Find("exit");
  if (!E2E_CHECK(exit != nullptr, "level %s has no exit", LevelName()))
    return false;
  // Copied into a string before walking, since the path is compared with ScenePath() after the
  // scene may have been replaced.
  const std::string from = ScenePath();
  // A scene gone, a scene marked as ending and another scene's path each count as out, so a change
  // between two looks is noticed too.
  const bool left = WalkTo(PositionOf(exit), [&] { return Scene() == nullptr || Scene()->mbEndScene || from != ScenePath(); },
                           60.0, "the exit");
  ReleaseArrows();
  return left;
}

// A level with a door: its exit lets nobody out while the door is shut.
// The character walks up to the exit and waits there; the level goes on.
// A companion may take the key card on the way (companions pick things up
// too): the door is then open and the shut exit cannot be tried.
bool TryTheClosedExit() {
  vix::ent::Entity* door = Find("door");
  vix::ent::Entity* exit = Find("exit");
  // A level without a door or an exit passes here. A missing exit is reported later, by
  // WalkIntoTheExit.
  if (door == nullptr || exit == nullptr)
    return true;
  // Kept for the messages below: when the character has got out, LevelName() may no longer name
  // this level.
  const std::string level = LevelName();
  auto cardGone = [] { return gCard.card != nullptr && gCard.taken >= 0.0; };
  // The walk's own result is not used. It also stops when the card goes or the level is left, and
  // the checks below tell these cases apart. Otherwise it ends under 95 units from the exit,
  // measured over the ground.
  WalkTo(PositionOf(exit),
         [&] {
           return !StillInLevel() || cardGone() || Flat(PositionOf(exit), PositionOf(ActiveCharacter())) < 95.0f;
         },
         30.0, "the shut exit");
  ReleaseArrows();
  // Gives the exit up to a second to let the character out. Running the full second without either
  // event is the expected outcome.
  StepUntil([&] { return !StillInLevel() || cardGone(); }, 1.0);
  e2e::TakeShot("door-shut");
  // With the card taken the door may already be inactive, so only staying in the level is asked
  // for. In the other case the door must still be active, that is, shut.
  if (cardGone())
    return E2E_CHECK(StillInLevel(), "the exit of %s let the character out once %s took the key card at %.1f s, "
                     "before the walk had tried the shut exit",
                     level.c_str(), gCard.nearest, gCard.taken);
  return E2E_CHECK(StillInLevel() && IsActive(door), "the exit of %s let the character out with its door shut",
                   level.c_str());
}

// Taking the key card opened the door, with a thud.
void ExpectTheDoorOpen(double since) {
  vix::ent::Entity* door = Find("door");
  if (door == nullptr)
    return;
  E2E_CHECK(!IsActive(door), "the key card did not open the door of %s", LevelName());
  E2E_CHECK(HeardSince(since, "land", 40), "the door of %s opened without a sound", LevelName());
}

// A jump: off the ground and down again, with its two sounds.
bool Jump() {
  vix::ent::Entity* active = ActiveCharacter();
  // Heights are measured from where the character stands before the key goes down. From 12, the
  // jump counts as up above 42 and as landed below 13.
  const float ground = PositionOf(active).y;
  const double since = gGameTime;
  PushKey(SDL_SCANCODE_SPACE, true);
  const bool up = StepUntil([&] { return PositionOf(ActiveCharacter()).y > ground + 30.0f; }, 0.5);
  PushKey(SDL_SCANCODE_SPACE, false);
  const bool down = StepUntil([&] { return PositionOf(ActiveCharacter()).y < ground + 1.0f; }, 3.0);
  // A short wait before the sounds are looked up, so that a landing sound slightly behind the
  // landing is still found.
  Wait(0.2);
  E2E_CHECK(up && down, "Space did not make the character jump and land (up %d, down %d)", up, down);
  E2E_CHECK(HeardSince(since, "jump"), "the jump made no sound");
  E2E_CHECK(HeardSince(since, "land"), "the landing made no sound");
  // Only the movement decides whether the walk goes on; a missing sound is reported above without
  // stopping it.
  return up && down;
}

} // namespace

bool ComeToPlay(const char* path, double& levelStart, void (*started)()) {
  Checkpoint(path);
  if (!E2E_CHECK(StepUntil([&] { return InScene(path); }, 20.0), "level %s did not start: scene <%s>", path,
                  ScenePath()))
    return false;
  // The scene, the start time and the health are noted before the cinematic is waited out, so
  // times counted from levelStart include the intro.
  gLevelScene = Scene();
  levelStart = gGameTime;
  NoteHealthAtStart();
  // Runs before the intro is watched. PlayLevel uses it to reset the card's record, so that a card
  // from an earlier level is not taken for this one's.
  if (started != nullptr)
    started();
  HUDManager& hud = HUDManager::GetRef();
  // Play begins once the display is shown and the letterbox is gone; either alone is not enough.
  if (!E2E_CHECK(StepUntil([&] { return hud.mbShowHud && !hud.mbLetterbox; }, 30.0),
                  "level %s never comes to play (display %d, letterbox %d)", path, hud.mbShowHud, hud.mbLetterbox))
    return false;
  Wait(0.5);
  char shot[32];
  std::snprintf(shot, sizeof shot, "%s-start", LevelName());
  e2e::TakeShot(shot);
  return true;
}

// The order matters: the shut exit is tried before anything is collected, because the key card
// opens the door. Each stage that returns false ends the level there.
bool PlayLevel(const char* path, bool jump, bool (*setPiece)()) {
  double levelStart = 0.0;
  if (!ComeToPlay(path, levelStart, [] {
        gCard = CardWatch{};
        gCard.card = Find("card");
      }))
    return false;
  char shot[32];
  if (jump && !Jump())
    return false;
  if (!TryTheClosedExit())
    return false;
  if (setPiece != nullptr && !setPiece())
    return false;
  // Called apart from setPiece, which takes no arguments, because the court needs the level's
  // start time.
  if (InScene("data://levels/2/1/2_1.qsx") && !PlayTheCourt(levelStart))
    return false;
  // A companion may have taken the card before this point. If that was at 41 s and this line runs
  // at 60 s, listening from 60 s would miss the door's thud, so gCard.seen is used instead.
  const double since = gCard.taken >= 0.0 ? gCard.seen : gGameTime;
  // The counter is not reset here, so the difference covers only the collecting and fighting
  // below.
  const int heaps = gHeapsTaken;
  if (!CollectEverything() || !BeatEveryEnemy(levelStart))
    return false;
  // 1_1's heap: three salvage pieces in one spot, taken at one touch.
  const int expectedHeaps = InScene("data://levels/1/1/1_1.qsx") ? 1 : 0;
  E2E_CHECK(gHeapsTaken - heaps == expectedHeaps, "%s: %d walks took several collectibles at one touch, not %d",
            LevelName(), gHeapsTaken - heaps, expectedHeaps);
  ExpectTheDoorOpen(since);
  std::snprintf(shot, sizeof shot, "%s-done", LevelName());
  e2e::TakeShot(shot);
  return WalkIntoTheExit();
}

bool WalkToANewGame() {
  Checkpoint("start");
  // Listening has to be set up before Driver(), as it fails once the game has made its audio
  // device.
  if (!E2E_CHECK(ListenToTheGame(), "the game made its audio device before the walk could listen to it"))
    return false;
  Driver();
  E2E_CHECK(e2e::LegalScreensShown(), "the legal screens were not shown");
  if (!E2E_CHECK(StepUntil(OnMainMenu, 10.0), "no main menu: scene <%s>, top menu <%s>", ScenePath(), TopMenu()))
    return false;
  Wait(0.5);
  e2e::TakeShot("menu");
  Press(SDL_SCANCODE_RETURN);
  return true;
}

bool ContinueTheSavedGame() {
  Checkpoint("start");
  if (!E2E_CHECK(ListenToTheGame(), "the game made its audio device before the walk could listen to it"))
    return false;
  Driver();
  if (!E2E_CHECK(StepUntil(OnMainMenu, 10.0), "no main menu: scene <%s>, top menu <%s>", ScenePath(), TopMenu()))
    return false;
  Wait(0.5);
  // Tapped in a frame: the saved level starts in the frames that follow,
  // watched from its first (ComeToPlay).
  PushKey(SDL_SCANCODE_RETURN, true);
  Step();
  PushKey(SDL_SCANCODE_RETURN, false);
  return true;
}

bool ReachTheNextLevel(const char* path) {
  Checkpoint(path);
  return E2E_CHECK(StepUntil([&] { return InScene(path); }, 20.0), "level %s did not start: scene <%s>", path,
                   ScenePath());
}

void PlayWatched() {
  e2e::PlayOnTheGameClock();
  e2e::PlayInTheSmallestWindow();
  e2e::gbKeepComplaints = true;
  e2e::gWatch = &LookEveryFrame;
}

bool LoadTheSavedGame(tolv::TolvGameProfile& first) {
  const std::filesystem::path folder = std::filesystem::path(e2e::ConfigFolder()) / "GrixTheGame";
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  // On a failed load the caller's profile is left as it was.
  if (tolv::ProfilesFile(folder).Load(profiles) != tolv::ProfilesFile::ELOAD_OK)
    return false;
  first = profiles[0];
  return true;
}

void ReportTheWalk(bool walked) {
  ReleaseArrows();
  // One frame lets the game take in the released keys before its level is ended.
  Step();
  const double played = gGameTime;
  gametest::EndRunningLevel();
  EXPECT_TRUE(walked) << "the walk stopped at " << gCheckpoint;
  EXPECT_EQ(gFailuresLength, 0u) << gFailures;
  EXPECT_EQ(gComplaintsLength, 0u) << gComplaints;
  // Without this, a walk that never came to play would pass the next check with both counts at
  // zero.
  EXPECT_GT(gShowing.playFrames, 0);
  EXPECT_EQ(gShowing.withoutDisplay + gShowing.withoutLead, 0)
      << gShowing.withoutDisplay << " frames of play without the display, " << gShowing.withoutLead
      << " without the lead in view, of " << gShowing.playFrames << "; the first " << gShowing.firstMissing;
  EXPECT_EQ(gShowing.playedFirst, 0) << "a level's first frame is one of play, not its intro's: "
                                     << gShowing.firstPlayed;
  ReportTheFraming();
  std::printf("played %.0f s of game time over %d trail points\n", played, gTrailLength);
  std::printf("%d frames of play watched, %d levels opening with an intro\n", gShowing.playFrames, gShowing.intros);
  if (gFailuresLength != 0 || gComplaintsLength != 0 || !walked)
    SaveWhatWasWalked();
}

bool WalkThroughTheLevelEnd() {
  Checkpoint("level end");
  if (!E2E_CHECK(StepUntil([] { return LevelEndScreen::GetRef().mbActive; }, 10.0),
                  "leaving world 1 shows no level-end screen: scene <%s>", ScenePath()))
    return false;
  Wait(0.5);
  e2e::TakeShot("level-end");
  tolv::TolvApplication* app = App();
  const tolv::TolvGameProfile& profile = app->GetProfile(unsigned(app->GetCurrentProfile()));
  E2E_CHECK(LevelEndScreen::GetRef().miWorld == 0, "the level-end screen shows world index %d, not 0",
             LevelEndScreen::GetRef().miWorld);
  // This visit's figure and the best must both equal the world's total. In the boss walk that is 6
  // skulls, and 7 salvage below.
  E2E_CHECK(profile.LastWorldSkulls == gWorldTotalSkulls && profile.LastWorldMaxSkulls == gWorldTotalSkulls,
             "the level-end screen shows %d skulls of a best %d; world 1 holds %d, all taken", profile.LastWorldSkulls,
             profile.LastWorldMaxSkulls, gWorldTotalSkulls);
  E2E_CHECK(profile.LastWorldSalvage == gWorldTotalSalvage && profile.LastWorldMaxSalvage == gWorldTotalSalvage,
             "the level-end screen shows %d salvage of a best %d; world 1 holds %d, all taken",
             profile.LastWorldSalvage, profile.LastWorldMaxSalvage, gWorldTotalSalvage);
  // Pressed after the figures are read, since it moves the game on from this screen.
  Press(SDL_SCANCODE_RETURN);
  return true;
}

void SaveWhatWasWalked() {
  std::string folder = vixtest::TempDir() + "playthrough-XXXXXX";
  // The six X's are replaced in place, so the folder's name is known only after this call. If it
  // fails, nothing is saved.
  if (::mkdtemp(folder.data()) == nullptr)
    return;
  e2e::SaveShots(folder.c_str());
  if (std::FILE* file = std::fopen((folder + "/trail.txt").c_str(), "w")) {
    std::fprintf(file, "# level, game seconds, x, y, z of the character the keyboard steered\n");
    for (int i = 0; i < gTrailLength; ++i)
      std::fprintf(file, "%s %.1f %.0f %.0f %.0f\n", gTrail[i].level, double(gTrail[i].time),
                   double(gTrail[i].position.x), double(gTrail[i].position.y), double(gTrail[i].position.z));
    std::fclose(file);
  }
  // A failure entry puts the folder's name in the test's output. It is added even when the trail
  // file could not be opened.
  ADD_FAILURE() << "the frames of the checkpoints and the trail walked are in " << folder;
}

} // namespace playthrough
