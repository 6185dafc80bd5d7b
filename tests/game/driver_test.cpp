// The game driver run in this process, frame by frame, on the fixture data:
// start-up, the menu level, pausing, scene changes with and without the
// level-end screen, the window closing and the quit item.
#include "game_testing.h"

#include "common/application/levels.h"
#include "vix/application/app_context.h"
#include "common/application/tolvapplication.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"

#include "vix/asset/AssetCategory.h"
#include "vix/asset/AssetClass.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/rtti/Class.h"
#include "vix/lev2/gfx/gfxtarget.h"

#include "platform/win32/signals.h"
#include "platform/win32/window.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <cstdlib>

#include <string>
#include <vector>

namespace {

using gametest::Driver;
using gametest::Frame;
using gametest::FramesUntil;

tolv::TolvApplication* App() {
  return dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
}

std::string TopMenu() {
  tolv::Menu* top = MenuManager::GetTopMenu();
  return top != nullptr ? top->mName.c_str() : "";
}

std::string ScenePath() {
  tolv::TolvSceneInst* scene = Driver().GetScene();
  return scene != nullptr ? scene->mCurrentScenePath.c_str() : "";
}

// Into a level as the main menu does it: the menus close and the scene changes.
void EnterLevel(const char* name) {
  while (MenuManager::GetStackSize() > 0)
    MenuManager::PopMenu();
  App()->GotoScene(vix::AddPooledString(name));
}

class GameDriver : public ::testing::Test {
protected:
  void SetUp() override { gametest::BackToMenuLevel(); }
  void TearDown() override { gametest::EndTestScene(); }
};

// Death tests run with no level (so no level context) in this process:
// what the test framework keeps of one death test for the next must not be
// made inside a context that goes before it. The child starts what it needs.
// The child is the test program started again for the one test, not a fork:
// a fork taken while the audio thread holds the mixer's lock leaves that lock
// held for good in the child, whose first frame then waits on it forever.
class GameDriverStops : public ::testing::Test {
protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gametest::Driver();
    gametest::EndTestScene();
  }
};

TEST_F(GameDriver, StartsTheWindowFromTheConfiguration) {
  WinApptor<TolvApptor>& driver = Driver();
  plat::Window* window = driver.GetWindowHandle();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ClassName(), "Direct3D");
  EXPECT_EQ(window->Caption(), "GrixPC");
  EXPECT_EQ(window->Width(), gametest::kConfiguredWidth);
  EXPECT_EQ(window->Height(), gametest::kConfiguredHeight);
  EXPECT_TRUE(window->IsBorderless());
  EXPECT_TRUE(window->IsCursorHidden());
  ASSERT_NE(driver.GetTarget(), nullptr);
  EXPECT_EQ(driver.GetTarget()->GetW(), gametest::kConfiguredWidth);
  EXPECT_EQ(driver.GetTarget()->GetH(), gametest::kConfiguredHeight);
  EXPECT_EQ(gpCurrentWindowCtx, driver.GetWindowCtx());
  EXPECT_TRUE(driver.IsSkipLegal());
  EXPECT_EQ(vix::rtti::Class::FindClass("OldAssetClass"), vix::asset::AssetClass::GetClassStatic());
  EXPECT_NE(vix::rtti::Class::FindClass("WorldControllerData"), nullptr);
  // Shaders are refused once a scene has started.
  EXPECT_FALSE(vix::lev2::gmemassert_fx);
}

