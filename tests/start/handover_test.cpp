// The key that ends the legal screens acts there only: Return pressed on the
// controls screen and held across their end for 1, 2, 5 and 20 frames leaves
// the main menu showing, its first slot not chosen, however the frames fall.
// What is held reads as it stands, though: an arrow key or a pad's stick
// held while a level loads walks the lead from the level's first frames.
//
// The driver is the end-to-end test's (grix's start-up in this process, on
// data/), on the game's one clock: the legal screens' fades and times run
// by frames, not by the machine's speed. Each case ends the menu level, shows the legal screens again with
// the keys pressed from their frames, and lets the driver start the menu
// level as at start-up. What a case finds is kept in static storage until
// the menu level has ended: a running level owns the heap blocks made while
// it runs, the test framework's records included.
#include "e2e/e2e_driver.h"
#include "e2e/e2e_player.h"

#include "audioinput/input_test_support.h"

#include "common/application/loadingscreen.h"
#include "common/application/loadingscreen_legal.h"
#include "common/application/gameprofile.h"
#include "common/application/levels.h"
#include "common/application/profilesfile.h"
#include "common/scene/tolvsceneinst.h"

#include "testing/loading_hook.h"
#include "vix/file/file_env.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gametest::Driver;
using gametest::Frame;
using gametest::PushKey;
using gametest::ScenePath;
using gametest::TopMenu;

constexpr int kControlsScreen = 3;

// When Return goes down for the last time before the menu shows: on the
// controls screen (the press that ends them, held from then on), in the
// legal screens' final fade (nothing reads keys there), or while the menu
// level loads (nothing pumps the window's events then: the press reaches the
// key state during the first frame of the menu).
enum class PressAt { ControlsScreen, FinalFade, MenuLoading };

PressAt gPressAt = PressAt::ControlsScreen;
bool gbTapDown = false;
bool gbReturnDown = false;
bool gbEndedByTheKey = false;
int gControlsFrames = 0;

void SetReturn(bool down) {
  gbReturnDown = down;
  PushKey(SDL_SCANCODE_RETURN, down);
}

void PressReturn() { SetReturn(true); }

// Each logo is skipped by taps; Return goes down on the controls screen once
// it shows (a poll finding it up first), and is let go and pressed again as
// the case says.
void PressKeys(const LegalScreens& legal) {
  const int32_t state = legal.GetState();
  if (legal.GetCurrentIndex() < kControlsScreen) {
    gbTapDown = state == LegalScreens::ESTATE_SHOWING && !gbTapDown;
    SetReturn(gbTapDown);
    return;
  }
  if (gbTapDown) {
    gbTapDown = false;
    SetReturn(false);
    return;
  }
  if (state == LegalScreens::ESTATE_SHOWING && !gbReturnDown && ++gControlsFrames > 2) {
    SetReturn(true);
    return;
  }
  if (state == LegalScreens::ESTATE_FADEOUT && gbReturnDown)
    gbEndedByTheKey = true;
  if (gPressAt == PressAt::ControlsScreen)
    return;
  if (state == LegalScreens::ESTATE_FADEOUT && gbReturnDown)
    SetReturn(false);
  else if (state == LegalScreens::ESTATE_FINALFADE && gPressAt == PressAt::FinalFade && !gbReturnDown)
    SetReturn(true);
}

// A frame of the legal screens, on the game's one clock as the frames of the
// game are (testing/game_clock.h): the keys pressed as the case says, the
// frame's sound mixed, and the clock moved on a thirtieth of a second.
void LegalFrame(const LegalScreens& legal) {
  PressKeys(legal);
  gametest::GameClock::AfterFrame();
  gametest::GameClock::BeforeFrame();
}

struct Outcome {
  bool legalEndedByTheKey = false; // Return was down when they began to end
  bool onMainMenu = false;
  bool firstSlotHighlighted = false;
  char scene[128] = {};
  char topMenu[64] = {};
};


