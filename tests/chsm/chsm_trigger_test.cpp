// Data blocks, triggers and actions: slot placement, per-instance values,
// announcing rises and changes, the tick sweep, and the action classes.
#include "testing/chsm_testing.h"
#include "testing/death.h"

#include "pkg/ent/event.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vix::chsm;

// One string shared by the recording classes below, so the order of entries across an owner, a
// root and several triggers can be compared in a single check. Each entry ends with a semicolon.
// The fixture clears it before each of its tests, since it would otherwise keep the entries of the
// test before.
std::string& Log() {
  static std::string sLog;
  return sLog;
}

// An owner that records the trigger events it is told about.
class RecordingOwner : public vix::Object {
public:
  bool Notify(const vix::event::Event* event) override {
    // Cast gives null for an event of another class; such an event leaves no entry and is still
    // answered with true.
    auto* trigger_event =
        static_cast<const TriggerEvent*>(TriggerEvent::GetClassStatic()->Cast(event));
    if (trigger_event != nullptr) {
      Log() += std::string("notify:") + trigger_event->GetTrigger()->GetName().c_str() + ";";
      lastInstance = trigger_event->GetInstance();
    }
    return true;
  }
  // Set by trigger events only, so a test can tell which instance the announcement was made for.
  ComponentInstance* lastInstance = nullptr;
};

// A root that records the events offered to it.
class RecordingRoot : public Component {
public:
  // The event goes no further than this: the base class is not called, so an entry shows that the
  // root was reached and nothing below it adds to the log.
  bool HandleEvent(ComponentInstance*, const vix::event::Event* event) const override {
    auto* trigger_event =
        static_cast<const TriggerEvent*>(TriggerEvent::GetClassStatic()->Cast(event));
    Log() += std::string("root:") +
             (trigger_event ? trigger_event->GetTrigger()->GetName().c_str() : "other") + ";";
    return true;
  }
};

// A trigger that records ticks and events and answers as told.
class RecordingTrigger : public Trigger {
public:
  // Momentary whatever Build is told: its flag applies to Parent alone.
  RecordingTrigger(const char* name, bool handles) : Trigger(name, false), mbHandles(handles) {}
  bool HandleEvent(ComponentInstance* instance, const vix::event::Event* event) const override {
    // Ticks go to the base class and get no "event:" entry; they show in the log through
    // HandleTick instead.
    if (TickEvent::GetClassStatic()->Cast(event) != nullptr)
      return Trigger::HandleEvent(instance, event);
    Log() += std::string("event:") + GetName().c_str() + ";";
    return mbHandles;
  }
  bool HandleTick(ComponentInstance* instance, const TickEvent* tick) const override {
    // Logged before the base call, because that call resets a momentary trigger; the other way
    // round the entry would read 0 each time.
    Log() += std::string("tick:") + GetName().c_str() + (GetState(instance) ? "=1;" : "=0;");
    return Trigger::HandleTick(instance, tick);
  }

private:
  bool mbHandles;
};

class TriggerTest : public ::testing::Test {
protected:
  void SetUp() override { Log().clear(); }

  // Root > Parent(persistent flag as given) > {A, B}.
  void Build(bool persistent) {
    mRoot = new RecordingRoot;
    mRoot->SetName("Root");
    mParent = new Trigger("Parent", persistent);
    mA = new RecordingTrigger("A", true);
    mB = new RecordingTrigger("B", false);
    mParent->AddChild(mA);
    mParent->AddChild(mB);
    mRoot->AddChild(mParent);
    // The asset is made last because making it places the slots of the tree it is given. A trigger
    // that missed that pass stops the program on its first use, as the death test below shows.
    mAsset = std::make_unique<ComponentAsset>(mRoot);
  }

  // Plain pointers into the tree handed to mAsset, null until Build has run, so a test calls Build
  // before it uses them.
  Component* mRoot = nullptr;
  Trigger* mParent = nullptr;
  RecordingTrigger* mA = nullptr;
  RecordingTrigger* mB = nullptr;
  std::unique_ptr<ComponentAsset> mAsset;
};