TEST_F(GameDriver, BootsIntoTheMenuLevelWithMain) {
  const std::string printed = gametest::FirstFramePrinted();
  EXPECT_NE(printed.find("ExecLevel Begin<data://levels/menu/menu.qsx> miNumLevels<0>\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("// All Assets Loaded, Enter Run State\n"), std::string::npos);
  EXPECT_NE(printed.find("ExecLevel End<data://levels/menu/menu.qsx> miNumLevels<0>\n"), std::string::npos);
  EXPECT_NE(printed.find("SceneStarted..\n"), std::string::npos);
  EXPECT_EQ(ScenePath(), "data://levels/menu/menu.qsx");
  EXPECT_EQ(TopMenu(), "Main");
  EXPECT_EQ(App()->mpSceneInst, Driver().GetScene());
  EXPECT_EQ(Driver().GetViewport().mpScene, Driver().GetScene());
  EXPECT_TRUE(HUDManager::GetRef().mbEnabled);
  EXPECT_FALSE(HUDManager::GetRef().mbLetterbox);
  // Running frames count.
  const int32_t before = Driver().GetFrameCount();
  Frame();
  Frame();
  EXPECT_EQ(Driver().GetFrameCount(), before + 2);
}

TEST_F(GameDriver, EscapeOnTheMenuLevelPausesAndFreezesTheScene) {
  gametest::PushKey(SDL_SCANCODE_ESCAPE, true);
  Frame();
  gametest::PushKey(SDL_SCANCODE_ESCAPE, false);
  EXPECT_TRUE(MenuManager::IsPaused());
  EXPECT_EQ(TopMenu(), "MenuPause");
  const int32_t frames = Driver().GetFrameCount();
  Frame();
  Frame();
  EXPECT_TRUE(Driver().IsPausedThisFrame());
  EXPECT_EQ(Driver().GetFrameCount(), frames);
  EXPECT_NE(Driver().GetScene(), nullptr);
}

TEST_F(GameDriver, LosingTheFocusOnTheMenuLevelPauses) {
  gametest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Frame(); // the message is handled at the end of this frame
  EXPECT_FALSE(GameWindowActive);
  EXPECT_FALSE(MenuManager::IsPaused());
  Frame();
  EXPECT_TRUE(MenuManager::IsPaused());
  EXPECT_EQ(TopMenu(), "MenuPause");
  // Activation draws a frame of its own, besides the frame's.
  const int drawn = Driver().GetTarget()->GetFrameCounter();
  gametest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Frame();
  EXPECT_TRUE(GameWindowActive);
  EXPECT_EQ(Driver().GetTarget()->GetFrameCounter(), drawn + 2);
  // Exposure draws while active; nothing else reaches the window procedure.
  gametest::PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  Frame();
  EXPECT_EQ(Driver().GetTarget()->GetFrameCounter(), drawn + 4);
  gametest::PushWindowEvent(SDL_WINDOWEVENT_MOVED);
  Frame();
  EXPECT_EQ(Driver().GetTarget()->GetFrameCounter(), drawn + 5);
}

TEST_F(GameDriver, OneWindowMessageIsHandledAFrameAndTheQueueCannotGrow) {
  gametest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  gametest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  gametest::PushKey(SDL_SCANCODE_A, true);
  gametest::PushKey(SDL_SCANCODE_A, false);
  Frame();
  EXPECT_FALSE(GameWindowActive);
  // Keys were read as they came and are gone from the queue; the second
  // window event waits for the next frame.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP), 0);
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT), 1);
  Frame();
  EXPECT_TRUE(GameWindowActive);
  // Kinds nobody reads are switched off.
  for (uint32_t type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL, SDL_TEXTINPUT, SDL_FINGERDOWN})
    EXPECT_EQ(SDL_EventState(type, SDL_QUERY), SDL_DISABLE) << type;
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
}

TEST_F(GameDriver, ScenesOfOneWorldFollowEachOtherWithoutTheLevelEndScreen) {
  EnterLevel("levels/1/0/1_0");
  std::string printed;
  Frame(&printed); // the end flag is seen: the menu level ends
  EXPECT_EQ(Driver().GetScene(), nullptr);
  Frame(&printed);
  EXPECT_NE(printed.find("ExecLevel Begin<data://levels/1/0/1_0.qsx>"), std::string::npos) << printed;
  EXPECT_EQ(ScenePath(), "data://levels/1/0/1_0.qsx");
  EXPECT_EQ(Driver().GetFrameCount(), 0); // the starting frame runs no scene update

  App()->GotoScene(vix::AddPooledString("levels/1/1/1_1"));
  Frame();
  EXPECT_FALSE(LevelEndScreen::GetRef().mbActive);
  Frame();
  EXPECT_EQ(ScenePath(), "data://levels/1/1/1_1.qsx");
}