// Shows the legal screens with the case's keys, then runs the menu level's
// frames as the start-up does (the first one loads it) with Return held for
// `framesAfter` of them, then ten more.
Outcome HoldReturnAcrossTheEnd(PressAt pressAt, int framesAfter) {
  WinApptor<TolvApptor>& driver = Driver();
  gametest::EndRunningLevel();
  // As at start-up, the menu level comes next.
  driver.SetPendingScenePath(tolv::GetMenuScenePath().c_str());
  gPressAt = pressAt;
  gbTapDown = gbReturnDown = gbEndedByTheKey = false;
  gControlsFrames = 0;
  Outcome outcome;
  driver.ShowLegalScreens(&LegalFrame);
  outcome.legalEndedByTheKey = gbEndedByTheKey;
  vix::CFileDev* files = vix::CFileEnv::GetRef().GetDefaultDevice();
  gametest::FirstLoadingRead watcher(files->GetProgressWatcher(),
                                    pressAt == PressAt::MenuLoading ? &PressReturn : nullptr);
  files->SetProgressWatcher(&watcher);
  for (int i = 0; i < framesAfter; ++i)
    Frame();
  files->SetProgressWatcher(watcher.Inner());
  SetReturn(false);
  for (int i = 0; i < 10; ++i)
    Frame();
  std::snprintf(outcome.scene, sizeof outcome.scene, "%s", ScenePath());
  std::snprintf(outcome.topMenu, sizeof outcome.topMenu, "%s", TopMenu());
  outcome.onMainMenu = std::strcmp(outcome.scene, "data://levels/menu/menu.qsx") == 0 &&
                       std::strcmp(outcome.topMenu, "Main") == 0 && !MenuManager::IsPaused();
  tolv::Menu* main = MenuManager::GetTopMenu();
  outcome.firstSlotHighlighted = main != nullptr && main->mItems.size() > 0 && main->GetSelectedItem() == main->mItems[0];
  return outcome;
}

// Which profile slots the saved profiles file has in use (none without one).
using UsedSlots = std::array<bool, tolv::ProfilesFile::kNumSlots>;
UsedSlots ReadUsedSlots() {
  UsedSlots used{};
  const std::filesystem::path folder = std::filesystem::path(e2e::ConfigFolder()) / "GrixTheGame";
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  if (std::filesystem::exists(folder / "profiles.qsx") &&
      tolv::ProfilesFile(folder).Load(profiles) == tolv::ProfilesFile::ELOAD_OK) {
    for (size_t i = 0; i < used.size(); ++i)
      used[i] = profiles[i].InUse;
  }
  return used;
}

// On the game's one clock, in the smallest window: nothing here reads a
// pixel. Set before the driver's first use.
void PlayOnTheClock() {
  e2e::PlayOnTheGameClock();
  e2e::PlayInTheSmallestWindow();
}

// Where Return goes down last and for how many of the menu level's frames
// it is held: each case a test of its own, so that the cases run side by
// side in the program's shards.
struct HoldCase {
  PressAt pressAt;
  int frames;
};

class ReturnHeld : public ::testing::TestWithParam<HoldCase> {};

TEST_P(ReturnHeld, AcrossTheEndOfTheLegalScreensIsNotSeenByTheMenu) {
  PlayOnTheClock();
  Driver();
  const UsedSlots before = ReadUsedSlots();
  const Outcome outcome = HoldReturnAcrossTheEnd(GetParam().pressAt, GetParam().frames);
  gametest::EndRunningLevel();
  EXPECT_TRUE(outcome.legalEndedByTheKey);
  EXPECT_TRUE(outcome.onMainMenu) << "scene <" << outcome.scene << ">, menu <" << outcome.topMenu << ">";
  EXPECT_TRUE(outcome.firstSlotHighlighted);
  // No slot was chosen: no profile was started and saved.
  EXPECT_EQ(ReadUsedSlots(), before);
}

