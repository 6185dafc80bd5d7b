// Machines, states and the transition policy over the door fixture: events
// in, action order out, active states.
#include "testing/chsm_testing.h"
#include "testing/death.h"

#include "pkg/ent/event.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::chsm;


// Offers two ways to drive the same door asset. mRunner plays named steps on an instance of its
// own, while mInstance is a second, not yet started instance for tests that call the machine
// directly. What happens to one does not show in the other.
class DoorMachine : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests can use mMachine without
    // checking it.
    ASSERT_NE(mRunner.Machine(), nullptr);
    mMachine = mRunner.Machine();
    // With a null owner a trigger event still reaches the machine: Activate on this instance makes
    // transitions at once, with no entity in between.
    mInstance.reset(mRunner.Asset().CreateInstance(nullptr));
    mAsset = &mRunner.Asset();
  }

  // Goes through the registered class, so an object of another class gives null rather than a
  // wrong pointer. T needs a GetClassStatic of its own.
  template <typename T> static T* rtti_cast(vix::Object* object) {
    return static_cast<T*>(T::GetClassStatic()->Cast(object));
  }

  const Trigger* FindTrigger(const std::string& name) const { return mRunner.FindTrigger(name); }

  // Runs the queue and adds the actions handed back to mLog. An empty result adds no separator, so
  // draining twice in a row leaves the text as it was.
  void Drain() {
    vix::vector<const Action*> out;
    mMachine->ProcessActions(mInstance.get(), out);
    const std::string text = chsmtest::Describe(out);
    if (!text.empty())
      mLog += (mLog.empty() ? "" : ", ") + text;
  }

  // Has to stay the first member: members are destroyed in reverse order, so mInstance goes before
  // the runner whose asset it was made from.
  chsmtest::MachineRunner mRunner{"door.qsx"};
  ComponentAsset* mAsset = nullptr;
  Machine* mMachine = nullptr;
  std::unique_ptr<ComponentInstance> mInstance;
  // Filled by Drain for mInstance only; the runner keeps its own log.
  std::string mLog;
};

TEST_F(DoorMachine, TransitionsRunTheirActionsInOrder) {
  // Ends in a comma because it is a prefix for the cases that move on. Each expected log begins
  // with these two entries again, so no case builds on the one before.
  const std::string start = "enter Root, enter Closed, ";
  // A case holds its name, the steps, the expected log and the active states at the end. A plain
  // name raises a trigger and a leading minus lowers it. The last two cases differ by one tick:
  // Open, Close, tick, Open ends in Opened and Swinging, while without the tick Open is still on,
  // its second raise is ignored and the door stays Closed.
  const chsmtest::RunCase cases[] = {
      {"start", {}, "enter Root, enter Closed", "Root Closed"},
      {"transition", {"Open"}, start + "exit Closed, enter Opened, enter Swinging",
       "Root Opened Swinging"},
      {"outer pre-empts nested",
       {"Open", "!", "tick", "Close"},
       start + "exit Closed, enter Opened, enter Swinging, exit Swinging, exit Opened, enter Closed",
       "Root Closed"},
      {"forwarded to the nested policy",
       {"Open", "tick", "Push"},
       start + "exit Closed, enter Opened, enter Swinging, exit Swinging, enter Still",
       "Root Opened Still"},
      {"a fall is dropped",
       {"Push", "!", "-Push"},
       start + "exit Closed, enter Opened, enter Swinging",
       "Root Opened Swinging"},
      {"no transition", {"Close", "Held"}, "enter Root, enter Closed", "Root Closed"},
      {"actions raising triggers run in the same drain",
       {"Lock"},
       start + "exit Closed, enter Locked, Action, exit Locked, enter Closed",
       "Root Closed"},
      {"momentary triggers rise once per tick",
       {"Open", "!", "Close", "tick", "Open"},
       start + "exit Closed, enter Opened, enter Swinging, exit Swinging, exit Opened, "
               "enter Closed, exit Closed, enter Opened, enter Swinging",
       "Root Opened Swinging"},
      {"a raised momentary trigger is not raised again",
       {"Open", "!", "Close", "Open"},
       start + "exit Closed, enter Opened, enter Swinging, exit Swinging, exit Opened, "
               "enter Closed",
       "Root Closed"},
  };
  chsmtest::CheckCases(mRunner, cases);
}