TEST_F(GameDriver, LeavingAWorldShowsTheLevelEndScreenUntilSelect) {
  EnterLevel("levels/1/1/1_1");
  ASSERT_TRUE(FramesUntil([] { return ScenePath() == "data://levels/1/1/1_1.qsx"; }));
  const int32_t levels = Driver().GetNumLevels();

  App()->GotoScene(vix::AddPooledString("levels/2/1/2_1"));
  const int32_t frames = Driver().GetFrameCount();
  Frame();
  EXPECT_TRUE(LevelEndScreen::GetRef().mbActive);
  EXPECT_EQ(LevelEndScreen::GetRef().miWorld, 0);
  EXPECT_FALSE(HUDManager::GetRef().mbEnabled);
  for (int i = 0; i < 5; ++i)
    Frame();
  // Frozen behind the screen: same scene, no frames counted.
  EXPECT_EQ(ScenePath(), "data://levels/1/1/1_1.qsx");
  EXPECT_EQ(Driver().GetFrameCount(), frames);
  EXPECT_STREQ(Driver().GetPendingScenePath(), "data://levels/2/1/2_1.qsx");

  gametest::PushKey(SDL_SCANCODE_RETURN, true);
  ASSERT_TRUE(FramesUntil([] { return Driver().GetScene() == nullptr; }, 3));
  gametest::PushKey(SDL_SCANCODE_RETURN, false);
  EXPECT_FALSE(LevelEndScreen::GetRef().mbActive);
  Frame();
  EXPECT_EQ(ScenePath(), "data://levels/2/1/2_1.qsx");
  EXPECT_EQ(Driver().GetNumLevels(), levels + 1);
  EXPECT_TRUE(HUDManager::GetRef().mbEnabled);
}

// A level left while its screen fades out (the pause menu's exit during a
// boss's death) leaves the menu level in the clear: the menus have no script
// to fade the held black in again.
TEST_F(GameDriver, AFadeOutCutShortByLeavingALevelDoesNotDarkenTheMenu) {
  EnterLevel("levels/1/1/1_1");
  ASSERT_TRUE(FramesUntil([] { return ScenePath() == "data://levels/1/1/1_1.qsx"; }));
  HUDManager& hud = HUDManager::GetRef();
  hud.FadeOut(2.0f);
  Frame();
  ASSERT_EQ(hud.meFadeMode, HUDManager::EFADE_OUT);
  App()->ReturnToMenu();
  ASSERT_TRUE(FramesUntil([] { return tolv::IsMenuScenePath(ScenePath().c_str()); }));
  for (int i = 0; i < 90; ++i)
    Frame();
  EXPECT_EQ(hud.meFadeMode, HUDManager::EFADE_NONE);
}

TEST_F(GameDriver, AnEndedSceneLeavesNoSceneForAScriptToChange) {
  EnterLevel("levels/1/0/1_0");
  Frame(); // the menu level ends here
  ASSERT_EQ(Driver().GetScene(), nullptr);
  EXPECT_EQ(App()->mpSceneInst, nullptr);
  EXPECT_EQ(Driver().GetViewport().mpScene, nullptr);
  // A scene change now finds no scene and changes nothing.
  // (Captured while no level context is current.)
  testing::internal::CaptureStdout();
  App()->GotoScene(vix::AddPooledString("levels/2/1/2_1"));
  App()->ReturnToMenu();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  Frame();
  EXPECT_EQ(ScenePath(), "data://levels/1/0/1_0.qsx");
}

TEST_F(GameDriver, ClosingTheWindowEndsTheFrameLoop) {
  gametest::PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  const int32_t frames = Driver().GetFrameCount();
  EXPECT_EQ(tolv::RunFrameLoop(Driver()), 0);
  EXPECT_TRUE(Driver().IsQuit());
  // The close is fetched in the first frame and the quit in the second.
  EXPECT_EQ(Driver().GetFrameCount(), frames + 2);
}