TEST(DataBlock, SlotsArePlacedOnceInVisitingOrder) {
  auto* machine = new Machine;
  auto* t = new Trigger("T", false);
  auto* t1 = new Trigger("T1", false);
  auto* t2 = new Trigger("T2", false);
  t->AddChild(t1);
  t->AddChild(t2);
  machine->AddChild(t);
  auto* s = new State("S", nullptr);
  machine->AddChild(s);
  ComponentAsset asset(machine);
  // Children are placed before their parent, and each trigger takes four bytes: T1 at 0, T2 at 4,
  // then T itself at 8.
  EXPECT_EQ(t1->GetDataReference().GetOffset(), 0);
  EXPECT_EQ(t2->GetDataReference().GetOffset(), 4);
  EXPECT_EQ(t->GetDataReference().GetOffset(), 8);
  // S at 12, then the queue, aligned to its own type on this machine.
  const int queue = int((16 + alignof(Machine::InstanceData) - 1) / alignof(Machine::InstanceData) *
                        alignof(Machine::InstanceData));
  // With an alignment of 8 the rounding gives (16 + 7) / 8 * 8 = 16, so the queue starts right
  // behind the four bytes of S. It is the last slot, so its end is the size of the instance.
  EXPECT_EQ(asset.GetInstanceSize(), queue + int(sizeof(Machine::InstanceData)));
  // A second pass leaves every offset as it was.
  vix::DataBlock::Layout layout;
  vix::AllocateDataReferences again(&layout);
  machine->DoDataReferences(again);
  EXPECT_EQ(t1->GetDataReference().GetOffset(), 0);
  EXPECT_EQ(t->GetDataReference().GetOffset(), 8);
  // Equal offsets would not be enough, as placing the same tree in an empty layout again would
  // give the same numbers. A size of 0 shows that the second pass asked for nothing.
  EXPECT_EQ(layout.miSize, 0u);
}

TEST(DataBlock, LayoutKeepsFourByteStepsAndAlignsLargerTypes) {
  vix::DataBlock::Layout layout;
  EXPECT_EQ(layout.Allocate(1, 4), 0u);
  EXPECT_EQ(layout.Allocate(1, 4), 4u);
  EXPECT_EQ(layout.Allocate(8, 8), 8u);
  // After this call the end stands at 20, which is no multiple of 8, so the next slot skips four
  // bytes to 24 and ends at 32.
  EXPECT_EQ(layout.Allocate(1, 4), 16u);
  EXPECT_EQ(layout.Allocate(8, 8), 24u);
  EXPECT_EQ(layout.miAlignment, 8u);
  EXPECT_EQ(layout.miSize, 32u);
  // A policy's pointer slot comes first in its state and is aligned.
  auto* machine = new Machine;
  machine->AddChild(new Trigger("T", false));
  auto* policy = new TransitionPolicy;
  machine->AddChild(new State("S", policy));
  ComponentAsset asset(machine);
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(nullptr));
  // Reads a whole pointer out of the instance's block, which is why the slot needs pointer
  // alignment. In a new instance it is null, as the machine has not been started.
  EXPECT_EQ(policy->GetCurrent(instance.get()), nullptr);
  EXPECT_EQ(asset.GetInstanceSize() % int(alignof(void*)), 0);
}

TEST(DataBlock, ATreeWithoutSlotsHasSizeZero) {
  auto* root = new Component;
  root->SetName("Root");
  root->AddChild(new Component);
  ComponentAsset asset(root);
  EXPECT_EQ(asset.GetInstanceSize(), 0);
  // A size of zero is valid: the instance is still made and knows its asset, and a null owner is
  // kept as null.
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(nullptr));
  EXPECT_EQ(instance->GetAsset(), &asset);
  EXPECT_EQ(instance->GetOwner(), nullptr);
}

TEST(DataBlockDeathTest, ASlotUsedBeforeTheAllocationPassStops) {
  auto* root = new Machine;
  ComponentAsset asset(root);
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(nullptr));
  // Belongs to no tree, so no pass gave it an offset. Both reading and writing have to stop, or
  // they would touch a slot that belongs to something else.
  Trigger outside("Outside", false);
  EXPECT_DEATH(outside.GetState(instance.get()), vixtest::AssertMessage("Must call Allocate first"));
  EXPECT_DEATH(outside.Activate(instance.get()), vixtest::AssertMessage("Must call Allocate first"));
}