TEST_F(DoorMachine, ANewInstanceIsInactiveWithFalseTriggersAndAnEmptyQueue) {
  // SetUp creates the instance without starting it, so this is the state straight after
  // CreateInstance.
  EXPECT_FALSE(mMachine->IsActive(mInstance.get()));
  EXPECT_EQ(chsmtest::ActiveStates(mMachine, mInstance.get()), "");
  for (const char* name : {"Open", "Close", "Lock", "Held", "Push"})
    EXPECT_FALSE(FindTrigger(name)->GetState(mInstance.get())) << name;
  EXPECT_EQ(mMachine->GetQueuedCount(mInstance.get()), 0u);
  // Before the start, trigger events change nothing.
  FindTrigger("Open")->Activate(mInstance.get());
  EXPECT_EQ(mMachine->GetQueuedCount(mInstance.get()), 0u);
}

// Both instances share the same trigger and state objects. Values and active flags live in the
// instance, so raising Open for one moves that one alone.
TEST_F(DoorMachine, TwoInstancesKeepTheirOwnValuesAndStates) {
  std::unique_ptr<ComponentInstance> other(mAsset->CreateInstance(nullptr));
  mMachine->Restart(mInstance.get());
  mMachine->Restart(other.get());
  FindTrigger("Open")->Activate(mInstance.get());
  EXPECT_TRUE(FindTrigger("Open")->GetState(mInstance.get()));
  EXPECT_FALSE(FindTrigger("Open")->GetState(other.get()));
  EXPECT_EQ(chsmtest::ActiveStates(mMachine, mInstance.get()), "Root Opened Swinging");
  EXPECT_EQ(chsmtest::ActiveStates(mMachine, other.get()), "Root Closed");
}

TEST_F(DoorMachine, RestartLeavesInnermostFirstAndEntersAgain) {
  // Brings the door to Swinging inside Opened. The log is then cleared, so the comparison sees the
  // restart alone.
  mRunner.Run({"Open"});
  mRunner.Log().clear();
  // The step only queues its actions; the Drain after it is what puts them into the log.
  mRunner.Step("restart");
  mRunner.Drain();
  EXPECT_EQ(mRunner.Log(), "exit Swinging, exit Opened, exit Root, enter Root, enter Closed");
  EXPECT_EQ(mRunner.Active(), "Root Closed");
}

TEST_F(DoorMachine, EnteringAndLeavingCheckTheActiveFlags) {
  auto* root = mMachine->GetFirstState();
  auto* closed = rtti_cast<State>(mMachine->FindByPath("/Machine/Root/Closed"));
  ASSERT_NE(closed, nullptr);
  // Inside an inactive parent nothing is entered or posted.
  EXPECT_FALSE(closed->Enter(mInstance.get(), nullptr));
  // Leaving is refused in the same way when the state itself is inactive.
  EXPECT_FALSE(root->Exit(mInstance.get(), nullptr));
  EXPECT_EQ(mMachine->GetQueuedCount(mInstance.get()), 0u);
  EXPECT_TRUE(mMachine->Start(mInstance.get()));
  // Root is active by now, so entering it a second time is refused.
  EXPECT_FALSE(root->Enter(mInstance.get(), nullptr));
  // Two actions, enter Root and enter Closed, both from Start; the refused calls before and after
  // it queued nothing.
  EXPECT_EQ(mMachine->GetQueuedCount(mInstance.get()), 2u);
  EXPECT_EQ(closed->GetTopState(), root);
  EXPECT_EQ(closed->GetParentState(), root);
  EXPECT_EQ(closed->GetMachine(), mMachine);
  EXPECT_EQ(root->GetParentState(), nullptr);
}

TEST_F(DoorMachine, ATriggerEventIsHandledForTheInstancePassed) {
  std::unique_ptr<ComponentInstance> other(mAsset->CreateInstance(nullptr));
  mMachine->Restart(mInstance.get());
  mMachine->Restart(other.get());
  // The trigger is on for mInstance only; the event names the other one.
  const Trigger* open = FindTrigger("Open");
  open->Activate(mInstance.get());
  // Takes the door back to Closed but leaves the trigger on. The restart does not act on a value
  // that is already true, so the move below comes from the event alone.
  mMachine->Restart(mInstance.get());
  // The event names one instance and HandleEvent is given another. The argument wins: mInstance
  // moves and the other stays Closed.
  TriggerEvent event(open, other.get());
  EXPECT_TRUE(mMachine->HandleEvent(mInstance.get(), &event));
  EXPECT_EQ(chsmtest::ActiveStates(mMachine, mInstance.get()), "Root Opened Swinging");
  EXPECT_EQ(chsmtest::ActiveStates(mMachine, other.get()), "Root Closed");
}

