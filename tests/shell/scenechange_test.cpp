// Scene changes through the application: to a named level, to the exit's
// target, back to the menu and by the debug buttons; the profile records
// each change and the profiles file is written, or not.
#include "common/application/tolvapplication.h"
#include "common/menu/hud.h"

#include "profiles_testing.h"
#include "scene_testing.h"
#include "shell_testing.h"
#include "testing/temp_folder.h"

#include "vix/lev2/input/input_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

using namespace shelltest;
using tolv::TolvApplication;
using vix::AddPooledString;

class SceneChangeTest : public ::testing::Test {
protected:
  // The HUD manager is shared beyond this fixture. The notice is switched on so that a test can
  // see a scene change switch it off, and TearDown leaves it off for later tests.
  void SetUp() override { HUDManager::GetRef().mbShowSkipNotice = true; }
  void TearDown() override { HUDManager::GetRef().mbShowSkipNotice = false; }

  std::string ProfilesPath() const { return mTemp.Path() + "/GrixTheGame/profiles.qsx"; }

  // The application runs the level's scene, started from the given level.
  void Run(const char* file, const char* level = "levels/1/7/1_7") {
    // Run may be called several times in one test; each call loads the level anew and so drops the
    // end flag and next path of the scene before it.
    mLoaded = LoadScene(file);
    // A fatal assertion leaves only this function, so the calling test goes on after a failed
    // load.
    ASSERT_NE(mLoaded.mScene, nullptr);
    SetModeQuietly(*mLoaded.mScene, 2);
    mLoaded.mScene->mCurrentScenePath = AddPooledString((std::string("data://") + level + ".qsx").c_str());
    mApp.mpSceneInst = mLoaded.mScene.get();
    std::snprintf(Profile().LastSceneLoaded, sizeof(Profile().LastSceneLoaded), "%s", level);
    Profile().InUse = true;
  }
  // Follows the application's current profile, so a test that wants another one must call
  // SetCurrentProfile before Run.
  tolv::TolvGameProfile& Profile() { return mApp.GetProfile(unsigned(mApp.GetCurrentProfile())); }
  tolv::TolvSceneInst& Scene() { return *mLoaded.mScene; }
  std::string Next() const {
    // A path that was never set has a null c_str(), shown as "(none)" so that it can be compared
    // as a string.
    const char* next = mLoaded.mScene->mNextScenePath.c_str();
    return next != nullptr ? next : "(none)";
  }
  std::string Goto(const char* name) {
    testing::internal::CaptureStdout();
    mApp.GotoScene(AddPooledString(name));
    return testing::internal::GetCapturedStdout();
  }

  // Members are built in this order: the folder must exist before its path is given to APPDATA,
  // and both come before the application, whose profiles file is expected under that path.
  vixtest::TempFolder mTemp;
  ScopedEnv mAppData{"APPDATA", mTemp.Path()};
  // No test here moves the clock, so scene time stands at its default start of 100 seconds.
  TestClock mClock;
  TolvApplication mApp;
  LoadedScene mLoaded;
};

// Run is not called, so the application has no scene. The three skulls set here would be reset by
// a recorded change, and finding them untouched shows that none took place.
TEST_F(SceneChangeTest, WithoutARunningSceneNothingChangesAndNothingIsWritten) {
  TolvApplication& app = mApp;
  app.GetProfile(0).CurrSkulls = 3;
  testing::internal::CaptureStdout();
  app.GotoScene(AddPooledString("levels/2/1/2_1"));
  app.GotoExitTarget();
  app.ReturnToMenu();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(mTemp.Path() + "/GrixTheGame"));
  EXPECT_STREQ(app.GetProfile(0).LastSceneLoaded, "levels/1/0/1_0");
  EXPECT_EQ(app.GetProfile(0).CurrSkulls, 3);
  EXPECT_TRUE(HUDManager::GetRef().mbShowSkipNotice);
}