// A quit signal ends the frame loop at the end of the frame it came in, with
// 128 plus its number. The signal comes in a settled frame of the main menu,
// after its first ones. The guard is given a minute here: on a loaded machine
// a frame of the menu can outlast the game's grace, and it is the loop's own
// end that is tested (the guard has its tests).
TEST_F(GameDriverStops, AQuitSignalEndsTheFrameLoopWithItsStatus) {
  EXPECT_EXIT(
      {
        gametest::BackToMenuLevel();
        for (int i = 0; i < 10; ++i)
          Frame();
        plat::InstallQuitSignals(60 * 1000);
        const int32_t frames = Driver().GetFrameCount();
        ::kill(::getpid(), SIGTERM); // to the process, as a terminal sends it: the guard takes it
        while (plat::QuitSignal() == 0) {
        }
        const int status = tolv::RunFrameLoop(Driver());
        std::fprintf(stderr, "the loop returned %d after %d frames\n", status, Driver().GetFrameCount() - frames);
        std::_Exit(status == 128 + SIGTERM && Driver().GetFrameCount() == frames + 1 ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "the loop returned 143 after 1 frames");
}

// Leaving by the menu's quit item is a success, as closing the window is.
TEST_F(GameDriverStops, TheQuitItemEndsTheProcessWithStatusZero) {
  // The child, a fresh start of the program, draws its frames.
  EXPECT_EXIT(
      {
        gametest::BackToMenuLevel();
        gametest::TapKey(SDL_SCANCODE_ESCAPE);
        if (TopMenu() == "MenuPause")
          gametest::TapKey(SDL_SCANCODE_RETURN);
        std::fprintf(stderr, "still running\n");
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// The stops come before anything is drawn; the loading screen is left out of
// the child all the same, which must not draw.
void StartSceneWithoutLoadingScreen(const char* path) {
  gpLoadingWatcher = nullptr;
  Driver().StartScene(path);
}

TEST_F(GameDriverStops, ASceneFileThatDoesNotOpenStopsTheGame) {
  EXPECT_DEATH(StartSceneWithoutLoadingScreen("data://levels/9/9/missing.qsx"),
               vixtest::AssertMessage(
                   "Scene file data://levels/9/9/missing.qsx could not be opened, did you convert assets?"));
}

TEST_F(GameDriverStops, AFileThatHoldsNoSceneStopsAsOneWithoutAnObject) {
  EXPECT_DEATH(StartSceneWithoutLoadingScreen("data://levels/notascene.qsx"),
               vixtest::StopWhileReading("data://levels/notascene.qsx") + vixtest::AssertCondition("bOK"));
}

// A scene file cut short (the first 600 bytes of a level) stops as one that
// does not read, the file named first.
TEST_F(GameDriverStops, ASceneFileCutShortIsNamedBeforeTheStop) {
  EXPECT_DEATH(StartSceneWithoutLoadingScreen("data://levels/cut_scene.qsx"),
               vixtest::StopWhileReading("data://levels/cut_scene.qsx") + vixtest::AssertCondition("bOK"));
}

} // namespace

namespace {

// The command line names the first level; the game folder is the fixture's.
TEST_F(GameDriver, TheCommandLineNamesTheFirstSceneWhenItExists) {
  struct Case {
    std::vector<std::string> args;
    const char* first;
    bool skipLegal;
    bool error;
  };
  const std::string tooLong = "levels/" + std::string(130, 'a');
  const Case cases[] = {
      {{}, "data://levels/menu/menu.qsx", false, false},
      {{"grix"}, "data://levels/menu/menu.qsx", false, false},
      {{"grix", "-scene"}, "data://levels/menu/menu.qsx", false, false},
      {{"grix", "-scene", "levels/1/0/1_0.qsx"}, "data://levels/1/0/1_0.qsx", true, false},
      {{"grix", "-Scene", "levels/1/0/1_0.qsx"}, "data://levels/menu/menu.qsx", false, false},
      {{"grix", "-scene", "levels/9/9/9_9.qsx"}, "data://levels/menu/menu.qsx", false, true},
      {{"grix", "-scene", tooLong}, "data://levels/menu/menu.qsx", false, true},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    std::vector<std::string> args = c.args;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    TolvApptor::PathString path;
    testing::internal::CaptureStdout();
    const bool skip = TolvApptor::ChooseFirstScene(int(args.size()), argv.data(), path);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string label = args.size() > 2 ? args[2] : "(no scene)";
    EXPECT_STREQ(path.c_str(), c.first) << label;
    EXPECT_EQ(skip, c.skipLegal) << label;
    EXPECT_EQ(printed.rfind("ERROR: ", 0) == 0, c.error) << label << ": " << printed;
  }
}

} // namespace
