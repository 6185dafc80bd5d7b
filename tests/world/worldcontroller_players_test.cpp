// The world controller's players: start-up, followers, pad attach, detach
// and swap, recognition and the nearest player.
#include "world_scene.h"

#include "common/archetypes/ActorArchetype.h"
#include "common/archetypes/PlayerArchetype.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/PlayerFollowVishack.h"
#include "common/archetypes/PropArchetype.h"
#include "common/components/control/SimpleMovable.h"
#include "common/archetypes/WorldShell.h"
#include "common/menu/menumanager.h"

#include "pkg/chsm/machine.h"
#include "pkg/ent/archetypeasset.h"
#include "vix/lev2/input/input_manager.h"

#include <gtest/gtest.h>

namespace worldtest {
namespace {

using tolv::ent::FollowControllableInst;
using tolv::ent::InputControllableInst;

// The input manager owns the pads, and the tests compare these pointers to see which pad a
// character holds.
vix::lev2::CInputDevice* Pad(int k) { return vix::lev2::CInputManager::GetRef().GetInputDevice(k); }

class WorldPlayers : public ::testing::Test {
protected:
  // The scene is filled but not started, so a test can still change the application's slots and
  // count, or add entities, before calling StartUp.
  void SetUp() override {
    mScene.AddFourPlayers();
    mScene.AddWorld();
  }
  // Starts the scene and the controller's start-up.
  void StartUp() { mScene.StartLevel(); }
  InputControllableInst* Input(const char* name) {
    return mScene.Player(name)->GetTypedComponent<InputControllableInst>();
  }
  // Who each character follows, in index order: the followed character's
  // name or "-".
  std::string Following() {
    std::string out;
    for (const char* name : {"grix", "tobble", "quorr", "kesh"}) {
      vix::ent::Entity* followed =
          mScene.Player(name)->GetTypedComponent<FollowControllableInst>()->GetFollowedEntity();
      // The first 8 characters are the "/player/" prefix, so "/player/grix" becomes "grix". A
      // followed entity with a name shorter than that would make substr throw.
      out += followed == nullptr ? std::string("-") : std::string(followed->GetName().c_str()).substr(8);
      out += " ";
    }
    return out;
  }
  std::string Order() {
    // The digit at position k is the index of the character in slot k: "2013" means that Quorr
    // holds slot 0 and Grix slot 1.
    std::string out;
    for (int32_t k : mScene.App().mPlayerOrder)
      out += std::to_string(k);
    return out;
  }
  void SetOrder(std::initializer_list<int32_t> order, std::initializer_list<bool> flags, int32_t count) {
    // The order maps slots to character indices, and the flags belong to slots, not to characters.
    // The lists are copied without a length check, so they must not be longer than the arrays. Set
    // them before StartUp, which reads them.
    std::copy(order.begin(), order.end(), mScene.App().mPlayerOrder.begin());
    std::copy(flags.begin(), flags.end(), mScene.App().mPlayerHasController.begin());
    mScene.App().miNumControlledPlayers = count;
  }
  // Zero health is what makes a character count as dead for the swap, the nearest-player search
  // and the active-player test.
  void Kill(const char* name) { mScene.Player(name)->GetTypedComponent<tolv::ent::HealthControllableInst>()->SetHealth(0); }

