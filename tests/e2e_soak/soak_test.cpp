// The sample world played by keys from the main menu on, in three tests,
// each a game of its own (in a process of its own).
//
// The menus' tour: the ways a player takes, in order: the first slot's
// saved game (world 1 finished by an earlier session, which left it in 1_0)
// continued, its intro showing the skip notice to Return alone, the pause
// menu's items (resume; the pause on losing the window's focus; exit
// refused, then taken, the window uncovered with and without the focus), the
// quit dialog refused and the one on losing the focus, the level select of
// the played profile (left by the back key and by its Back item, world 2
// still shut, world 1 started again), the game continued, and the profile
// deleted (refused once).
//
// The random keys: two walks of two thousand frames of them, each from a
// fresh game's main menu: new games, play, pause, the pause menu's way back
// to the main menu, profiles made and deleted.
//
// A level's memory is dropped whole when the level ends, so anything that
// outlives a level in its memory writes into memory that is another's by
// then: after each walk the memory manager's lists must still be whole,
// and no frame may have printed an error. Last, the window is closed, which
// ends the game's frame loop.
//
// VIX_SOAK_FRAMES sets each random walk's length (2000 frames without it).
// The resident memory is recorded once the walk is back on the menu level
// after its first level, and every 10000 frames after; it must stay within
// 10% of the first record.
#include "../e2e/e2e_driver.h"
#include "../e2e/e2e_player.h"
#include "testing/run_afresh.h"

#include "common/application/tolvapplication.h"
#include "common/menu/hud.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"
#include "vix/application/app_context.h"
#include "vix/mem/memmanager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <unistd.h>

namespace {

using gametest::Driver;
using gametest::Frame;
using gametest::PushKey;

using gametest::InScene;
using gametest::ScenePath;
using gametest::TopMenu;

bool OnMenuLevel() { return std::strcmp(ScenePath(), "data://levels/menu/menu.qsx") == 0; }

bool OnMainMenu() {
  const tolv::Menu* top = MenuManager::GetTopMenu();
  return OnMenuLevel() && top != nullptr && top->mName.c_str() != nullptr &&
         std::strcmp(top->mName.c_str(), "Main") == 0 && !MenuManager::IsPaused();
}

// Everything a player presses. On the menu level the back keys are left
// alone: from the main menu they lead to the quit dialog, which ends the
// process.
const SDL_Scancode kKeys[] = {SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN,   SDL_SCANCODE_LEFT,     SDL_SCANCODE_RIGHT,
                              SDL_SCANCODE_SPACE,  SDL_SCANCODE_LCTRL,  SDL_SCANCODE_KP_PLUS,  SDL_SCANCODE_KP_MINUS,
                              SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_2,        SDL_SCANCODE_1,
                              SDL_SCANCODE_C};
constexpr int kNumKeys = int(sizeof kKeys / sizeof kKeys[0]);

// A random walk's length: VIX_SOAK_FRAMES when it is a positive number.
int SoakFrames() {
  const char* text = std::getenv("VIX_SOAK_FRAMES");
  char* end = nullptr;
  const long frames = text != nullptr ? std::strtol(text, &end, 10) : 0;
  return text != nullptr && *end == '\0' && frames > 0 && frames <= 100000000 ? int(frames) : 2000;
}

// The process's resident memory in KiB, 0 when unknown.
long ResidentKiB() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr)
    return 0;
  long pages = 0;
  long resident = 0;
  const bool read = std::fscanf(file, "%ld %ld", &pages, &resident) == 2;
  std::fclose(file);
  return read ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

bool IsBackKey(SDL_Scancode key) { return key == SDL_SCANCODE_ESCAPE || key == SDL_SCANCODE_LCTRL; }

// Kept in the program's own storage: a string made while a level runs goes
// with the level.
char gPrintedErrors[4096];
size_t gPrintedErrorsLength = 0;

void KeepErrorLines(const std::string& printed) {
  for (const char* kind : {"ERROR", "WARNING: "}) {
    for (size_t at = printed.find(kind); at != std::string::npos; at = printed.find(kind, at + 1)) {
      const size_t end = printed.find('\n', at);
      const std::string line = printed.substr(at, end == std::string::npos ? std::string::npos : end - at);
      gPrintedErrorsLength += size_t(std::snprintf(gPrintedErrors + gPrintedErrorsLength,
                                                   sizeof gPrintedErrors - gPrintedErrorsLength, "%s\n",
                                                   line.c_str()));
      if (gPrintedErrorsLength >= sizeof gPrintedErrors)
        gPrintedErrorsLength = sizeof gPrintedErrors - 1;
    }
  }
}

// A frame whose printed errors are kept.
void Step() {
  std::string printed;
  Frame(&printed);
  KeepErrorLines(printed);
}