TEST_F(TriggerTest, RisesAreAnnouncedOnceThroughTheOwner) {
  Build(false);
  // Declared before the instance that points to it, so it is destroyed after it.
  RecordingOwner owner;
  std::unique_ptr<ComponentInstance> instance(mAsset->CreateInstance(&owner));
  mA->Activate(instance.get());
  // The value is already true, so this call changes nothing and must add no entry. The missing
  // "root:" entry also shows that the owner is told in place of the root.
  mA->Activate(instance.get());
  EXPECT_EQ(Log(), "notify:A;");
  EXPECT_EQ(owner.lastInstance, instance.get());
  mA->Deactivate(instance.get()); // a momentary fall is silent
  mB->Deactivate(instance.get()); // already false
  EXPECT_EQ(Log(), "notify:A;");
}

TEST_F(TriggerTest, PersistentTriggersAnnounceEveryChange) {
  Build(true);
  RecordingOwner owner;
  std::unique_ptr<ComponentInstance> instance(mAsset->CreateInstance(&owner));
  mParent->Activate(instance.get());
  // No change, so no entry: of the three calls only the rise before and the fall after are
  // announced.
  mParent->SetState(instance.get(), true);
  mParent->Deactivate(instance.get());
  EXPECT_EQ(Log(), "notify:Parent;notify:Parent;");
  EXPECT_TRUE(mParent->IsPersistent());
}

TEST_F(TriggerTest, WithoutOwnerTheRootHandlesTheEvent) {
  Build(false);
  // With a null owner the event goes straight to the root of the tree. B's own HandleEvent is not
  // asked, or the log would hold "event:B;" too.
  std::unique_ptr<ComponentInstance> instance(mAsset->CreateInstance(nullptr));
  mB->Activate(instance.get());
  EXPECT_EQ(Log(), "root:B;");
}

TEST_F(TriggerTest, TheTickResetsMomentaryTriggersParentFirst) {
  Build(false);
  std::unique_ptr<ComponentInstance> instance(mAsset->CreateInstance(nullptr));
  mParent->Activate(instance.get());
  mA->Activate(instance.get());
  mB->Activate(instance.get());
  // The three rises were logged by the root; dropping them leaves only what the sweep adds.
  Log().clear();
  TickEvent tick;
  // The tick comes in through HandleEvent, as other events do, and has to find its way to
  // HandleTick. Parent is a plain Trigger, so only A and B leave entries.
  EXPECT_TRUE(mParent->HandleEvent(instance.get(), &tick));
  // Each child still holds its value when its own turn comes: the parent was reset first.
  EXPECT_EQ(Log(), "tick:A=1;tick:B=1;");
  EXPECT_FALSE(mParent->GetState(instance.get()));
  EXPECT_FALSE(mA->GetState(instance.get()));
  EXPECT_FALSE(mB->GetState(instance.get()));
}

TEST_F(TriggerTest, PersistentTriggersSurviveTheTick) {
  Build(true);
  std::unique_ptr<ComponentInstance> instance(mAsset->CreateInstance(nullptr));
  mParent->Activate(instance.get());
  TickEvent tick;
  // Called directly, past the sorting of events in HandleEvent; only the value that remains
  // matters here.
  mParent->HandleTick(instance.get(), &tick);
  EXPECT_TRUE(mParent->GetState(instance.get()));
}

TEST_F(TriggerTest, AnEventIsOfferedToEveryChild) {
  Build(false);
  std::unique_ptr<ComponentInstance> instance(mAsset->CreateInstance(nullptr));
  vix::ent::event::MeshEnableEvent event("lid", true);
  EXPECT_TRUE(mParent->HandleEvent(instance.get(), &event)); // A handles it, B still sees it
  EXPECT_EQ(Log(), "event:A;event:B;");
  // Has no slot and no children. That does no harm, as an event other than a tick never reads the
  // value, and with no child to handle it the answer is false.
  Trigger lone("Lone", false);
  EXPECT_FALSE(lone.HandleEvent(instance.get(), &event));
}

TEST(TriggerDeathTest, AChildThatIsNotATriggerStopsTheSweep) {
  auto* root = new Trigger("Root", false);
  // AddChild takes any component, so the wrong class is found only when the sweep casts the child
  // to a trigger.
  root->AddChild(new State("Odd", nullptr));
  ComponentAsset asset(root);
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(nullptr));
  TickEvent tick;
  // The statement runs in a child process, so the tree here stays whole and is destroyed as usual.
  EXPECT_DEATH(root->HandleEvent(instance.get(), &tick),
               vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)"));
}

