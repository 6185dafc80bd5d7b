// A player character that dies lies where it fell: its machine's "Dead"
// state plays the fall and takes the character off its feet (no walking,
// no turning, no sliding), while its pad still swaps to a living character,
// who walks on. Each of the four characters' machines is played in turn:
// the lead dies, the arrow held does not move it, the swap key hands the pad
// on; with all four down the pad stays where it is.
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "vix/lev2/input/input_device.h"

#include <cmath>
#include <set>
#include <string>

namespace dead_character {

using datacheck::Flat;
using datacheck::InState;
using datacheck::PlayedLevel;
using Vec3 = vix::TVector3<float>;

constexpr int kUp = 128;
constexpr int kSwap = 178;

// The keyboard's pad, in place of the level's own, handed to the lead.
class KeyPad {
public:
  KeyPad(PlayedLevel& played, tolv::WorldControllerInst& world, vix::ent::Entity* lead)
      : mPlayed(played), mWorld(world),
        mpLevels(lead->GetTypedComponent<tolv::ent::InputControllableInst>()->GetInputDevice()) {
    mKeys.SetIndex(mpLevels->GetIndex());
    lead->GetTypedComponent<tolv::ent::InputControllableInst>()->SetInputDevice(&mKeys);
    mPlayed.Frames(2);
  }
  // A key held for the frames, then let go; each frame's edges made as a
  // poll makes them (nothing polls this pad but the test).
  void Press(int trigger, int frames) {
    for (int i = 0; i < frames + 2; ++i) {
      mKeys.RefInputState().SetTrigger(trigger, i < frames ? 127 : 0);
      mKeys.RefInputState().BeginCycle();
      mPlayed.Frames(1);
    }
  }
  // The character the pad is with (null when none).
  vix::ent::Entity* Holder() const {
    for (vix::ent::Entity* player : mWorld.GetPlayers())
      if (player->GetTypedComponent<tolv::ent::InputControllableInst>()->GetInputDevice() == &mKeys)
        return player;
    return nullptr;
  }
  // The level's own pad back to the character that holds the keys.
  void GiveBack() { Holder()->GetTypedComponent<tolv::ent::InputControllableInst>()->SetInputDevice(mpLevels); }

private:
  PlayedLevel& mPlayed;
  tolv::WorldControllerInst& mWorld;
  vix::lev2::CInputDevice* const mpLevels;
  vix::lev2::CInputDeviceDummy mKeys;
};

TEST(SampleCharacters, ADeadCharacterLiesWhereItFellAndThePadSwapsToALivingOne) {
  PlayedLevel played("levels/1/0/1_0");
  tolv::WorldControllerInst* world = played.WorldAfterTheOpening();
  ASSERT_NE(world, nullptr);
  played.Frames(5);
  vix::ent::Entity* lead = datacheck::Leader(*world);
  ASSERT_NE(lead, nullptr);
  KeyPad pad(played, *world, lead);
  auto press = [&](int trigger, int frames) { pad.Press(trigger, frames); };
  auto holder = [&] { return pad.Holder(); };

  std::set<std::string> died;
  for (size_t round = 0; round < world->GetPlayers().size(); ++round) {
    vix::ent::Entity* dying = holder();
    ASSERT_NE(dying, nullptr) << "the pad was lost";
    const std::string name = dying->GetName().c_str();
    SCOPED_TRACE(name);
    ASSERT_TRUE(died.insert(name).second) << "the pad went back to a dead character";
    // Alive, the arrow walks it.
    Vec3 before = dying->GetPosition();
    press(kUp, 15);
    EXPECT_GT(Flat(dying->GetPosition(), before), 100.0f) << "the living lead does not walk";

    auto* health = dying->GetTypedComponent<tolv::ent::HealthControllableInst>();
    ASSERT_NE(health, nullptr);
    datacheck::Printed([&] { health->ChangeHealth(-health->GetHealth()); });
    played.Frames(3);
    EXPECT_TRUE(InState(dying, "/Machine/Root/Dead")) << "the machine did not take the death";
    before = dying->GetPosition();
    const float heading = dying->GetTypedComponent<tolv::ent::SimpleMovableInst>()->GetHeading();
    press(kUp, 30);
    EXPECT_LT(Flat(dying->GetPosition(), before), 1.0f) << "the dead character walks on the arrow";
    EXPECT_EQ(dying->GetTypedComponent<tolv::ent::SimpleMovableInst>()->GetHeading(), heading)
        << "the dead character turns on the arrow";
    EXPECT_FALSE(dying->GetTypedComponent<tolv::ent::GroundControllableInst>()->IsEnabled())
        << "the dead character's feet still play the walk";

    press(kSwap, 1);
    vix::ent::Entity* next = holder();
    if (round + 1 < world->GetPlayers().size()) {
      ASSERT_NE(next, dying) << "the swap key left the pad with the dead character";
      EXPECT_GT(next->GetTypedComponent<tolv::ent::HealthControllableInst>()->GetHealth(), 0.0f);
    } else {
      EXPECT_EQ(next, dying) << "with every character down the pad went to " << next->GetName().c_str();
    }
  }
  EXPECT_EQ(died.size(), world->GetPlayers().size());
  pad.GiveBack();
}

// The healing spring of 2_1 drunk while a companion lies dead: the health
// it gives back brings the companion to its feet (health 0 is left by any
// heal), and the pad, passed round the whole team by the swap key, only
// ever reaches a character that walks on the arrow.
TEST(SampleCharacters, TheSpringBringsADeadCompanionToItsFeetAndThePadOnlyReachesWalkers) {
  PlayedLevel played("levels/2/1/2_1");
  tolv::WorldControllerInst* world = played.WorldAfterTheOpening();
  ASSERT_NE(world, nullptr);
  played.Frames(5);
  vix::ent::Entity* lead = datacheck::Leader(*world);
  ASSERT_NE(lead, nullptr);
  KeyPad pad(played, *world, lead);
  auto press = [&](int trigger, int frames) { pad.Press(trigger, frames); };
  auto holder = [&] { return pad.Holder(); };

  vix::ent::Entity* companion = nullptr;
  for (vix::ent::Entity* player : world->GetPlayers())
    if (player != lead && companion == nullptr)
      companion = player;
  ASSERT_NE(companion, nullptr);
  SCOPED_TRACE(companion->GetName().c_str());
  auto* health = companion->GetTypedComponent<tolv::ent::HealthControllableInst>();
  datacheck::Printed([&] { health->ChangeHealth(-health->GetHealth()); });
  played.Frames(3);
  ASSERT_TRUE(InState(companion, "/Machine/Root/Dead"));

  // The lead steps into the spring: its drink heals the whole team.
  vix::ent::Entity* spring = played.Find("spring");
  ASSERT_NE(spring, nullptr);
  datacheck::Stand(lead, spring->GetPosition(), 0.0f);
  for (int i = 0; i < 30 && health->GetHealth() <= 0.0f; ++i)
    played.Frames(1);
  ASSERT_GT(health->GetHealth(), 0.0f) << "the spring did not heal the team";
  played.Frames(3);
  EXPECT_FALSE(InState(companion, "/Machine/Root/Dead")) << "healed, the companion still lies dead";
  EXPECT_TRUE(InState(companion, "/Machine/Root/Idle"));

  std::set<std::string> walked;
  for (size_t round = 0; round < world->GetPlayers().size(); ++round) {
    vix::ent::Entity* walker = holder();
    ASSERT_NE(walker, nullptr) << "the pad was lost";
    const Vec3 before = walker->GetPosition();
    press(kUp, 15);
    EXPECT_GT(Flat(walker->GetPosition(), before), 20.0f) << walker->GetName().c_str() << " has the pad and stands still";
    walked.insert(walker->GetName().c_str());
    press(kSwap, 1);
  }
  EXPECT_EQ(walked.count(companion->GetName().c_str()), 1u) << "the pad never reached the healed companion";
  pad.GiveBack();
}

} // namespace dead_character
