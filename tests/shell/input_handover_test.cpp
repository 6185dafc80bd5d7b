// The players' pads handed over through the world controller, driven by the
// input controllables of a running scene under the game application: swap
// hands the pad to the next character (whose first update after that does
// nothing), leaving or losing the window focus drops it and pauses the game
// when no pad is left, and holding 173 keeps the player in the game.
#include "scene_testing.h"

#include "common/application/gamewindow.h"
#include "common/application/tolvapplication.h"
#include "common/archetypes/WorldController.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/menu/menumanager.h"
#include "testing/null_loader.h"
#include "testing/test_pad.h"

#include "vix/application/app_context.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

using tolv::ent::InputControllableInst;
using vixtest::TestPad;

// "world" with a world controller, then the characters named (each with a
// state-machine controllable without machine, health, a simple movable and
// an input controllable), started under a game application that is current
// while the fixture lives. The first character of the world's player order
// gets the pad, as the level start gives pad 0 to the lead.
class HandOver : public ::testing::Test {
protected:
  void Build(std::initializer_list<const char*> players) {
    vixtest::EnsureNullLoaderTarget();
    mpPrevious = vix::AppContextStack::GetRef().GetCurrentApplication();
    vix::AppContextStack::GetRef().SetCurrentApplication(&mApplication);
    Describe("world", {new tolv::WorldControllerData()});
    for (const char* name : players)
      Describe(name, {new tolv::ent::ChsmControllableData(), new tolv::ent::HealthControllableData(),
                      new tolv::ent::SimpleMovableData(),
                      new tolv::ent::InputControllableData(nullptr, nullptr, nullptr, nullptr)});
    mScene = std::make_unique<vix::ent::SceneInst>(&mData);
    testing::internal::CaptureStdout();
    mScene->ComposeEntities();
    mScene->LinkEntities();
    mScene->StartEntities();
    for (auto& item : mScene->GetEntities())
      mScene->ActivateEntity(item.second);
    Controller()->Startup(mScene.get());
    testing::internal::GetCapturedStdout();
    for (const char* name : players)
      Input(name)->mbEnabled = true;
    // Pad 0 on the lead, stored as the level start stores it.
    Input(*players.begin())->mpInputDevice = &mPad;
    Controller()->RebuildFollowers();
    MenuManager::SetPaused(false);
  }

  void TearDown() override {
    GameWindowActive = true;
    MenuManager::SetPaused(false);
    if (mScene != nullptr)
      mScene->StopEntities();
    mScene.reset();
    vix::AppContextStack::GetRef().SetCurrentApplication(mpPrevious);
  }

  void Describe(const char* name, std::initializer_list<vix::ent::ComponentData*> data) {
    auto* archetype = new shelltest::ShellArchetype();
    archetype->SetName((std::string("arch_") + name).c_str());
    for (vix::ent::ComponentData* item : data)
      archetype->GetComponentDataTable().AddComponent(item);
    mData.AddSceneObject(archetype);
    auto* description = new vix::ent::EntData();
    description->SetName(name);
    description->SetArchetype(archetype);
    mData.AddSceneObject(description);
  }

  InputControllableInst* Input(const char* name) {
    return mScene->FindEntity(vix::AddPooledString(name))->GetTypedComponent<InputControllableInst>();
  }
  tolv::WorldControllerInst* Controller() {
    return mScene->FindEntity(vix::AddPooledString("world"))->GetTypedComponent<tolv::WorldControllerInst>();
  }
  void Update(const char* name) {
    mScene->mfDeltaTime = 0.1f;
    testing::internal::CaptureStdout();
    Input(name)->Update(mScene.get());
    mOutput = testing::internal::GetCapturedStdout();
  }

  tolv::TolvApplication mApplication;
  vix::Application* mpPrevious = nullptr;
  vix::ent::SceneData mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
  TestPad mPad{0};
  std::string mOutput;
};

TEST_F(HandOver, SwapHandsThePadToTheNextCharacterWhoseFirstUpdateDoesNothing) {
  Build({"/player/grix", "/player/tobble"});
  ASSERT_EQ(mApplication.miNumControlledPlayers, 1);
  Input("/player/grix")->mpInputDevice = nullptr;
  Input("/player/grix")->SetInputDevice(&mPad);
  ASSERT_TRUE(Input("/player/grix")->ConsumeDeviceChanged());
  Input("/player/tobble")->mfRumbleTime = 0.3f;

  mPad.Press({178, 172});
  Update("/player/grix");
  EXPECT_EQ(Input("/player/grix")->GetInputDevice(), nullptr);
  EXPECT_EQ(Input("/player/tobble")->GetInputDevice(), &mPad);
  EXPECT_TRUE(Input("/player/tobble")->IsDeviceChanged()) << "handed over with the fresh mark";
  EXPECT_EQ(mApplication.mPlayerOrder[0], 1) << "tobble moves into the pad's slot";
  EXPECT_EQ(mApplication.mPlayerOrder[1], 0);

  // The swap button is still down in the same frame: the new character's
  // first update only clears the mark (and the rumble) and swaps nothing.
  Update("/player/tobble");
  EXPECT_FALSE(Input("/player/tobble")->IsDeviceChanged());
  EXPECT_EQ(Input("/player/tobble")->GetRumbleTime(), 0.0f);
  EXPECT_EQ(Input("/player/tobble")->GetInputDevice(), &mPad);
  EXPECT_EQ(mApplication.mPlayerOrder[0], 1);

  // Next frame, swap again: back to grix, with tobble's character index.
  mPad.Press({178});
  Input("/player/tobble")->miPlayerIndex = 1;
  Update("/player/tobble");
  EXPECT_EQ(Input("/player/grix")->GetInputDevice(), &mPad);
  EXPECT_EQ(Input("/player/tobble")->GetInputDevice(), nullptr);
}

// A leave button, or the window losing the focus, drops the pad unless 173
// is held; with no pad left the game pauses.
TEST_F(HandOver, LeavingDropsThePadUnlessTheStayButtonIsHeld) {
  const struct {
    const char* name;
    std::set<int> before, now;
    bool focus;
    bool kept;
  } rows[] = {{"leave_200", {}, {200}, true, false},
              {"leave_179", {}, {179}, true, false},
              {"leave_holding_173", {173}, {173, 200}, true, true},
              {"focus_lost", {}, {}, false, false},
              {"focus_lost_holding_173", {173}, {173}, false, true},
              {"nothing", {}, {}, true, true}};
  Build({"/player/grix", "/player/tobble"});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Input("/player/grix")->mpInputDevice = &mPad;
    Controller()->RebuildFollowers();
    mApplication.miNumControlledPlayers = 1;
    const int before = Controller()->GetNumControllers();
    MenuManager::SetPaused(false);
    mPad.Step(row.before);
    mPad.Step(row.now);
    GameWindowActive = row.focus;
    Update("/player/grix");
    GameWindowActive = true;
    EXPECT_EQ(Input("/player/grix")->GetInputDevice(), row.kept ? &mPad : nullptr);
    EXPECT_EQ(Controller()->GetNumControllers(), row.kept ? before : before - 1);
    if (!row.kept) {
      EXPECT_EQ(MenuManager::IsPaused(), before - 1 == 0) << "paused when no pad is left";
    }
  }
}

} // namespace
