// A level read from its file: the four characters from player archetype
// files, an enemy actor and a prop through reference archetypes, their state
// machines from machine files, and the world controller finding and handing
// over between them.
#include "world_scene.h"

#include "common/archetypes/ActorArchetype.h"
#include "common/archetypes/PlayerArchetype.h"
#include "common/archetypes/PropArchetype.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "testing/chsm_testing.h"

#include "pkg/ent/archetypeasset.h"
#include "vix/application/app_context.h"
#include "vix/lev2/input/input_manager.h"
#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace worldtest {
namespace {

// The file is read in binary mode so that its bytes are passed on unchanged. If it cannot be
// opened the result is an empty string, with no error raised here.
std::string ReadFile(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::stringstream text;
  text << input.rdbuf();
  return text.str();
}

// Serves the fixture's archetype and machine files as "data://".
void ServeLevelFiles() {
  // The initializer of a local static runs once per process, so the files are written for the
  // first test and found ready by later ones. The returned value just gives the static something
  // to hold.
  static bool sDone = [] {
    const std::string dir = std::string(vixtest::TestDataDir()) + "/world/";
    for (const char* name : {"grix", "tobble", "quorr", "kesh", "grunt", "crate"})
      chsmtest::WriteDataFile(std::string("archetypes/") + name + ".qsx",
                              ReadFile(dir + "archetypes/" + name + ".qsx"));
    // All five machines are copies of one file, so they differ by path and not by content.
    for (const char* name : {"grix", "tobble", "quorr", "kesh", "enemy"})
      chsmtest::WriteDataFile(std::string("chsms/") + name + ".qsx", ReadFile(dir + "character.qsx"));
    return true;
  }();
  (void)sDone;
}

class WorldLevel : public ::testing::Test {
protected:
  void SetUp() override {
    // The archetype classes and the served files must be ready before the level is loaded, because
    // the level refers to both.
    InitializeArchetypesOnce();
    ServeLevelFiles();
    ReleaseAll();
    mpPrevious = vix::AppContextStack::GetRef().GetCurrentApplication();
    vix::AppContextStack::GetRef().SetCurrentApplication(&mApplication);
    const std::string path = std::string(vixtest::TestDataDir()) + "/world/level.qsx";
    // Output is captured while loading, so a normal run stays quiet; if the load fails, the
    // captured text becomes part of the failure message.
    testing::internal::CaptureStdout();
    // The cast gives null both for a failed load and for an object of another type, and the
    // assertion then leaves the set-up before a scene is made.
    mData.reset(dynamic_cast<vix::ent::SceneData*>(vix::LoadObject(path.c_str())));
    ASSERT_NE(mData, nullptr) << testing::internal::GetCapturedStdout();
    mScene = std::make_unique<vix::ent::SceneInst>(mData.get());
    mScene->SetMode(2);
    Controller().Startup(mScene.get());
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    // The scene is null when the set-up stopped at its assertion. Otherwise its entities are
    // stopped first, and the scene goes before the data it was built from.
    if (mScene != nullptr)
      mScene->StopEntities();
    mScene.reset();
    mData.reset();
    vix::AppContextStack::GetRef().SetCurrentApplication(mpPrevious);
    ReleaseAll();
  }
  vix::ent::Entity* Find(const char* name) const { return mScene->FindEntity(P(name)); }
  tolv::WorldControllerInst& Controller() const {
    // This relies on the level having an entity named "world" that carries the controller; neither
    // lookup is checked.
    return *Find("world")->GetTypedComponent<tolv::WorldControllerInst>();
  }

  tolv::TolvApplication mApplication;
  // The application that was current before the test, put back in TearDown so that the stack does
  // not keep pointing to this fixture's member.
  vix::Application* mpPrevious = nullptr;
  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
};

// Recognition has to work through what the level file names: the grunt counts as an enemy and the
// crate as a prop although both come through reference archetypes, and a character is a player
// without also being an enemy.
TEST_F(WorldLevel, TheCharactersAreFoundRecognisedAndComposed) {
  const auto& players = Controller().GetPlayers();
  ASSERT_EQ(players.size(), 4u);
  for (const char* name : {"/player/grix", "/player/tobble", "/player/quorr", "/player/kesh"}) {
    vix::ent::Entity* player = Find(name);
    EXPECT_TRUE(Controller().EntityIsPlayer(player)) << name;
    EXPECT_FALSE(Controller().EntityIsEnemy(player)) << name;
    EXPECT_NE(player->GetTypedComponent<tolv::ent::InputControllableInst>(), nullptr) << name;
    EXPECT_NE(player->GetTypedComponent<tolv::ent::ChsmControllableInst>()->GetInstance(), nullptr) << name;
  }
  EXPECT_TRUE(Controller().EntityIsEnemy(Find("grunt")));
  EXPECT_FALSE(Controller().EntityIsPlayer(Find("grunt")));
  EXPECT_FALSE(Controller().EntityIsEnemy(Find("crate")));
  EXPECT_TRUE(tolv::IsPropArchetype(Find("crate")->GetArchetype()));
  EXPECT_FLOAT_EQ(Controller().GetWorldControllerData()->GetPushoutForce(), 500.0f);
  EXPECT_FLOAT_EQ(Controller().GetWorldControllerData()->GetPushoutDist(), 30.0f);
}

TEST_F(WorldLevel, TheSwapTriggerFiresOnTheCharacterThatReceivesThePad) {
  ASSERT_EQ(Find("/player/grix")->GetTypedComponent<tolv::ent::InputControllableInst>()->GetInputDevice(),
            vix::lev2::CInputManager::GetRef().GetInputDevice(0));
  testing::internal::CaptureStdout();
  // Grix moves back one place per exchange. Tobble takes the first slot and the pad in the first
  // one, then Quorr and Kesh each move ahead of Grix.
  Controller().SwapToNextPlayer(0, 0);
  // The first pass hands the pad over; the later ones move the next free
  // characters forward, the order printed after each exchange.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "TOBBLE GRIX QUORR KESH \nTOBBLE QUORR GRIX KESH \nTOBBLE QUORR KESH GRIX \n");
  auto* tobble = Find("/player/tobble")->GetTypedComponent<tolv::ent::ChsmControllableInst>();
  auto* grix = Find("/player/grix")->GetTypedComponent<tolv::ent::ChsmControllableInst>();
  // The trigger is read directly after the swap, with no scene update between. It is set on the
  // receiver alone; Grix, who gave the pad away, must not have it.
  EXPECT_TRUE(tobble->IsTriggerActive(tobble->FindTriggerQuiet(P("/Machine/Trigger/Swap"))));
  EXPECT_FALSE(grix->IsTriggerActive(grix->FindTriggerQuiet(P("/Machine/Trigger/Swap"))));
}

} // namespace
} // namespace worldtest