TEST(TriggerEvent, ClonesCarryTheSameFields) {
  Trigger trigger("T", false);
  // The event only stores and copies this address, so any value that is not null will do to tell a
  // copied field from an empty one.
  auto* instance = reinterpret_cast<ComponentInstance*>(&trigger); // never dereferenced
  TriggerEvent event(&trigger, instance);
  std::unique_ptr<vix::Object> clone(event.Clone());
  auto* copy = static_cast<TriggerEvent*>(TriggerEvent::GetClassStatic()->Cast(clone.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTrigger(), &trigger);
  EXPECT_EQ(copy->GetInstance(), instance);
  EXPECT_STREQ(TriggerEvent::GetClassStatic()->Name().c_str(), "TriggerEvent");
  // An event made by its class, as a file read would do, starts without a trigger.
  std::unique_ptr<vix::rtti::ICastable> made(TriggerEvent::GetClassStatic()->CreateObject());
  EXPECT_EQ(static_cast<TriggerEvent*>(made.get())->GetTrigger(), nullptr);
  // Without a name the class cannot be found by one, so the lookup below gives null.
  EXPECT_FALSE(TickEvent::GetClassStatic()->Name().IsSet());
  EXPECT_EQ(vix::rtti::Class::FindClass("TickEvent"), nullptr);
}

TEST(Actions, ClassesNamesAndDefaults) {
  struct {
    const char* name;
    // Whether the class can make an object. Without a factory the class is still found by name,
    // but CreateObject gives null.
    bool factory;
  } const classes[] = {{"Action", true},
                       {"RepostTriggerAction", true},
                       {"ActivateTriggerAction", true},
                       {"ActivateActualTriggerAction", false},
                       {"GotoStateAction", true},
                       {"EventAction", true}};
  for (const auto& c : classes) {
    const vix::rtti::Class* clazz = vix::rtti::Class::FindClass(c.name);
    ASSERT_NE(clazz, nullptr) << c.name;
    EXPECT_TRUE(clazz->IsSubclassOf(Action::GetClassStatic())) << c.name;
    std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
    EXPECT_EQ(made != nullptr, c.factory) << c.name;
  }
  std::unique_ptr<vix::Object> activate(
      chsmtest::ReadXml("<object type='ActivateTriggerAction' id='0'>"
              "<property name='Trigger'>\"/Machine/Trigger/On\"</property></object>"));
  auto* read = static_cast<ActivateTriggerAction*>(activate.get());
  ASSERT_NE(read, nullptr);
  // The text sets no such property, so this is the default of a new action.
  EXPECT_TRUE(read->GetActivate());
  EXPECT_STREQ(read->GetTrigger().c_str(), "/Machine/Trigger/On");
  // The class is registered, yet no object of it can be made, so the read gives null rather than
  // an action without its trigger.
  std::unique_ptr<vix::Object> refused(
      chsmtest::ReadXml("<object type='ActivateActualTriggerAction' id='0'></object>"));
  EXPECT_EQ(refused, nullptr);
  EXPECT_STREQ(RepostTriggerAction().GetTrigger().c_str(), "");
  EXPECT_STREQ(GotoStateAction().GetStatePath().c_str(), "");
  EXPECT_EQ(EventAction().GetEvent(), nullptr);
}

TEST(Actions, ACloneOfAnActivateTriggerActionIsEqualAndIndependent) {
  // False on purpose: a new action starts with true, so a clone that dropped the flag would be
  // noticed.
  ActivateTriggerAction original("/Machine/Trigger/On", false);
  std::unique_ptr<vix::Object> clone(original.Clone());
  auto* copy = static_cast<ActivateTriggerAction*>(clone.get());
  EXPECT_STREQ(copy->GetTrigger().c_str(), "/Machine/Trigger/On");
  EXPECT_FALSE(copy->GetActivate());
  // Both fields of the copy are changed, and the checks below would fail if the two actions shared
  // either of them.
  copy->SetActivate(true);
  copy->SetTrigger("/Machine/Trigger/Off");
  EXPECT_FALSE(original.GetActivate());
  EXPECT_STREQ(original.GetTrigger().c_str(), "/Machine/Trigger/On");
}

} // namespace