std::vector<HoldCase> AllHoldCases() {
  std::vector<HoldCase> cases;
  for (PressAt pressAt : {PressAt::ControlsScreen, PressAt::FinalFade, PressAt::MenuLoading})
    for (int frames : {1, 2, 5, 20})
      cases.push_back({pressAt, frames});
  return cases;
}

std::string HoldCaseName(const ::testing::TestParamInfo<HoldCase>& info) {
  const char* const names[] = {"OnTheControlsScreen", "InTheFinalFade", "WhileTheMenuLoads"};
  return std::string("Pressed") + names[int(info.param.pressAt)] + "Held" + std::to_string(info.param.frames) +
         "Frames";
}

INSTANTIATE_TEST_SUITE_P(KeyHandOver, ReturnHeld, ::testing::ValuesIn(AllHoldCases()), HoldCaseName);

// A press made after the hand-over is the menu's: the same Return, pressed
// again once the menu shows, starts the first slot's new game.
TEST(KeyHandOver, AFreshPressInTheMenuActs) {
  PlayOnTheClock();
  Driver();
  const Outcome outcome = HoldReturnAcrossTheEnd(PressAt::ControlsScreen, 3);
  PushKey(SDL_SCANCODE_RETURN, true);
  Frame();
  PushKey(SDL_SCANCODE_RETURN, false);
  bool started = false;
  for (int i = 0; i < 20 && !started; ++i) {
    Frame();
    started = std::strcmp(ScenePath(), "data://levels/1/0/1_0.qsx") == 0;
  }
  gametest::EndRunningLevel();
  EXPECT_TRUE(outcome.onMainMenu);
  EXPECT_TRUE(started);
}

// A pad plugged in before the start (read in the background, as the
// offscreen window never holds the focus), its stick at rest.
inputtest::VirtualPad* gpPad = nullptr;
void PlugInAPad(const char*) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  gpPad = new inputtest::VirtualPad("handover pad", 2, 8);
}
const bool gbArranged = (e2e::ArrangeBeforeStart(&PlugInAPad), true);

// An arrow key, or the pad's stick, held from before a level starts loading
// to well into its play: the lead walks within its first frames, as a press
// made then would make it (before, a direction held over a load did nothing
// until let go and pushed again).
TEST(KeyHandOver, ADirectionHeldOverALevelLoadWalksFromTheFirstFrames) {
  PlayOnTheClock();
  Driver();
  ASSERT_TRUE(gbArranged);
  ASSERT_NE(gpPad, nullptr);
  struct Case {
    const char* name;
    void (*hold)(bool down);
  };
  const Case cases[] = {
      {"the right arrow", [](bool down) { PushKey(SDL_SCANCODE_RIGHT, down); }},
      {"the stick", [](bool down) { gpPad->SetAxis(0, down ? 32767 : 0); }},
  };
  constexpr int kFrames = 10;
  for (const Case& c : cases) {
    WinApptor<TolvApptor>& driver = Driver();
    gametest::EndRunningLevel();
    driver.SetPendingScenePath("data://levels/1/1/1_1.qsx");
    c.hold(true);
    Frame(); // the level loads in this frame, the direction held throughout
    ASSERT_TRUE(gametest::InScene("data://levels/1/1/1_1.qsx")) << c.name << ": scene <" << ScenePath() << ">";
    vix::ent::Entity* lead = e2e::Lead();
    ASSERT_NE(lead, nullptr) << c.name;
    const vix::TVector3<float> start = lead->GetPosition();
    float moved = 0.0f;
    int frames = 0;
    for (; frames < kFrames && moved < 0.1f; ++frames) {
      Frame();
      const vix::TVector3<float> now = lead->GetPosition();
      moved = std::hypot(now.x - start.x, now.z - start.z);
    }
    c.hold(false);
    Frame();
    EXPECT_GE(moved, 0.1f) << c.name << ": the lead stood still for " << frames << " frames";
  }
  gametest::EndRunningLevel();
}

} // namespace