TEST_F(DoorMachine, MachineActionsAreCarriedOutAndTheOthersComeBackInQueueOrder) {
  mMachine->Restart(mInstance.get());
  // Gets the entry actions out of the way, so that the log below holds what the six actions cause
  // and nothing else.
  Drain();
  mLog.clear();
  ActivateTriggerAction open("/Machine/Trigger/Open", true);
  Action plain;
  vix::ent::event::SetSceneVariableEvent marker("log", "marker");
  EventAction carrier(&marker);
  // Lock is off, so there is nothing to replay and this action has no effect.
  RepostTriggerAction repost_off("/Machine/Trigger/Lock");
  // A null trigger is tolerated in the action: it is taken from the queue and changes nothing.
  ActivateActualTriggerAction null_trigger(nullptr, true);
  GotoStateAction nowhere("/Machine/Root/Nowhere");
  for (const Action* action : std::initializer_list<const Action*>{
           &plain, &open, &carrier, &repost_off, &null_trigger, &nowhere})
    EXPECT_TRUE(mMachine->HandleEvent(mInstance.get(), action));
  Drain();
  // The open action runs when its turn comes and queues its exit and enter actions at the end,
  // behind marker, which was already waiting. That is why marker comes before exit Closed although
  // its carrier was posted after open.
  EXPECT_EQ(mLog, "Action, marker, exit Closed, enter Opened, enter Swinging");
  EXPECT_EQ(mMachine->GetQueuedCount(mInstance.get()), 0u);
}

TEST_F(DoorMachine, ARepostReplaysATriggerThatIsStillOn) {
  mMachine->Restart(mInstance.get());
  // The same trigger has two meanings in this fixture: from Closed it opens the door, and inside
  // Opened it leads from Swinging to Still.
  const Trigger* push = FindTrigger("Push");
  push->Activate(mInstance.get()); // Closed -> Opened, the nested policy does not see it
  Drain();
  mLog.clear();
  RepostTriggerAction repost("/Machine/Trigger/Push");
  // Push is still on, and with Opened now active the replay reaches the nested policy, which makes
  // the move the first rise did not.
  EXPECT_TRUE(mMachine->DoRepostTrigger(mInstance.get(), &repost));
  Drain();
  EXPECT_EQ(mLog, "exit Swinging, enter Still");
  push->Deactivate(mInstance.get());
  // False because the trigger is off by now; a path that leads to no trigger gives the same result
  // below.
  EXPECT_FALSE(mMachine->DoRepostTrigger(mInstance.get(), &repost));
  RepostTriggerAction nowhere("/Machine/Trigger/Nowhere");
  EXPECT_FALSE(mMachine->DoRepostTrigger(mInstance.get(), &nowhere));
}

TEST_F(DoorMachine, ActivateActualTriggerSetsTheTriggerItNames) {
  mMachine->Restart(mInstance.get());
  // Names the trigger by pointer, where ActivateTriggerAction takes a path.
  ActivateActualTriggerAction action(FindTrigger("Held"), true);
  EXPECT_TRUE(mMachine->DoActivateActualTrigger(mInstance.get(), &action));
  // Held makes no transition from Closed, so its value is the one place where the effect can be
  // seen.
  EXPECT_TRUE(FindTrigger("Held")->GetState(mInstance.get()));
}