  // Outlives the scene, whose reference archetype points to it.
  std::unique_ptr<vix::ent::ArchetypeAsset> mAsset;
  WorldScene mScene;
};

// A count of 0 does not leave the level without a lead: start-up gives pad 0 to the character in
// slot 0 and raises the count to 1. Slot queries outside the range, such as 4 and -1, answer
// false.
TEST_F(WorldPlayers, StartUpFromNoControllerGivesPadZeroToGrixAndTheOthersFollowHim) {
  mScene.App().miNumControlledPlayers = 0;
  StartUp();
  const auto& players = mScene.Controller().GetPlayers();
  ASSERT_EQ(players.size(), 4u);
  EXPECT_EQ(players[0], mScene.Player("grix"));
  EXPECT_EQ(players[3], mScene.Player("kesh"));
  EXPECT_EQ(Order(), "0123");
  EXPECT_EQ(Input("grix")->GetInputDevice(), Pad(0));
  EXPECT_FALSE(Input("grix")->IsDeviceChanged()) << "start-up stores the device without the fresh mark";
  EXPECT_EQ(Input("tobble")->GetInputDevice(), nullptr);
  EXPECT_EQ(Input("quorr")->GetPlayerIndex(), 2);
  EXPECT_EQ(Following(), "- grix grix grix ");
  EXPECT_EQ(mScene.App().miNumControlledPlayers, 1);
  EXPECT_EQ(mScene.Controller().GetNumControllers(), 1);
  EXPECT_TRUE(mScene.Controller().SlotHasController(0));
  EXPECT_FALSE(mScene.Controller().SlotHasController(1));
  EXPECT_FALSE(mScene.Controller().SlotHasController(4));
  EXPECT_FALSE(mScene.Controller().SlotHasController(-1));
}

TEST_F(WorldPlayers, TwoPadsShareTheFollowersInTurn) {
  // Slot 0 names character 2 and slot 1 character 0, so the pads go to Quorr and Grix, in that
  // order, while Tobble and Kesh are left to follow.
  SetOrder({2, 0, 1, 3}, {true, true, false, false}, 2);
  StartUp();
  // Slot 0 holds quorr (pad 0), slot 1 grix (pad 1): in index order the
  // first follower (tobble) takes grix, the second (kesh) quorr.
  EXPECT_EQ(Input("quorr")->GetInputDevice(), Pad(0));
  EXPECT_EQ(Input("grix")->GetInputDevice(), Pad(1));
  EXPECT_EQ(Following(), "- grix - quorr ");
  EXPECT_EQ(mScene.App().miNumControlledPlayers, 2);
}

// The player list holds just the characters that the level has, closed up in index order. Tobble
// therefore becomes player 0 and receives pad 0, which would be Grix's in a full level. A separate
// scene is needed because the fixture's own already holds all four.
TEST_F(WorldPlayers, MissingCharactersMoveTheLaterOnesDown) {
  WorldScene scene;
  scene.AddPlayer("tobble", "tobble");
  scene.AddPlayer("kesh", "kesh");
  scene.AddWorld();
  scene.App().miNumControlledPlayers = 0;
  scene.StartLevel();
  ASSERT_EQ(scene.Controller().GetPlayers().size(), 2u);
  EXPECT_EQ(scene.Controller().GetPlayers()[0], scene.Player("tobble"));
  EXPECT_EQ(scene.Player("tobble")->GetTypedComponent<InputControllableInst>()->GetInputDevice(), Pad(0));
}

TEST_F(WorldPlayers, ALevelWithoutPlayersResetsTheCountForTheNextLevel) {
  WorldScene scene;
  scene.AddWorld();
  // The count lives in the application and survives from level to level, so a stale 3 has to be
  // cleared even where nobody can take a pad.
  scene.App().miNumControlledPlayers = 3;
  scene.StartLevel();
  EXPECT_TRUE(scene.Controller().GetPlayers().empty());
  EXPECT_EQ(scene.App().miNumControlledPlayers, 0);
  // The hand-over does nothing without players.
  scene.Controller().SwapToNextPlayer(0, 0);
  scene.Controller().RumbleControllers();
  Press(0, {172});
  scene.Controller().PollControllerAttach();
  EXPECT_FALSE(scene.Controller().SlotHasController(0));
}

// A device given through SetInputDevice carries a fresh mark, and the attach poll spends one press
// on clearing it before a later press can attach the pad. Start-up stores the device without that
// mark, so the test sets it on purpose.
TEST_F(WorldPlayers, PadZeroAttachesOnlyAfterTheFreshMarkIsRead) {
  StartUp();
  Input("grix")->SetEnabled(true);
  // Grix has pad 0 already: pressing does nothing.
  Press(0, {172});
  mScene.Controller().PollControllerAttach();
  EXPECT_EQ(mScene.Controller().GetNumControllers(), 1);

  // The pad is lost; the component was given it through SetInputDevice
  // before, so its fresh mark is set.
  Input("grix")->SetInputDevice(Pad(0));
  ReleaseAll();
  testing::internal::CaptureStdout();
  mScene.Controller().DetachController(0, 0);
  testing::internal::GetCapturedStdout();
  // Losing a pad pauses the menus, and attaching waits while they are paused, so the polls below
  // would do nothing without this.
  MenuManager::SetPaused(false);
  EXPECT_EQ(Input("grix")->GetInputDevice(), nullptr);
  EXPECT_EQ(mScene.Controller().GetNumControllers(), 0);

  Press(0, {181});
  mScene.Controller().PollControllerAttach();
  EXPECT_EQ(Input("grix")->GetInputDevice(), nullptr) << "the first press only clears the fresh mark";
  // The buttons are released between the two presses so that the second counts as a new press and
  // not as one still held.
  ReleaseAll();
  Press(0, {183});
  mScene.Controller().PollControllerAttach();
  EXPECT_EQ(Input("grix")->GetInputDevice(), Pad(0));
  EXPECT_EQ(mScene.Controller().GetNumControllers(), 1);
  EXPECT_EQ(Following(), "- grix grix grix ");
}

TEST_F(WorldPlayers, AttachWaitsWhileTheMenusArePausedOrTheInputIsOff) {
  StartUp();
  // The field is written directly because SetInputDevice would set the fresh mark, and the last
  // poll would then clear the mark instead of attaching the pad.
  Input("grix")->mpInputDevice = nullptr;
  // One press serves all three polls, so the pause and the disabled input are what hold back the
  // first two.
  Press(0, {178});
  MenuManager::SetPaused(true);
  mScene.Controller().PollControllerAttach();
  MenuManager::SetPaused(false);
  EXPECT_EQ(Input("grix")->GetInputDevice(), nullptr);
  Input("grix")->SetEnabled(false);
  mScene.Controller().PollControllerAttach();
  EXPECT_EQ(Input("grix")->GetInputDevice(), nullptr);
  Input("grix")->SetEnabled(true);
  mScene.Controller().PollControllerAttach();
  EXPECT_EQ(Input("grix")->GetInputDevice(), Pad(0));
}

// With -1 as the second argument no pad is reported lost. While another lead remains, the
// followers are dealt out again and the game runs on: Tobble, who led from slot 1, joins Quorr and
// Kesh behind Grix. Once the last pad is gone the game pauses.
TEST_F(WorldPlayers, DetachWithoutALostPadRebuildsOrPauses) {
  SetOrder({0, 1, 2, 3}, {true, true, false, false}, 2);
  StartUp();
  mScene.Controller().DetachController(1, -1);
  EXPECT_FALSE(MenuManager::IsPaused());
  EXPECT_EQ(Input("tobble")->GetInputDevice(), nullptr);
  EXPECT_EQ(Following(), "- grix grix grix ");
  mScene.Controller().DetachController(0, -1);
  EXPECT_TRUE(MenuManager::IsPaused()) << "no controller left";
  MenuManager::SetPaused(false);
}

// What the message box was opened with.
std::string gDialog;
void RecordDialog(vix::PoolString text, int32_t type, float width, float height) {
  // The sizes are cut to integers first, because to_string on a float would add six decimals.
  gDialog = std::string(text.c_str()) + "|" + std::to_string(type) + "|" + std::to_string(int(width)) + "x" +
            std::to_string(int(height));
}

TEST_F(WorldPlayers, ALostPadOpensTheMessageAndPausesWithoutRebuilding) {
  SetOrder({0, 1, 2, 3}, {true, true, false, false}, 2);
  StartUp();
  tolv::WorldShell& shell = tolv::WorldShell::Get();
  // The shell is shared by the whole process, so its dialog function is saved, replaced for one
  // call and put back before the checks. The replacement is a plain function that cannot capture
  // anything, so it leaves its text in a global.
  auto* const open = shell.mOpenDialog;
  shell.mOpenDialog = RecordDialog;
  gDialog.clear();
  mScene.Controller().DetachController(1, 3);
  shell.mOpenDialog = open;
  EXPECT_TRUE(MenuManager::IsPaused());
  EXPECT_EQ(gDialog, std::string(kLostPadText) + "|0|600x400");
  // At the start Quorr was given to Grix and Kesh to Tobble. Kesh still follows Tobble here
  // although Tobble has lost the pad, whereas a detach without a lost pad would have moved both
  // behind Grix.
  EXPECT_EQ(Following(), "- - grix tobble ") << "the followers stay as they were";
  MenuManager::SetPaused(false);
}

// The lead's pad found unplugged in its update: the pad is taken from it
// with the message, the game pauses, and no button of the frame counts.
TEST_F(WorldPlayers, ThePadOfALeadFoundLostIsTakenWithTheMessage) {
  StartUp();
  InputControllableInst* lead = Input("grix");
  ASSERT_EQ(lead->GetInputDevice(), Pad(0));
  lead->SetEnabled(true);
  // The rumble time starts above zero so that the zero checked later shows that losing the pad
  // stops the rumble.
  lead->SetRumbleTime(0.3f);
  vix::lev2::InputState& state = Pad(0)->RefInputState();
  state.MarkLost();
  tolv::WorldShell& shell = tolv::WorldShell::Get();
  auto* const open = shell.mOpenDialog;
  shell.mOpenDialog = RecordDialog;
  gDialog.clear();
  // Nothing calls DetachController here: the component's own update notices the loss and reaches
  // the same message, pause and controller count.
  lead->DoUpdate(&mScene.Scene());
  shell.mOpenDialog = open;
  // The pad belongs to the input manager and outlives this test, so its state is cleared for the
  // tests that follow.
  state.ClearEdges();
  EXPECT_TRUE(MenuManager::IsPaused());
  EXPECT_EQ(gDialog, std::string(kLostPadText) + "|0|600x400");
  EXPECT_EQ(lead->GetInputDevice(), nullptr);
  EXPECT_EQ(lead->GetRumbleTime(), 0.0f);
  EXPECT_EQ(mScene.Controller().GetNumControllers(), 0);
  MenuManager::SetPaused(false);
}

// The search starts at the slot after the lead's and passes over the dead Tobble, so Quorr takes
// slot 0 and the pad. Unlike start-up, the swap sets the fresh mark and the Swap trigger on the
// receiver.
TEST_F(WorldPlayers, SwapHandsThePadToTheNextLiveFreeCharacter) {
  StartUp();
  Kill("tobble");
  testing::internal::CaptureStdout();
  mScene.Controller().SwapToNextPlayer(0, 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Input("quorr")->GetInputDevice(), Pad(0));
  EXPECT_TRUE(Input("quorr")->IsDeviceChanged());
  EXPECT_EQ(Input("grix")->GetInputDevice(), nullptr);
  auto* chsm = mScene.Player("quorr")->GetTypedComponent<tolv::ent::ChsmControllableInst>();
  EXPECT_TRUE(chsm->IsTriggerActive(chsm->FindTriggerQuiet(P("/Machine/Trigger/Swap"))));
  EXPECT_EQ(Order().substr(0, 1), "2");
  EXPECT_EQ(printed.substr(0, 6), "QUORR ");
  // The former lead is dealt out again with the other followers, so Grix now has somebody to
  // follow.
  EXPECT_EQ(Following().substr(0, 2), "qu") << "grix now follows quorr";
}

// With no living candidate there is no exchange: nothing is printed, and the order and the pad
// stay as they were. The dead characters still follow Grix, since the follower rebuild does not
// look at health.
TEST_F(WorldPlayers, SwapWithNobodyFreeOnlyRebuildsTheFollowers) {
  StartUp();
  Kill("tobble");
  Kill("quorr");
  Kill("kesh");
  testing::internal::CaptureStdout();
  mScene.Controller().SwapToNextPlayer(0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Input("grix")->GetInputDevice(), Pad(0));
  EXPECT_EQ(Order(), "0123");
  EXPECT_EQ(Following(), "- grix grix grix ");
}

TEST_F(WorldPlayers, SwapInALevelWithTwoCharactersStaysWithinThem) {
  // Slot arithmetic wraps modulo 4: from slot 1 of two players the next
  // slots are 2 and 3, which name no character of this level.
  WorldScene scene;
  scene.AddPlayer("grix", "grix");
  scene.AddPlayer("tobble", "tobble");
  scene.AddWorld();
  scene.App().miNumControlledPlayers = 0;
  scene.StartLevel();
  testing::internal::CaptureStdout();
  scene.Controller().SwapToNextPlayer(1, 0);
  scene.Controller().SwapToNextPlayer(0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(scene.Player("tobble")->GetTypedComponent<InputControllableInst>()->GetInputDevice(), Pad(0));
  // Tobble and Grix have changed slots, and both entries still name characters that this level
  // has.
  EXPECT_EQ(scene.App().mPlayerOrder[0], 1);
  EXPECT_EQ(scene.App().mPlayerOrder[1], 0);
}

// Followers get the rumble time as well, although they hold no pad at that moment.
TEST_F(WorldPlayers, RumbleGivesEveryPlayerTheFixedTime) {
  StartUp();
  mScene.Controller().RumbleControllers();
  for (const char* name : {"grix", "tobble", "quorr", "kesh"})
    EXPECT_FLOAT_EQ(Input(name)->GetRumbleTime(), 0.3f) << name;
}

// Two conditions make a player: a player archetype and the state machine of one of the four
// characters. The stranger meets the first alone, the grunt neither. An enemy is recognised by its
// actor archetype, also when that is reached through a reference.
TEST_F(WorldPlayers, RecognitionNeedsTheArchetypeAndACharacterMachine) {
  mScene.AddPlayer("stranger", "enemy");
  auto* enemyChsm = new tolv::ent::ChsmControllableData();
  enemyChsm->SetComponentAsset(mScene.Machine("data://chsms/enemy"));
  vix::ent::Archetype* actor = mScene.AddArchetype(new tolv::ActorArchetype(), "arch_actor", {enemyChsm});
  mScene.Place("grunt", actor);
  // The reference points to the asset and the asset to the grunt's own archetype, so both grunts
  // share one definition. The asset belongs to the fixture and not to the scene.
  mAsset = std::make_unique<vix::ent::ArchetypeAsset>();
  mAsset->SetArchetype(actor);
  auto* reference = new vix::ent::ReferenceArchetype();
  reference->SetAsset(mAsset.get());
  mScene.AddArchetype(reference, "arch_ref", {}, false);
  mScene.Place("grunt2", reference);
  StartUp();
  const tolv::WorldControllerInst& controller = mScene.Controller();
  EXPECT_TRUE(controller.EntityIsPlayer(mScene.Player("kesh")));
  EXPECT_FALSE(controller.EntityIsPlayer(mScene.Find("/player/stranger"))) << "not a character's machine";
  EXPECT_FALSE(controller.EntityIsPlayer(mScene.Find("grunt")));
  EXPECT_FALSE(controller.EntityIsPlayer(nullptr));
  EXPECT_TRUE(controller.EntityIsEnemy(mScene.Find("grunt")));
  EXPECT_TRUE(controller.EntityIsEnemy(mScene.Find("grunt2"))) << "through the reference";
  EXPECT_FALSE(controller.EntityIsEnemy(mScene.Find("/player/stranger"))) << "a player archetype";
  EXPECT_FALSE(controller.EntityIsEnemy(mScene.Find("world")));
}

// The conditions are switched one at a time: Tobble becomes active when he stops following and
// inactive again on death, while Grix, a living lead, drops out as soon as a warp starts. An
// entity that is no character, like the world, is simply not active.
TEST_F(WorldPlayers, AnActivePlayerLeadsLivesAndIsNotWarping) {
  StartUp();
  EXPECT_TRUE(tolv::IsActivePlayer(mScene.Player("grix")));
  EXPECT_FALSE(tolv::IsActivePlayer(mScene.Player("tobble"))) << "follows grix";
  mScene.Player("tobble")->GetTypedComponent<FollowControllableInst>()->SetFollowedEntity(nullptr);
  EXPECT_TRUE(tolv::IsActivePlayer(mScene.Player("tobble")));
  Kill("tobble");
  EXPECT_FALSE(tolv::IsActivePlayer(mScene.Player("tobble")));
  mScene.Player("grix")->GetTypedComponent<tolv::ent::PlayerFollowVishackComponentInst>()->StartWarp(Vec3());
  EXPECT_FALSE(tolv::IsActivePlayer(mScene.Player("grix")));
  EXPECT_FALSE(tolv::IsActivePlayer(mScene.Find("world")));
}

TEST_F(WorldPlayers, TheNearestLivingPlayerWinsTiesGoToTheFirst) {
  mScene.Place("probe", mScene.AddArchetype(new tolv::PropArchetype(), "arch_probe"), Vec3(140, 0, 0));
  StartUp();
  vix::ent::Entity* probe = mScene.Find("probe");
  // Tobble is following Grix and is still chosen, so the search looks for living players and not
  // just for active ones.
  EXPECT_EQ(mScene.Controller().GetNearestPlayer(probe), mScene.Player("tobble"));
  Kill("tobble");
  EXPECT_EQ(mScene.Controller().GetNearestPlayer(probe), mScene.Player("quorr"));
  // A null probe gives null, as does a level in which all players are dead, so callers must be
  // ready for a null result.
  EXPECT_EQ(mScene.Controller().GetNearestPlayer(nullptr), nullptr);
  Kill("grix");
  Kill("quorr");
  Kill("kesh");
  EXPECT_EQ(mScene.Controller().GetNearestPlayer(probe), nullptr);
}

// Heading 0 faces +z and 90 faces +x. The result is the target's bearing minus the heading,
// brought back to the nearest turn: for heading 170 and a target on -z it is 180 - 170 = 10, and
// for -170 it is 180 + 170 = 350, which becomes -10.
TEST(WorldHeading, DeltaTable) {
  struct Case {
    float heading;
    Vec3 to;
    float expected;
  };
  const Case cases[] = {
      {90.0f, Vec3(0, 0, 100), -90.0f}, // facing +x, target on +z
      {0.0f, Vec3(0, 0, 100), 0.0f},    // straight ahead
      {0.0f, Vec3(100, 0, 0), 90.0f},   // target on +x
      {170.0f, Vec3(0, 0, -100), 10.0f},
      {-170.0f, Vec3(0, 0, -100), -10.0f}, // wrapped from 350
  };
  for (const Case& c : cases) {
    WorldScene scene;
    scene.Place("a", scene.AddArchetype(new tolv::PropArchetype(), "arch_a"));
    scene.Place("b", scene.AddArchetype(new tolv::PropArchetype(), "arch_b"), c.to);
    scene.Start();
    // The heading belongs to the component instance, so it is set once the scene has started and
    // that instance can be found.
    scene.Find("a")->GetTypedComponent<tolv::ent::SimpleMovableInst>()->SetHeading(c.heading);
    EXPECT_NEAR(tolv::HeadingDeltaToEntity(scene.Find("a"), scene.Find("b")), c.expected, 1e-3f)
        << c.heading << " " << c.to.x << "," << c.to.z;
  }
}

} // namespace
} // namespace worldtest
