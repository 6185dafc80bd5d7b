// The world controller's cinematics, game play, switches and skip watch.
#include "world_scene.h"

#include "common/components/camera/CameraMovable.h"
#include "common/components/camera/CineCamera.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/menu/hud.h"

#include <gtest/gtest.h>

namespace worldtest {
namespace {

using tolv::ent::InputControllableInst;

// Drives a world controller through its public calls and its per-frame update in a small level
// with four players, then reads the effects from the places they reach: the HUD, the players'
// components, the world's two cameras and the scene variables. GoogleTest builds a new fixture,
// and so a new scene, for each test, but the HUD is one shared object that outlives them. Its
// flags are therefore reset around each test. Most checks first force the opposite state by hand,
// so that a pass shows the controller made the change.
class WorldCinematic : public ::testing::Test {
protected:
  void SetUp() override {
    mScene.AddFourPlayers();
    mScene.AddWorld();
    mScene.App().miNumControlledPlayers = 0;
    mScene.StartLevel();
    // The reset follows StartLevel, so whatever the start does to the HUD is wiped and a test sees
    // just its own changes.
    HUDManager& hud = HUDManager::GetRef();
    hud.mbLetterbox = hud.mbShowSkipNotice = hud.mbShowHud = false;
    hud.meFadeMode = HUDManager::EFADE_NONE;
    // All four inputs begin enabled, so finding one disabled later can be put down to
    // StartCinematic.
    for (const char* name : {"grix", "tobble", "quorr", "kesh"})
      Input(name)->SetEnabled(true);
  }
  // Repeats the HUD reset, since the object stays alive and would carry a letterbox or a fade into
  // tests of other fixtures.
  void TearDown() override {
    HUDManager& hud = HUDManager::GetRef();
    hud.mbLetterbox = hud.mbShowSkipNotice = hud.mbShowHud = false;
    hud.meFadeMode = HUDManager::EFADE_NONE;
  }
  InputControllableInst* Input(const char* name) { return mScene.Player(name)->GetTypedComponent<InputControllableInst>(); }
  tolv::ent::SimpleMovableInst* Movable(const char* name) {
    return mScene.Player(name)->GetTypedComponent<tolv::ent::SimpleMovableInst>();
  }
  // Answers "(unset)" for a variable nobody wrote, which keeps that case apart from a written "0".
  std::string Variable(const char* name) {
    const vix::PoolString value = mScene.Scene().GetVariable(P(name));
    return value.IsSet() ? value.c_str() : "(unset)";
  }