TEST_F(SceneChangeTest, GotoSceneEndsTheSceneRecordsTheChangeAndSaves) {
  mApp.SetCurrentProfile(1);
  Run("exit.qsx");
  // With 12 skulls in hand against a best of 9, the change must raise the best to 12 and then set
  // the current count, and the scene's variable, back to 0.
  Profile().CurrSkulls = 12;
  Profile().MaxSkulls[0] = 9;
  const std::string printed = Goto("\"levels/2/1/2_1\"");
  EXPECT_NE(printed.find("\nGoto Scene data://levels/2/1/2_1.qsx\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("ERROR: "), std::string::npos);
  EXPECT_EQ(Next(), "data://levels/2/1/2_1.qsx");
  EXPECT_TRUE(Scene().mbEndScene);
  EXPECT_FALSE(HUDManager::GetRef().mbShowSkipNotice);
  EXPECT_STREQ(Profile().LastSceneLoaded, "levels/2/1/2_1");
  EXPECT_EQ(Profile().MaxSkulls[0], 12);
  EXPECT_EQ(Profile().CurrSkulls, 0);
  EXPECT_EQ(Scene().GetVariable(AddPooledString("skulls")), AddPooledString("0"));
  EXPECT_STREQ(mApp.GetProfile(0).LastSceneLoaded, "levels/1/0/1_0"); // only the current profile

  // A second application reads the file back, which proves that the change reached the disk and
  // not just the profile in memory.
  TolvApplication reloaded;
  testing::internal::CaptureStdout();
  EXPECT_EQ(reloaded.LoadProfiles(), 0);
  testing::internal::GetCapturedStdout();
  ExpectSameSaved(reloaded.GetProfile(1), Profile(), 1);
}

TEST_F(SceneChangeTest, QuotesAnywhereAreRemoved) {
  Run("exit.qsx");
  Goto("lev\"els/3/1/3_\"1\"");
  EXPECT_EQ(Next(), "data://levels/3/1/3_1.qsx");
}

TEST_F(SceneChangeTest, ANameThatIsNoLevelGoesToTheFirstLevelWithAnError) {
  for (const char* name : {"../../etc/passwd", "levels/../../secret", "data://levels/1/0/1_0", "/tmp/level",
                           "file:///tmp/level", "", "levels/1/0/1_0.qsx",
                           "levels/1/1/a_name_that_is_far_too_long_to_keep"}) {
    SCOPED_TRACE(name);
    // Starting from 1_3 makes the later check on the profile meaningful, since a fresh profile
    // already names 1_0.
    Run("exit.qsx", "levels/1/3/1_3");
    const std::string printed = Goto(name);
    // rfind with position 0 matches only at the start, so the error must be the first thing
    // printed.
    EXPECT_EQ(printed.rfind("ERROR: GotoScene: Entity '' asks for \"", 0), 0u) << printed;
    EXPECT_NE(printed.find("is not a level name (asked by the program); going to levels/1/0/1_0\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("\nGoto Scene data://levels/1/0/1_0.qsx\n"), std::string::npos) << printed;
    EXPECT_EQ(Next(), "data://levels/1/0/1_0.qsx");
    EXPECT_STREQ(Profile().LastSceneLoaded, "levels/1/0/1_0");
    EXPECT_TRUE(Scene().mbEndScene);
  }
}

TEST_F(SceneChangeTest, ReturnToMenuRestoresTheProfilesAndWritesNothing) {
  Run("exit.qsx", "levels/3/2/3_2");
  Goto("levels/3/3/3_3"); // saved on 3_3
  const std::string saved = ReadBytes(ProfilesPath());
  ASSERT_FALSE(saved.empty());
  // Undoes what Goto left behind, so that the end flag and the hidden notice checked below can
  // only come from ReturnToMenu.
  Scene().mbEndScene = false;
  HUDManager::GetRef().mbShowSkipNotice = true;
  // These two values exist only in memory. Returning to the menu must replace them with the saved
  // ones, 0 skulls and level 3_3.
  Profile().CurrSkulls = 14;
  std::snprintf(Profile().LastSceneLoaded, sizeof(Profile().LastSceneLoaded), "levels/4/1/4_1");

  testing::internal::CaptureStdout();
  mApp.ReturnToMenu();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Next(), "data://levels/menu/menu.qsx");
  EXPECT_TRUE(Scene().mbEndScene);
  EXPECT_FALSE(HUDManager::GetRef().mbShowSkipNotice);
  EXPECT_EQ(Profile().CurrSkulls, 0);
  EXPECT_STREQ(Profile().LastSceneLoaded, "levels/3/3/3_3");
  // Equal bytes show that neither the 14 skulls nor level 4_1 got into the file.
  EXPECT_EQ(ReadBytes(ProfilesPath()), saved);
}

TEST_F(SceneChangeTest, GotoExitTargetGoesToTheExitsTarget) {
  Run("exit.qsx");
  testing::internal::CaptureStdout();
  mApp.GotoExitTarget();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Next(), "data://levels/2/1/2_1.qsx"); // the target's quotes removed
  EXPECT_TRUE(Scene().mbEndScene);
  EXPECT_FALSE(HUDManager::GetRef().mbShowSkipNotice);
  EXPECT_TRUE(std::filesystem::exists(ProfilesPath()));
}

TEST_F(SceneChangeTest, WithoutAnExitOrItsVariablesNothingHappens) {
  for (const char* file : {"exit_plain.qsx", "noworld.qsx"}) {
    SCOPED_TRACE(file);
    Run(file);
    testing::internal::CaptureStdout();
    mApp.GotoExitTarget();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(Scene().mbEndScene);
    EXPECT_FALSE(Scene().mNextScenePath.IsSet());
    EXPECT_TRUE(HUDManager::GetRef().mbShowSkipNotice);
  }
  // Checked after both levels, so neither of them may have caused a save.
  EXPECT_FALSE(std::filesystem::exists(ProfilesPath()));
}

// The debug buttons act in the frame the chord is completed: three buttons
// down with at least one of them pressed in that poll.
TEST_F(SceneChangeTest, UpdateTakesTheExitOnceWhenAllThreeButtonsGoDown) {
  // This state belongs to the input manager and outlives each case, which is why every pass ends
  // by releasing the buttons.
  vix::lev2::InputState& input = vix::lev2::CInputManager::GetRef().GetInputDevice(0)->RefInputState();
  struct Case {
    std::initializer_list<int> held;    // down since an earlier poll
    std::initializer_list<int> pressed; // going down in this poll
    bool exits;
  };
  // Two buttons are never enough, in any pairing. Three exit when pressed together or when 114
  // joins 182 and 180 already down, but not when all three were down before the poll.
  for (const Case& c : {Case{{}, {}, false}, Case{{}, {182, 180}, false}, Case{{}, {180, 114}, false},
                        Case{{}, {182, 114}, false}, Case{{}, {182, 180, 114}, true},
                        Case{{182, 180}, {114}, true}, Case{{182, 180, 114}, {}, false}}) {
    SCOPED_TRACE(testing::Message() << c.held.size() << " held, " << c.pressed.size() << " pressed");
    Run("exit.qsx");
    for (int trigger : c.held)
      input.SetTrigger(trigger, 127);
    // The first cycle turns the held buttons into old presses; those set after it are new in the
    // second. For {182, 180} and {114}, the second poll finds all three down and only 114 newly
    // pressed.
    input.BeginCycle();
    for (int trigger : c.pressed)
      input.SetTrigger(trigger, 127);
    input.BeginCycle();
    testing::internal::CaptureStdout();
    mApp.Update();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Scene().mbEndScene, c.exits);
    EXPECT_EQ(Next(), c.exits ? "data://levels/2/1/2_1.qsx" : "(none)");
    // Held on into the next level's frames, the chord does nothing more.
    Run("exit.qsx");
    // No trigger is set before this poll, so buttons still down count as held and none as pressed.
    input.BeginCycle();
    testing::internal::CaptureStdout();
    mApp.Update();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Scene().mbEndScene);
    // Releases all three, whichever the case used, and polls once more so that the next case
    // starts with none down.
    for (int trigger : {182, 180, 114})
      input.SetTrigger(trigger, 0);
    input.BeginCycle();
  }
}

} // namespace