template <typename Predicate> bool StepUntil(Predicate done, int limit) {
  for (int i = 0; i < limit && !done(); ++i)
    Step();
  return done();
}

void Tap(SDL_Scancode key) {
  PushKey(key, true);
  Step();
  PushKey(key, false);
  Step();
}

// The keys tapped in turn.
void Taps(std::initializer_list<SDL_Scancode> keys) {
  for (SDL_Scancode key : keys)
    Tap(key);
}

void Steps(int count) {
  for (int i = 0; i < count; ++i)
    Step();
}

// The window's focus lost until `paused` holds, then given back.
template <typename Predicate> bool LoseTheFocusUntil(Predicate paused) {
  gametest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  if (!StepUntil(paused, 30))
    return false;
  gametest::PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  gametest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  // Uncovered again, now with the focus: drawn at once.
  gametest::PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  Steps(4);
  return true;
}

bool IsTop(const char* name) { return std::strcmp(TopMenu(), name) == 0; }

bool SlotInUse(unsigned slot) {
  auto* application = dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
  return application != nullptr && application->GetProfile(slot).InUse;
}

// Play under way: the display shows, a few frames on.
bool InPlay() {
  if (!StepUntil([] { return HUDManager::GetRef().mbShowHud; }, 60))
    return false;
  for (int i = 0; i < 5; ++i)
    Step();
  return true;
}

// Escape: the pause menu.
bool Pause() {
  Tap(SDL_SCANCODE_ESCAPE);
  return StepUntil([] { return MenuManager::IsPaused() && IsTop("Pause"); }, 30);
}

// The pause menu's exit item: its confirmation page.
bool AskToExit() {
  if (!Pause())
    return false;
  Tap(SDL_SCANCODE_DOWN);
  Tap(SDL_SCANCODE_RETURN);
  return IsTop("Exit Confirm");
}

// The pause menu's exit item and its "Yes": back to the main menu.
bool ExitToTheMainMenu() {
  if (!InPlay() || !AskToExit())
    return false;
  Tap(SDL_SCANCODE_RETURN);
  return StepUntil(OnMainMenu, 60);
}

// The main menu's level select key on the selected slot.
bool ShowLevelSelect() {
  Tap(SDL_SCANCODE_KP_PLUS);
  return StepUntil([] { return IsTop("Level Select"); }, 30);
}