// A goto-state action naming a state asks for a jump the machine does not
// make: it is reported and nothing else happens, so no sibling of an active
// state and no child of an inactive one becomes active.
TEST_F(DoorMachine, AGotoStateNamingAStateIsReportedAndChangesNothing) {
  // Compared with the captured output as a whole, so the newline belongs to it and a second report
  // would fail the test.
  const std::string report = "ERROR: Maybe some day we will allow this. Do we have a use case?\n";
  // The cases cover the active root, an inactive sibling, a child of that inactive sibling, and
  // the same kinds of target with Opened active.
  struct Case {
    const char* opened; // trigger raised after the start, or ""
    const char* path;
    const char* active;
  } cases[] = {
      {"", "/Machine/Root", "Root Closed"},
      {"", "/Machine/Root/Opened", "Root Closed"},
      {"", "/Machine/Root/Opened/Still", "Root Closed"},
      {"Open", "/Machine/Root/Closed", "Root Opened Swinging"},
      {"Open", "/Machine/Root/Opened/Still", "Root Opened Swinging"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new instance for each case, so no raised trigger or active state is carried over from the
    // one before.
    mInstance.reset(mAsset->CreateInstance(nullptr));
    mMachine->Restart(mInstance.get());
    // Looks at the first character, so an empty string raises nothing and the door stays Closed.
    if (*c.opened != 0)
      FindTrigger(c.opened)->Activate(mInstance.get());
    // Empties the queue, so that the count of 0 checked below speaks for the goto action alone.
    Drain();
    ASSERT_EQ(chsmtest::ActiveStates(mMachine, mInstance.get()), c.active);
    GotoStateAction go(c.path);
    // Starts as true so that the check below can pass only if the call really returned false.
    bool result = true;
    std::string printed =
        chsmtest::CaptureOutput([&] { result = mMachine->DoGotoState(mInstance.get(), &go); });
    EXPECT_FALSE(result);
    EXPECT_EQ(printed, report);
    EXPECT_EQ(mMachine->GetQueuedCount(mInstance.get()), 0u);
    EXPECT_EQ(chsmtest::ActiveStates(mMachine, mInstance.get()), c.active);
    // The same through the queue: reported once, nothing handed back.
    mLog.clear();
    // Now the action waits in the queue and is carried out by ProcessActions inside Drain, which
    // reports it in the same way.
    mMachine->PostAction(mInstance.get(), &go);
    printed = chsmtest::CaptureOutput([&] { Drain(); });
    EXPECT_EQ(printed, report);
    EXPECT_EQ(mLog, "");
    EXPECT_EQ(chsmtest::ActiveStates(mMachine, mInstance.get()), c.active);
  }
  // A path that names no state fails as well, but without a report. This is what tells the two
  // failures apart.
  GotoStateAction nowhere("/Machine/Root/Nowhere");
  std::string printed = chsmtest::CaptureOutput(
      [&] { EXPECT_FALSE(mMachine->DoGotoState(mInstance.get(), &nowhere)); });
  EXPECT_EQ(printed, "");
}

// Each death statement runs in a child process, so the calls that stop there leave the machine and
// the instance of this test as they were.
TEST(MachineDeathTest, NullArgumentsStopTheProgram) {
  Machine machine;
  auto* root = new State("Root", nullptr);
  machine.AddChild(root);
  EXPECT_DEATH(machine.SetRootState(nullptr), vixtest::AssertCondition("root"));
  EXPECT_DEATH(machine.SetRootTrigger(nullptr), vixtest::AssertCondition("root"));
  ComponentAsset placed(&machine);
  std::unique_ptr<ComponentInstance> instance(placed.CreateInstance(nullptr));
  EXPECT_DEATH(machine.PostAction(instance.get(), nullptr), vixtest::AssertCondition("action"));
  EXPECT_DEATH(root->HandleTrigger(instance.get(), nullptr), vixtest::AssertCondition("trigger"));
  placed.SetRoot(nullptr); // the machine lives on the stack
}

TEST(Machine, SetRootTakesThePlaceOfTheFirstOfItsClass) {
  auto* machine = new Machine;
  // The default name is also the first part of the paths, as in "/Machine/Root".
  EXPECT_STREQ(machine->GetName().c_str(), "Machine");
  auto* first = new Trigger("First", false);
  auto* state = new State("Root", nullptr);
  machine->AddChild(state);
  // There is no trigger to replace yet, so the new one is added behind the state, at index 1, and
  // null is returned.
  EXPECT_EQ(machine->SetRootTrigger(first), nullptr);
  EXPECT_EQ(machine->GetChild(1), first);
  auto* second = new Trigger("Second", false);
  // Now the first trigger is replaced at its own index and handed back. The state works the same
  // way below: Other takes index 0.
  EXPECT_EQ(machine->SetRootTrigger(second), first);
  EXPECT_EQ(machine->GetChild(1), second);
  EXPECT_EQ(machine->GetFirstTrigger(), second);
  auto* other = new State("Other", nullptr);
  EXPECT_EQ(machine->SetRootState(other), state);
  EXPECT_EQ(machine->GetChild(0), other);
  EXPECT_EQ(machine->GetFirstState(), other);
  // The replaced nodes are no longer in the tree, so they are deleted singly; Other and Second go
  // with DestroyTree.
  delete first;
  delete state;
  DestroyTree(machine);
}

TEST(Machine, WithoutTriggersTicksAndEventsAreUnhandled) {
  auto* machine = new Machine;
  machine->AddChild(new State("Root", nullptr));
  ComponentAsset asset(machine);
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(nullptr));
  TickEvent tick;
  // The tick looks for a trigger to take it; with none in the machine it comes back unhandled,
  // like any other event.
  EXPECT_FALSE(machine->HandleEvent(instance.get(), &tick));
  vix::ent::event::MeshEnableEvent other("lid", true);
  EXPECT_FALSE(machine->HandleEvent(instance.get(), &other));
}

