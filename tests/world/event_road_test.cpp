// The road of a game event: the entity hands the same pointer to every
// component in table order, and a machine's event action posts the very
// event object its file holds, every time it runs.
#include "trigger_driver.h"
#include "world_testing.h"

#include "testing/chsm_testing.h"
#include "common/events/health_events.h"
#include "common/events/motion_events.h"
#include "common/events/sound_events.h"
#include "common/events/timer_events.h"
#include "testing/ent_test_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tolv::ent::event;

// Every event a component received: its class name and its address.
using Received = std::vector<std::pair<std::string, const vix::event::Event*>>;

Received& Seen() {
  static Received sSeen;
  return sSeen;
}

// A recording component that also notes what each event was.
class PointerInst : public enttest::RecordingInst {
public:
  using RecordingInst::RecordingInst;
  bool Notify(const vix::event::Event* event) override {
    Seen().emplace_back(event->GetClass()->Name().c_str(), event);
    return RecordingInst::Notify(event);
  }
};

// Drives a machine for its entity as the state-machine component does: every
// event to the machine, and per update the queued actions (an event action's
// event is posted to the entity) and then the tick.
class MachineInst : public vix::ent::ComponentInst {
public:
  MachineInst(vix::ent::Entity* entity, const std::string& fixture)
      : ComponentInst(nullptr, entity), mAsset(chsmtest::LoadFixture("../triggers/" + fixture)) {
    mMachine = static_cast<vix::chsm::Machine*>(
        vix::chsm::Machine::GetClassStatic()->Cast(mAsset->GetRoot()));
    mInstance.reset(mAsset->CreateInstance(entity));
    mMachine->Restart(mInstance.get());
  }

  bool Notify(const vix::event::Event* event) override {
    mHanded.push_back(event);
    mMachine->HandleEvent(mInstance.get(), event);
    return true;
  }

  void Update() {
    vix::vector<const vix::chsm::Action*> actions;
    mMachine->ProcessActions(mInstance.get(), actions);
    for (const vix::chsm::Action* action : actions)
      if (auto* carrier = static_cast<const vix::chsm::EventAction*>(
              vix::chsm::EventAction::GetClassStatic()->Cast(action)))
        GetEntity()->Notify(carrier->GetEvent());
    vix::chsm::TickEvent tick;
    mMachine->HandleEvent(mInstance.get(), &tick);
  }

  vix::chsm::Machine* Machine() const { return mMachine; }
  vix::chsm::ComponentInstance* Instance() const { return mInstance.get(); }
  const std::vector<const vix::event::Event*>& Handed() const { return mHanded; }

private:
  std::unique_ptr<vix::chsm::ComponentAsset> mAsset;
  vix::chsm::Machine* mMachine = nullptr;
  std::unique_ptr<vix::chsm::ComponentInstance> mInstance;
  std::vector<const vix::event::Event*> mHanded;
};

class EventRoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    worldtest::InitializeOnce();
    enttest::Log().clear();
    Seen().clear();
    mEntity = std::make_unique<vix::ent::Entity>(&mDescription, &mScene);
  }

  PointerInst* AddRecorder(const char* tag, bool handles) {
    auto* inst = new PointerInst(&mData, mEntity.get(), handles, vix::AddPooledString(tag));
    mEntity->GetComponents().AddComponent(inst);
    return inst;
  }
  MachineInst* AddMachine(const std::string& fixture) {
    auto* inst = new MachineInst(mEntity.get(), fixture);
    mEntity->GetComponents().AddComponent(inst);
    return inst;
  }

  // The addresses of the events of that class that reached the components.
  static std::vector<const vix::event::Event*> Of(const std::string& name) {
    std::vector<const vix::event::Event*> out;
    for (const auto& [class_name, event] : Seen())
      if (class_name == name)
        out.push_back(event);
    return out;
  }

  vix::ent::SceneInst mScene;
  vix::ent::EntData mDescription;
  enttest::MotionData mData;
  std::unique_ptr<vix::ent::Entity> mEntity;
};

TEST_F(EventRoadTest, EveryComponentReceivesTheSameEventInTableOrder) {
  AddRecorder("m1", false);
  MachineInst* machine = AddMachine("surface.qsx");
  AddRecorder("a", false);
  AddRecorder("m2", false);

  PlaySoundEvent sound("door");
  EXPECT_TRUE(mEntity->Notify(&sound)); // the machine's component handles every event
  EXPECT_EQ(enttest::Log(), "notify:m1;notify:a;notify:m2;");
  EXPECT_EQ(Of("PlaySoundEvent"),
            (std::vector<const vix::event::Event*>{&sound, &sound, &sound}));
  ASSERT_FALSE(machine->Handed().empty());
  EXPECT_EQ(machine->Handed().front(), &sound);

  // Without a component that knows it, an event is answered false.
  vix::ent::Entity bare(&mDescription, &mScene);
  bare.GetComponents().AddComponent(
      new PointerInst(&mData, &bare, false, vix::AddPooledString("b")));
  EXPECT_FALSE(bare.Notify(&sound));
}

TEST_F(EventRoadTest, AnEventActionPostsTheSameObjectEachTimeItRuns) {
  AddRecorder("m1", false);
  MachineInst* machine = AddMachine("event_actions.qsx");
  AddRecorder("m2", true);

  auto* dead = static_cast<vix::chsm::State*>(
      vix::chsm::State::GetClassStatic()->Cast(machine->Machine()->FindByPath("/Machine/Root/Dead")));
  ASSERT_NE(dead, nullptr);
  ASSERT_EQ(dead->GetEnterActions().size(), 2u);
  const vix::event::Event* held =
      vix::rtti::downcast<vix::chsm::EventAction*>(dead->GetEnterActions()[0])->GetEvent();
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(vix::rtti::downcast<const PlaySoundEvent*>(held)->GetSoundName().c_str(), "die");

  tolv::ent::KilledEvent killed;
  EXPECT_TRUE(mEntity->Notify(&killed)); // Alive -> Dead, its entry actions queued
  machine->Update();                     // posts "die" and the position
  const auto* again = static_cast<const vix::chsm::Trigger*>(vix::chsm::Trigger::GetClassStatic()->Cast(
      machine->Machine()->FindByPath("/Machine/Trigger/Again")));
  again->Activate(machine->Instance()); // Dead -> Alive
  machine->Update();
  EXPECT_TRUE(mEntity->Notify(&killed)); // Alive -> Dead once more
  machine->Update();

  EXPECT_EQ(chsmtest::ActiveStates(machine->Machine(), machine->Instance()), "Root Dead");
  // Both recorders saw the held event, twice, as that object.
  EXPECT_EQ(Of("PlaySoundEvent"),
            (std::vector<const vix::event::Event*>{held, held, held, held}));
  EXPECT_EQ(Of("SetPositionEvent").size(), 4u);
  EXPECT_EQ(Of("StartTimerEvent").size(), 4u); // Alive entered at the start and again
  // The trigger events reached the components too, through the entity.
  EXPECT_EQ(Of("TriggerEvent").size(), 8u); // Killed+, Again+, Again-, Killed+ to each
}

} // namespace