  WorldScene mScene;
};

TEST_F(WorldCinematic, ACinematicStopsThePlayersAndTakesTheirControl) {
  tolv::WorldControllerInst& controller = mScene.Controller();
  // A nonzero motive and velocity give the cinematic something to clear; on a player at rest the
  // zero checks below would prove nothing.
  Movable("tobble")->SetMotive(Vec3(5, 0, 5));
  Movable("tobble")->SetVelocity(Vec3(1, 2, 3));
  controller.StartCinematic(P("intro"));
  EXPECT_TRUE(HUDManager::GetRef().mbLetterbox);
  EXPECT_EQ(HUDManager::GetRef().meFadeMode, HUDManager::EFADE_NONE) << "no fade was running";
  EXPECT_FALSE(controller.IsCollisionEnabled());
  EXPECT_TRUE(controller.IsCinematicRunning());
  EXPECT_FALSE(controller.IsCinematicSkippable());
  EXPECT_EQ(controller.GetCinematicName(), P("intro"));
  EXPECT_FALSE(controller.IsConveyorEnabled()) << "conveyors stop during a cinematic";
  for (const char* name : {"grix", "tobble", "quorr", "kesh"}) {
    EXPECT_FALSE(Input(name)->IsEnabled()) << name;
    EXPECT_EQ(mScene.Player(name)->GetTypedComponent<tolv::ent::FollowControllableInst>()->GetFollowedEntity(),
              nullptr)
        << name;
  }
  EXPECT_EQ(Movable("tobble")->GetMotive(), Vec3(0, 0, 0));
  EXPECT_EQ(Movable("tobble")->GetVelocity(), Vec3(0, 0, 0));
}

TEST_F(WorldCinematic, StartingDuringAFadeFadesIn) {
  // Even with a length of zero the fade out leaves a mode other than EFADE_NONE, which the
  // assertion confirms before the cinematic starts. That mode is what separates this case from the
  // previous test, where no fade in begins.
  HUDManager::GetRef().FadeOut(0.0f);
  ASSERT_NE(HUDManager::GetRef().meFadeMode, HUDManager::EFADE_NONE);
  mScene.Controller().StartCinematic(P("intro"));
  EXPECT_EQ(HUDManager::GetRef().meFadeMode, HUDManager::EFADE_IN);
  EXPECT_FLOAT_EQ(HUDManager::GetRef().mfFadeTime, 2.0f);
}

TEST_F(WorldCinematic, GamePlayGivesControlBackAndRebuildsTheFollowers) {
  tolv::WorldControllerInst& controller = mScene.Controller();
  controller.StartCinematic(P("intro"));
  // Raised by hand so that StartGamePlay has a notice to take down.
  HUDManager::GetRef().mbShowSkipNotice = true;
  controller.StartGamePlay();
  EXPECT_TRUE(HUDManager::GetRef().mbShowHud);
  EXPECT_FALSE(HUDManager::GetRef().mbLetterbox);
  EXPECT_FALSE(HUDManager::GetRef().mbShowSkipNotice);
  EXPECT_TRUE(controller.IsCollisionEnabled());
  EXPECT_FALSE(controller.IsCinematicRunning());
  EXPECT_TRUE(controller.IsConveyorEnabled());
  EXPECT_TRUE(Input("quorr")->IsEnabled());
  EXPECT_EQ(mScene.Player("quorr")->GetTypedComponent<tolv::ent::FollowControllableInst>()->GetFollowedEntity(),
            mScene.Player("grix"));
  // Reads "0" and not "(unset)": the variable is written when game play starts.
  EXPECT_EQ(Variable("PauseAllEnemies"), "0");
}

TEST_F(WorldCinematic, GamePlayHandsTheCameraBackFromTheCinematicCamera) {
  vix::ent::Entity* world = mScene.Find("world");
  auto* game = world->GetTypedComponent<tolv::ent::CameraMovableInst>();
  auto* cine = world->GetTypedComponent<tolv::ent::CineCameraMovableInst>();
  mScene.Controller().StartCinematic(P("intro"));
  // These two flags imitate a cinematic camera that has taken over: the game camera off, the other
  // playing. StartGamePlay has to flip both.
  game->mbEnabled = false;
  cine->mbPlaying = true;
  mScene.Controller().StartGamePlay();
  EXPECT_TRUE(game->mbEnabled);
  EXPECT_FALSE(cine->mbPlaying);
  ASSERT_EQ(game->mTargets.size(), 1u) << "the controlled character is framed once";
  EXPECT_EQ(game->mTargets[0], mScene.Player("grix"));
}

TEST_F(WorldCinematic, TheCameraLockIsCopiedEveryFrame) {
  auto* game = mScene.Find("world")->GetTypedComponent<tolv::ent::CameraMovableInst>();
  // The accessor hands out const data, so the cast is needed to change the lock. The change goes
  // into the data alone, and the camera follows at the next DoUpdate.
  auto& data = const_cast<tolv::WorldControllerData&>(*mScene.Controller().GetWorldControllerData());
  data.SetLockCamera(true);
  mScene.Controller().DoUpdate(&mScene.Scene());
  EXPECT_TRUE(game->mbLocked);
  // Clearing the lock shows that the copy works in both directions and does not latch once set.
  data.SetLockCamera(false);
  mScene.Controller().DoUpdate(&mScene.Scene());
  EXPECT_FALSE(game->mbLocked);
}

TEST_F(WorldCinematic, TheSwitchesAndThePauseVariable) {
  tolv::WorldControllerInst& controller = mScene.Controller();
  EXPECT_TRUE(controller.IsConveyorEnabled());
  controller.SetConveyorEnabled(false);
  EXPECT_FALSE(controller.IsConveyorEnabled());
  controller.PauseAllEnemies(true);
  EXPECT_EQ(Variable("PauseAllEnemies"), "1");
  controller.PauseAllEnemies(false);
  EXPECT_EQ(Variable("PauseAllEnemies"), "0");
  controller.AllowSkipCinematic();
  EXPECT_TRUE(controller.IsCinematicSkippable());
}

TEST_F(WorldCinematic, ThePendingDebugCinematicStartsOnTheNextUpdate) {
  tolv::WorldControllerInst& controller = mScene.Controller();
  // The flag is a request that a single DoUpdate uses up: it clears the flag, starts the cinematic
  // named "debugcine" and pauses the enemies.
  controller.SetDebugCinePending(true);
  controller.DoUpdate(&mScene.Scene());
  EXPECT_FALSE(controller.IsDebugCinePending());
  EXPECT_TRUE(controller.IsCinematicRunning());
  EXPECT_EQ(controller.GetCinematicName(), P("debugcine"));
  EXPECT_EQ(Variable("PauseAllEnemies"), "1");
}

TEST_F(WorldCinematic, SkipShowsTheNoticeUnlessHeldTriggersMakeItSkippable) {
  struct Case {
    std::initializer_list<int> pressed;
    bool skippable;
    bool notice;
  };
  // Code 172 alone, or with only one of the other two, brings up the notice. All of 172, 182 and
  // 180 make the cinematic skippable and show no notice, while 182 and 180 without 172 do nothing.
  const Case cases[] = {
      {{}, false, false},
      {{172}, false, true},
      {{182, 180}, false, false},
      {{172, 182}, false, true},
      {{172, 182, 180}, true, false},
  };
  for (const Case& c : cases) {
    tolv::WorldControllerInst& controller = mScene.Controller();
    // Every row starts the cinematic anew and lowers the notice, because the second row leaves it
    // up and the third expects it down.
    controller.StartCinematic(P("intro"));
    HUDManager::GetRef().mbShowSkipNotice = false;
    // The release comes first so that a row holds just its own codes: 172 still down from the
    // second row would complete the third row's 182 and 180 into the set that the last row expects
    // to be skippable.
    ReleaseAll();
    Press(0, c.pressed);
    controller.DoUpdate(&mScene.Scene());
    EXPECT_EQ(controller.IsCinematicSkippable(), c.skippable) << c.pressed.size();
    EXPECT_EQ(HUDManager::GetRef().mbShowSkipNotice, c.notice) << c.pressed.size();
    EXPECT_TRUE(controller.IsCinematicRunning()) << "skipping does not end the cinematic";
  }
}

TEST_F(WorldCinematic, ASkippableCinematicHidesTheNoticeOnSkip) {
  tolv::WorldControllerInst& controller = mScene.Controller();
  controller.StartCinematic(P("intro"));
  // Given after the start, because a cinematic that has just started is expected not to be
  // skippable.
  controller.AllowSkipCinematic();
  HUDManager::GetRef().mbShowSkipNotice = true;
  // The same single code that raises the notice in the table's second row takes it down here, as
  // the cinematic may already be skipped.
  Press(0, {172});
  controller.DoUpdate(&mScene.Scene());
  EXPECT_FALSE(HUDManager::GetRef().mbShowSkipNotice);
}

} // namespace
} // namespace worldtest