// The menus' ways, in order; the failed step is named in `failed`.
bool TourTheMenus(const char*& failed) {
  failed = "the first slot's saved game continues in 1_0";
  Tap(SDL_SCANCODE_RETURN);
  if (!StepUntil([] { return InScene("data://levels/1/0/1_0.qsx"); }, 60))
    return false;
  // Return alone only shows the notice that the intro cannot be skipped so.
  failed = "Return alone shows the skip notice in the intro";
  HUDManager& hud = HUDManager::GetRef();
  for (int tries = 0; tries < 300 && !hud.mbShowSkipNotice; ++tries)
    Tap(SDL_SCANCODE_RETURN);
  if (!hud.mbShowSkipNotice || !hud.mbLetterbox)
    return false;
  Steps(5);
  // The intro, skipped by the chord (1 and C held, then Return) once it may be.
  failed = "the chord skips the intro";
  for (int tries = 0; tries < 600 && !(hud.mbShowHud && !hud.mbLetterbox); ++tries) {
    PushKey(SDL_SCANCODE_1, true);
    PushKey(SDL_SCANCODE_C, true);
    Step();
    Tap(SDL_SCANCODE_RETURN);
    PushKey(SDL_SCANCODE_1, false);
    PushKey(SDL_SCANCODE_C, false);
    Step();
  }
  if (!(hud.mbShowHud && !hud.mbLetterbox))
    return false;
  failed = "the pause menu's first item resumes play";
  if (!InPlay() || !Pause())
    return false;
  Tap(SDL_SCANCODE_RETURN);
  if (!StepUntil([] { return !MenuManager::IsPaused(); }, 30))
    return false;
  failed = "losing the window's focus pauses play; back in focus, the pause menu's first item resumes it";
  if (!LoseTheFocusUntil([] { return MenuManager::IsPaused() && IsTop("Pause"); }))
    return false;
  Tap(SDL_SCANCODE_RETURN);
  if (!StepUntil([] { return !MenuManager::IsPaused(); }, 30))
    return false;
  failed = "the pause menu's exit, refused, leaves the game paused";
  if (!AskToExit())
    return false;
  Taps({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
  if (!IsTop("Pause") || !InScene("data://levels/1/0/1_0.qsx"))
    return false;
  Taps({SDL_SCANCODE_UP, SDL_SCANCODE_RETURN});
  if (!StepUntil([] { return !MenuManager::IsPaused(); }, 30))
    return false;
  failed = "the pause menu's exit, taken, leads to the main menu";
  if (!ExitToTheMainMenu())
    return false;
  failed = "the quit dialog, refused twice, leaves the main menu";
  Tap(SDL_SCANCODE_ESCAPE);
  if (!StepUntil([] { return IsTop("MenuPause"); }, 30))
    return false;
  Tap(SDL_SCANCODE_RETURN);
  if (!IsTop("Quit Confirm"))
    return false;
  Taps({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
  if (!IsTop("MenuPause"))
    return false;
  Taps({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
  if (!StepUntil(OnMainMenu, 30))
    return false;
  failed = "losing the window's focus on the main menu asks whether to quit; back in focus, Resume stays";
  if (!LoseTheFocusUntil([] { return IsTop("MenuPause"); }))
    return false;
  Taps({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
  if (!StepUntil(OnMainMenu, 30))
    return false;
  failed = "the level select of the played slot, left by the back key (Ctrl)";
  if (!ShowLevelSelect())
    return false;
  Tap(SDL_SCANCODE_LCTRL);
  if (!StepUntil(OnMainMenu, 30))
    return false;
  failed = "the level select of the played slot, left by its Back item";
  if (!ShowLevelSelect())
    return false;
  Taps({SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
  if (!StepUntil(OnMainMenu, 30))
    return false;
  failed = "the level select of the played slot keeps world 2 shut until it is finished";
  if (!ShowLevelSelect())
    return false;
  Taps({SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN});
  Steps(5);
  if (!IsTop("Level Select") || !OnMenuLevel())
    return false;
  failed = "the level select of the played slot starts world 1 again";
  Taps({SDL_SCANCODE_UP, SDL_SCANCODE_RETURN});
  if (!StepUntil([] { return InScene("data://levels/1/1/1_1.qsx"); }, 60))
    return false;
  if (!ExitToTheMainMenu())
    return false;
  failed = "the played slot continues its game";
  Tap(SDL_SCANCODE_RETURN);
  if (!StepUntil([] { return !OnMenuLevel() && ScenePath()[0] != '\0'; }, 60))
    return false;
  if (!ExitToTheMainMenu())
    return false;
  failed = "the played slot's deletion, refused, keeps it";
  Tap(SDL_SCANCODE_KP_MINUS);
  if (!StepUntil([] { return IsTop("Delete Profile"); }, 30))
    return false;
  Tap(SDL_SCANCODE_RETURN);
  if (!StepUntil(OnMainMenu, 30) || !SlotInUse(0))
    return false;
  failed = "the played slot's deletion, confirmed, frees it";
  Tap(SDL_SCANCODE_KP_MINUS);
  if (!StepUntil([] { return IsTop("Delete Profile"); }, 30))
    return false;
  Tap(SDL_SCANCODE_DOWN);
  Tap(SDL_SCANCODE_RETURN);
  return StepUntil(OnMainMenu, 30) && !SlotInUse(0);
}

// An earlier session finished world 1 and started it again: the first slot
// holds world 2 reached and 1_0 as its last level.
void SaveAGameBackInWorldOne(const char* configFolder) { e2e::SaveEarlierGame(configFolder, "levels/1/0/1_0", 2); }

// Whether a test of this process started its game.
bool gbGameStarted = false;

// Starts the running test's game, on the game clock in the smallest window
// (nothing here reads a pixel), with what `arrange` leaves in the settings
// folder; false when the test was played in a fresh run of the program
// instead (with others to run, or after another test's game).
bool StartTheGame(void (*arrange)(const char* configFolder)) {
  if (gametest::PlayedAfresh(gbGameStarted))
    return false;
  gbGameStarted = true;
  // The software rasteriser draws in the game's own thread. With threads of
  // its own it keeps the frames it has binned and not yet drawn, and how many
  // depends on how far those threads lag behind the game: on a loaded
  // machine the process read up to 140 MB more resident memory than on an
  // idle one, and 35 MB more at one record than at an earlier one, none of
  // it the game's (drawn in the game's thread, the same walk under the same
  // load stays within 0.1%).
  ::setenv("LP_NUM_THREADS", "0", 1);
  e2e::PlayOnTheGameClock();
  e2e::PlayInTheSmallestWindow();
  e2e::ArrangeBeforeStart(arrange);
  Driver();
  return true;
}

// The player closes the window: the game's own frame loop ends after a
// frame or two, with status 0 (a loop that never ends is stopped by the
// alarm, which fails the program). Then, with no level running, what the
// walk left: no error printed, the memory manager's lists whole.
void CloseTheWindowAndCheckTheMemory() {
  gametest::PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  ::alarm(300);
  const int status = tolv::RunFrameLoop(Driver());
  ::alarm(0);
  gametest::EndRunningLevel();
  EXPECT_TRUE(Driver().IsQuit()) << "the window closed, the game goes on";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(gPrintedErrorsLength, 0u) << gPrintedErrors;
#if !defined(VIX_SYSTEM_ALLOCATOR)
  EXPECT_TRUE(vix::GetRootMemoryManager().GetListZone().Validate());
#endif
}

TEST(Soak, TheMenusTourLeavesTheMemoryWholeAndPrintsNoError) {
  if (!StartTheGame(&SaveAGameBackInWorldOne))
    return;
  ASSERT_TRUE(gametest::FramesUntil(OnMainMenu, 20)) << "no main menu: scene <" << ScenePath() << ">";
  // Reported once no level runs (a message made while one runs goes with it).
  static const char* sFailed = "";
  static char sWhere[512];
  if (!TourTheMenus(sFailed) || !OnMainMenu()) {
    std::snprintf(sWhere, sizeof sWhere, "scene <%s>, top menu <%s>", ScenePath(), TopMenu());
    gametest::EndRunningLevel();
    FAIL() << "the menu tour stopped: " << sFailed << " (" << sWhere << ")";
  }
  CloseTheWindowAndCheckTheMemory();
}

// A walk of random keys: its generator's seed, one whose walk goes in and out
// of 1_0 several times in its frames.
class RandomKeys : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomKeys, LeaveTheMemoryWholeAndPrintNoError) {
  if (!StartTheGame(nullptr))
    return;
  ASSERT_TRUE(gametest::FramesUntil(OnMainMenu, 20)) << "no main menu: scene <" << ScenePath() << ">";
  bool held[kNumKeys] = {};
  unsigned random = GetParam();
  int levelStarts = 0;
  int levelChanges = 0;
  bool playedALevel = false;
  long firstResident = 0;
  long mostResident = 0;
  char last[256] = "";
  std::snprintf(last, sizeof last, "%s", ScenePath());
  const int frames = SoakFrames();
  for (int frame = 0; frame < frames; ++frame) {
    random = random * 1103515245u + 12345u;
    const int k = int((random >> 16) % unsigned(kNumKeys));
    const bool press = !held[k];
    if ((random >> 8) % 3 == 0 && !(press && IsBackKey(kKeys[k]) && OnMenuLevel())) {
      held[k] = press;
      PushKey(kKeys[k], press);
    }
    {
      std::string printed;
      Frame(&printed);
      KeepErrorLines(printed);
    }
    if (std::strcmp(last, ScenePath()) != 0) {
      std::snprintf(last, sizeof last, "%s", ScenePath());
      if (std::strcmp(last, "data://levels/1/0/1_0.qsx") == 0)
        ++levelStarts;
      ++levelChanges;
      // The first visit of a level makes what is made once (the GL
      // driver's programs, the pools grown to their height): the memory is
      // first recorded back on the menu level after it.
      if (playedALevel && firstResident == 0 && OnMenuLevel()) {
        firstResident = mostResident = ResidentKiB();
        std::printf("frame %d: back on the menu level after a level, resident %ld KiB\n", frame, firstResident);
      }
      playedALevel = playedALevel || (last[0] != '\0' && !OnMenuLevel());
    }
    if (firstResident > 0) {
      const long resident = ResidentKiB();
      mostResident = resident > mostResident ? resident : mostResident;
      if ((frame + 1) % 10000 == 0)
        std::printf("frame %d: resident %ld KiB (most %ld), %d level changes\n", frame + 1, resident,
                    mostResident, levelChanges);
    }
  }
  for (int k = 0; k < kNumKeys; ++k)
    if (held[k])
      PushKey(kKeys[k], false);
  Frame();
  CloseTheWindowAndCheckTheMemory();

  std::printf("%d frames: the walk started level 1_0 %d times, %d level changes; resident %ld KiB back from the "
              "first, at most %ld KiB, %ld KiB at the end\n",
              frames, levelStarts, levelChanges, firstResident, mostResident, ResidentKiB());
  EXPECT_GT(levelStarts, 0) << "the walk never left the menu";
  EXPECT_GT(firstResident, 0) << "the walk never came back to the menu level from a level";
#if !defined(VIX_SYSTEM_ALLOCATOR)
  // With the system allocator (the sanitizer build) a level's memory is
  // never given back whole, so only the game's own zones are held to it.
  EXPECT_LE(mostResident * 10, firstResident * 11) << "resident memory grew by more than 10%";
#endif
}

// Two walks, each a test (and so a process) of its own.
INSTANTIATE_TEST_SUITE_P(Soak, RandomKeys, ::testing::Values(33u, 36u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

} // namespace