TEST(Machine, AStateWithoutPolicyEntersNoChildAndIgnoresTriggers) {
  auto* machine = new Machine;
  auto* trigger = new Trigger("Go", false);
  // The null policy means that nothing chooses a child: Root is entered alone and Child stays
  // inactive.
  auto* root = new State("Root", nullptr);
  root->AddChild(new State("Child", nullptr));
  machine->AddChild(trigger);
  machine->AddChild(root);
  ComponentAsset asset(machine);
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(nullptr));
  machine->Start(instance.get());
  trigger->Activate(instance.get());
  // Asks the state directly, since Activate does not show whether the trigger was taken.
  EXPECT_FALSE(root->HandleTrigger(instance.get(), trigger));
  EXPECT_EQ(chsmtest::ActiveStates(machine, instance.get()), "Root");
}

// A transition to the current child leaves and enters it again; entering the
// state again starts from its first child.
TEST(TransitionPolicy, SelfTransitionsAndReentry) {
  auto* machine = new Machine;
  auto* go = new Trigger("Go", false);
  auto* again = new Trigger("Again", false);
  machine->AddChild(go);
  machine->AddChild(again);
  auto* policy = new TransitionPolicy;
  auto* root = new State("Root", policy);
  auto* a = new State("A", nullptr);
  auto* b = new State("B", nullptr);
  root->AddChild(a);
  root->AddChild(b);
  machine->SetRootState(root);
  auto* from_a = new Transitions;
  // The transition is stored under the path of the trigger. The path is read after go was added to
  // the machine; before that it would lack the machine's part.
  from_a->AddTransition(go->GetPath(), b);
  auto* from_b = new Transitions;
  from_b->AddTransition(again->GetPath(), b);
  // Transitions are looked up by the name of the current child: in A just Go counts, in B just
  // Again.
  policy->SetTransitions(a->GetName(), from_a);
  policy->SetTransitions(b->GetName(), from_b);
  // Only B has actions, so the log shows its entries and exits and nothing of Root or A.
  b->AddEnterAction(new EventAction(new vix::ent::event::SetSceneVariableEvent("log", "enter B")));
  b->AddExitAction(new EventAction(new vix::ent::event::SetSceneVariableEvent("log", "exit B")));
  ComponentAsset asset(machine);
  ASSERT_TRUE(CheckTree(machine));
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(nullptr));
  machine->Restart(instance.get());
  EXPECT_EQ(policy->GetCurrent(instance.get()), a);
  go->Activate(instance.get());
  EXPECT_EQ(policy->GetCurrent(instance.get()), b);
  again->Activate(instance.get());
  vix::vector<const Action*> out;
  // One drain for everything since the restart. Go gives "enter B"; Again, a transition from B to
  // B, gives "exit B, enter B".
  machine->ProcessActions(instance.get(), out);
  EXPECT_EQ(chsmtest::Describe(out), "enter B, exit B, enter B");
  root->Exit(instance.get(), nullptr);
  // Leaving the state clears its current child, which is why the entry below begins with A
  // although B was current last.
  EXPECT_EQ(policy->GetCurrent(instance.get()), nullptr);
  root->Enter(instance.get(), nullptr);
  EXPECT_EQ(policy->GetCurrent(instance.get()), a);
  // Clears the policy's record of the current child and nothing else.
  policy->ResetInstance(instance.get(), nullptr);
  EXPECT_EQ(policy->GetCurrent(instance.get()), nullptr);
  EXPECT_TRUE(a->IsActive(instance.get())); // reset does not leave the child
}

TEST(TransitionPolicy, WithoutChildrenNothingIsEnteredAndTriggersAreRefused) {
  auto* machine = new Machine;
  auto* go = new Trigger("Go", false);
  machine->AddChild(go);
  auto* policy = new TransitionPolicy;
  machine->AddChild(new State("Root", policy));
  ComponentAsset asset(machine);
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(nullptr));
  machine->Restart(instance.get());
  // Root is entered, but with no child to choose the policy has no current one.
  EXPECT_EQ(policy->GetCurrent(instance.get()), nullptr);
  go->Activate(instance.get());
  // Called directly to read the result: the policy refuses the trigger even though Root is active
  // and Go is on.
  EXPECT_FALSE(machine->HandleTrigger(instance.get(), go));
}

} // namespace
