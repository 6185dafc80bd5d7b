// The concurrent, sequential, priority and active-priority policies, one
// fixture per shape: triggers in, action order out, active states.
#include "testing/chsm_testing.h"
#include "testing/death.h"

#include "pkg/chsm/orderpolicy.h"
#include "pkg/ent/event.h"
#include "vix/asset/AssetCategory.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::chsm;
using chsmtest::MachineRunner;
using chsmtest::RunCase;

// An owner that hears trigger events and passes none on: triggers change
// without running the machine.
class QuietOwner : public vix::Object {
public:
  // True marks the event as handled, so raising a trigger changes its value and nothing more. The
  // tests then call HandleTrigger themselves and can read its result. With a null owner, Activate
  // would already have moved the machine.
  bool Notify(const vix::event::Event*) override { return true; }
};

TEST(ConcurrentPolicy, EveryChildEntersLeavesAndHearsEveryTrigger) {
  MachineRunner runner("concurrent.qsx");
  ASSERT_NE(runner.Machine(), nullptr);
  // A parent is entered before its child, and the whole of Left before Right.
  const std::string start = "enter Root, enter Left, enter L1, enter Right, enter R1";
  // On leaving, each region goes innermost first and is finished before the next: L1, Left, R1,
  // Right and then Root. A is answered by both regions, B by Right only.
  const RunCase cases[] = {
      {"start", {}, start, "Root Left L1 Right R1"},
      {"both regions move", {"A"}, start + ", exit L1, enter L2, exit R1, enter R2",
       "Root Left L2 Right R2"},
      {"one region moves", {"B"}, start + ", exit R1, enter R2", "Root Left L1 Right R2"},
      {"left first to last",
       {"restart"},
       start + ", exit L1, exit Left, exit R1, exit Right, exit Root, " + start,
       "Root Left L1 Right R1"},
  };
  chsmtest::CheckCases(runner, cases);
}

TEST(ConcurrentPolicy, TheResultIsTheOrOfTheChildren) {
  MachineRunner runner("concurrent.qsx");
  QuietOwner owner;
  std::unique_ptr<ComponentInstance> instance(runner.Asset().CreateInstance(&owner));
  Machine* machine = runner.Machine();
  machine->Restart(instance.get());
  // With the quiet owner both triggers are on and both regions still stand at their first child.
  for (const char* name : {"B", "C"})
    runner.FindTrigger(name)->Activate(instance.get());
  // C moves neither region, so the result is false. B is refused by Left and taken by Right, and
  // one true is enough.
  EXPECT_FALSE(machine->HandleTrigger(instance.get(), runner.FindTrigger("C")));
  EXPECT_TRUE(machine->HandleTrigger(instance.get(), runner.FindTrigger("B"))); // Right only
  EXPECT_EQ(chsmtest::ActiveStates(machine, instance.get()), "Root Left L1 Right R2");
}

TEST(SequentialPolicy, ChildrenFollowOneAnotherAndTheLastLeavesTheState) {
  MachineRunner runner("sequential.qsx");
  ASSERT_NE(runner.Machine(), nullptr);
  const std::string start = "enter Root, enter Seq, enter S1";
  // P1 finishes S1 and P2 finishes S2. The last child, S3, ends on any trigger, here C, and Seq
  // then leaves itself, so Root stays active with no child until a transition such as A leads on.
  // A trigger that does not meet the postcondition, like C in S2, is offered to the child instead.
  // An empty postcondition list is never met, which is why K1 stays through P1 and C.
  const RunCase cases[] = {
      {"start", {}, start, "Root Seq S1"},
      {"a met postcondition advances", {"P1"}, start + ", exit S1, enter S2", "Root Seq S2"},
      {"unmet: the trigger goes to the child", {"P1", "C"}, start + ", exit S1, enter S2",
       "Root Seq S2"},
      {"next", {"P1", "P2"}, start + ", exit S1, enter S2, exit S2, enter S3", "Root Seq S3"},
      {"any trigger finishes the last child",
       {"P1", "P2", "C"},
       start + ", exit S1, enter S2, exit S2, enter S3, exit S3, exit Seq",
       "Root"},
      {"the finished state can still be left",
       {"P1", "P2", "C", "A"},
       start + ", exit S1, enter S2, exit S2, enter S3, exit S3, exit Seq, enter Other",
       "Root Other"},
      {"an empty postcondition list never advances",
       {"A", "B", "P1", "C"},
       start + ", exit S1, exit Seq, enter Other, exit Other, enter Stuck, enter K1",
       "Root Stuck K1"},
      {"a restart starts the sequence afresh",
       {"P1", "restart"},
       start + ", exit S1, enter S2, exit S2, exit Seq, exit Root, " + start,
       "Root Seq S1"},
  };
  chsmtest::CheckCases(runner, cases);
}

TEST(SequentialPolicy, TwoInstancesKeepTheirOwnCurrentChild) {
  MachineRunner runner("sequential.qsx");
  // Takes the runner's own instance to S2, while the second one below is started and left at S1.
  runner.Run({"P1"});
  std::unique_ptr<ComponentInstance> other(runner.Asset().CreateInstance(nullptr));
  runner.Machine()->Restart(other.get());
  auto* seq = runner.Find<State>("/Machine/Root/Seq");
  // The cast is unchecked and relies on the fixture giving Seq a sequential policy.
  auto* policy = static_cast<SequentialPolicy*>(seq->GetPolicy());
  EXPECT_EQ(policy->GetCurrent(runner.Instance()), runner.Find<State>("/Machine/Root/Seq/S2"));
  EXPECT_EQ(policy->GetCurrent(other.get()), runner.Find<State>("/Machine/Root/Seq/S1"));
  runner.Machine()->GetFirstState()->Exit(runner.Instance(), nullptr);
  // Leaving Root reaches down to Seq, whose policy forgets its current child.
  EXPECT_EQ(policy->GetCurrent(runner.Instance()), nullptr);
}

TEST(PriorityPolicy, TheHighestRankingEligibleChildIsCurrent) {
  MachineRunner runner("priority.qsx");
  ASSERT_NE(runner.Machine(), nullptr);
  const std::string start = "enter Root, enter Low";
  // Two rules decide a change. A higher rank takes over at once, as H does from Mid with no
  // postcondition of Mid met. A lower rank has to wait until the current child may go: after M and
  // -M the state stays in Mid until Q, while High, a leaf without postconditions, gives way as
  // soon as H falls. Low is the fallback when nothing else is eligible.
  const RunCase cases[] = {
      {"the fallback", {}, start, "Root Low"},
      {"a higher child takes over", {"M"}, start + ", exit Low, enter Mid", "Root Mid"},
      {"a fall chooses again; the current child stays until it may be left",
       {"M", "-M"},
       start + ", exit Low, enter Mid",
       "Root Mid"},
      {"a met postcondition lets it go",
       {"M", "-M", "Q"},
       start + ", exit Low, enter Mid, exit Mid, enter Low",
       "Root Low"},
      {"higher ranks win whatever the postconditions",
       {"M", "H"},
       start + ", exit Low, enter Mid, exit Mid, enter High",
       "Root High"},
      {"a leaf without postconditions gives way",
       {"H", "-H"},
       start + ", exit Low, enter High, exit High, enter Low",
       "Root Low"},
      {"all preconditions of a child must hold",
       {"P2", "Q"},
       start + ", exit Low, enter Comp, enter X1",
       "Root Comp X1"},
      {"a composite child is left once its own children are",
       {"P2", "Q", "-Q", "P1", "C", "A"},
       start + ", exit Low, enter Comp, enter X1, exit X1, enter X2, exit X2, exit Comp, "
               "enter Low",
       "Root Low"},
  };
  chsmtest::CheckCases(runner, cases);
}

TEST(PriorityPolicy, SelectChildAndCanLeaveCurrent) {
  MachineRunner runner("priority.qsx");
  QuietOwner owner;
  std::unique_ptr<ComponentInstance> instance(runner.Asset().CreateInstance(&owner));
  const State* root = runner.Machine()->GetFirstState();
  auto* policy = static_cast<PriorityPolicy*>(root->GetPolicy());
  // The instance was never started: SelectChild only reads trigger values and enters nothing. With
  // all of them off it gives the fallback.
  EXPECT_EQ(policy->SelectChild(instance.get(), root), runner.Find<State>("/Machine/Root/Low"));
  runner.FindTrigger("M")->Activate(instance.get());
  runner.FindTrigger("H")->Activate(instance.get());
  // M and H are both on, and the higher rank wins.
  EXPECT_EQ(policy->SelectChild(instance.get(), root), runner.Find<State>("/Machine/Root/High"));
  EXPECT_FALSE(policy->CanLeaveCurrent(instance.get())); // no current child
  EXPECT_FALSE(policy->GetExitOnInactiveChildren());
}

// Condition arrays with more entries than the state has children load with
// one warning; the extra entries (here of the wrong class, or naming a
// trigger that would change the choice) are never read.
TEST(Policies, SurplusConditionEntriesLoadWithAWarningAndAreNotRead) {
  // The warning is the full expected text, and each fixture has exactly three runs. In the last
  // priority run Q belongs to an entry beyond the two children, so raising it must leave B
  // current.
  struct Case {
    const char* fixture;
    const char* warning;
    RunCase run[3];
  } const cases[] = {
      {"seq_surplus_entries.qsx",
       "WARNING: state <Root> has 2 children: \"StatePostconditionsArray\" has 4 entries; the "
       "extra entries are not read\n",
       {{"start", {}, "", "Root S1"},
        {"advance", {"P1"}, "", "Root S2"},
        {"the last child finishes", {"P1", "A"}, "", ""}}},
      {"prio_surplus_entries.qsx",
       "WARNING: state <Root> has 2 children: \"StatePreconditionsArray\" has 3 entries, "
       "\"StatePostconditionsArray\" has 3 entries; the extra entries are not read\n",
       {{"the last child is the fallback", {}, "", "Root B"},
        {"a higher child takes over", {"H"}, "", "Root A"},
        {"an unread entry's trigger changes nothing", {"Q"}, "", "Root B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string name = std::string("surplus_") + c.fixture;
    // The fixture is stored under another name in the data folder, so that LoadAsset finds it
    // there as an asset.
    chsmtest::WriteDataFile("chsms/" + name, chsmtest::ReadFixture(c.fixture));
    ComponentAsset* asset = nullptr;
    std::string printed = chsmtest::CaptureOutput([&] {
      // The asset name goes without its extension: the last 4 characters, ".qsx", are cut off.
      asset = vix::asset::LoadAsset<ComponentAsset>(name.substr(0, name.size() - 4).c_str());
    });
    // Surplus entries cost a warning but do not make the load fail.
    EXPECT_NE(asset, nullptr);
    EXPECT_EQ(printed, c.warning);
    // Held by pointer so that the runner can be made inside the captured call and still be used
    // after it.
    std::unique_ptr<MachineRunner> runner;
    // The runner loads the fixture again; what it prints is dropped, since the warning was already
    // compared above.
    chsmtest::CaptureOutput([&] { runner = std::make_unique<MachineRunner>(c.fixture); });
    ASSERT_NE(runner->Machine(), nullptr);
    chsmtest::CheckCases(*runner, c.run);
  }
}

TEST(ActivePriorityPolicy, LeavesItsStateWhenNoChildIsEligible) {
  MachineRunner runner("active_priority.qsx");
  ASSERT_NE(runner.Machine(), nullptr);
  const std::string start = "enter Root, enter Idle";
  // Guard leaves itself when it has no eligible child: with A alone it is entered and left at
  // once, and with H raised first it holds G1 until H has fallen and G1 may go. Plain has the flag
  // cleared and stays active without a child, so a later M can still bring in N2. After M falls N2
  // remains through C and goes on Q, and Plain stays.
  const RunCase cases[] = {
      {"entered and left at once", {"A"}, start + ", exit Idle, enter Guard, exit Guard", "Root"},
      {"the left state can still be left by a transition",
       {"A", "tick", "B"},
       start + ", exit Idle, enter Guard, exit Guard, enter Idle",
       "Root Idle"},
      {"an eligible child", {"H", "A"}, start + ", exit Idle, enter Guard, enter G1",
       "Root Guard G1"},
      {"no eligible child and a child that may go: the state leaves",
       {"H", "A", "-H", "C"},
       start + ", exit Idle, enter Guard, enter G1, exit G1, exit Guard",
       "Root"},
      {"cleared in the file: priority behaviour", {"B"}, start + ", exit Idle, enter Plain",
       "Root Plain"},
      {"a child arrives later", {"B", "M"}, start + ", exit Idle, enter Plain, enter N2",
       "Root Plain N2"},
      {"a child that may not go stays",
       {"M", "B", "-M", "C"},
       start + ", exit Idle, enter Plain, enter N2",
       "Root Plain N2"},
      {"priority stays active without a child",
       {"M", "B", "-M", "Q"},
       start + ", exit Idle, enter Plain, enter N2, exit N2",
       "Root Plain"},
  };
  chsmtest::CheckCases(runner, cases);
}

// An active-priority state whose current child is a sequence that finishes
// while handling a forwarded trigger enters it again at once.
TEST(ActivePriorityPolicy, AChildThatLeavesItselfIsEnteredAgain) {
  auto* machine = new Machine;
  auto* triggers = new Trigger("Trigger", false);
  auto* on = new Trigger("On", true);
  auto* go = new Trigger("Go", false);
  triggers->AddChild(on);
  triggers->AddChild(go);
  machine->AddChild(triggers);
  auto* priority = new ActivePriorityPolicy;
  auto* root = new State("Root", priority);
  auto* sequence = new SequentialPolicy;
  auto* child = new State("Child", sequence);
  child->AddEnterAction(new EventAction(new vix::ent::event::SetSceneVariableEvent("log", "enter Child")));
  child->AddExitAction(new EventAction(new vix::ent::event::SetSceneVariableEvent("log", "exit Child")));
  child->AddChild(new State("Only", nullptr));
  root->AddChild(child);
  machine->AddChild(root);
  auto* done = new Postconditions;
  done->Add(go);
  // The entries of a condition array go by child index, so this one belongs to Only, the single
  // child of the sequence.
  sequence->GetPostconditions().push_back(done);
  auto* eligible = new Preconditions;
  eligible->Add(on);
  priority->GetPreconditions().push_back(eligible);
  // Empty, but present: the state has one child, and each array gets one entry for it.
  priority->GetPostconditions().push_back(new Postconditions);
  ASSERT_TRUE(CheckTree(machine));
  ComponentAsset asset(machine);
  QuietOwner owner;
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(&owner));
  // Raised before the restart, so that Child is already eligible when Root is first entered.
  on->Activate(instance.get());
  machine->Restart(instance.get());
  // The owner keeps the event to itself, so the machine first hears of Go in the HandleTrigger
  // call below.
  go->Activate(instance.get());
  // Root passes Go on to Child, where it meets the postcondition of Only, the last in the
  // sequence, so Child leaves itself. On is still true, Root finds Child eligible and enters it
  // again. The result is false in spite of these moves.
  EXPECT_FALSE(machine->HandleTrigger(instance.get(), go));
  vix::vector<const Action*> out;
  machine->ProcessActions(instance.get(), out);
  EXPECT_EQ(chsmtest::Describe(out), "enter Child, exit Child, enter Child");
  EXPECT_EQ(priority->GetCurrent(instance.get()), child);
  // Only is active as well, because the new entry starts the sequence from its first child.
  EXPECT_EQ(chsmtest::ActiveStates(machine, instance.get()), "Root Child Only");
}

TEST(ActivePriorityPolicy, OnlyItsConstructorSetsTheFlag) {
  // No property is given, so the value set by the constructor stays, which is true for this class.
  std::unique_ptr<vix::Object> plain(chsmtest::ReadXml("<object type='ActivePriorityPolicy' id='0'></object>"));
  // A property in the file is applied after construction and overrides the constructor.
  std::unique_ptr<vix::Object> cleared(
      chsmtest::ReadXml("<object type='ActivePriorityPolicy' id='0'>"
              "<property name='ExitOnInactiveChildren'>false</property></object>"));
  std::unique_ptr<vix::Object> priority(chsmtest::ReadXml("<object type='PriorityPolicy' id='0'></object>"));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(cleared, nullptr);
  ASSERT_NE(priority, nullptr);
  EXPECT_TRUE(static_cast<PriorityPolicy*>(plain.get())->GetExitOnInactiveChildren());
  EXPECT_FALSE(static_cast<PriorityPolicy*>(cleared.get())->GetExitOnInactiveChildren());
  EXPECT_FALSE(static_cast<PriorityPolicy*>(priority.get())->GetExitOnInactiveChildren());
}

TEST(Policies, RegisteredClassesAndSlots) {
  // The factory column tells whether the class can be created by name. ActivationPolicy is
  // registered as a base only, and its CreateObject gives null.
  struct {
    const char* name;
    const char* parent;
    bool factory;
  } const classes[] = {
      {"ActivationPolicy", "Object", false},         {"Transitions", "Object", true},
      {"TransitionPolicy", "ActivationPolicy", true}, {"ConcurrentPolicy", "ActivationPolicy", true},
      {"Preconditions", "Object", true},             {"Postconditions", "Object", true},
      {"PriorityPolicy", "ActivationPolicy", true},  {"ActivePriorityPolicy", "PriorityPolicy", true},
      {"SequentialPolicy", "ActivationPolicy", true},
  };
  for (const auto& c : classes) {
    const vix::rtti::Class* clazz = vix::rtti::Class::FindClass(c.name);
    ASSERT_NE(clazz, nullptr) << c.name;
    EXPECT_STREQ(clazz->Parent()->Name().c_str(), c.parent) << c.name;
    // CreateObject hands over a new object or null, and the smart pointer takes either.
    std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
    EXPECT_EQ(made != nullptr, c.factory) << c.name;
  }
  // Each policy but the concurrent one adds one pointer slot.
  auto size_with = [](ActivationPolicy* policy) {
    auto* machine = new Machine;
    machine->AddChild(new State("Root", policy));
    ComponentAsset asset(machine);
    return asset.GetInstanceSize();
  };
  // The size without a policy; what a policy adds is the difference from it.
  const int bare = size_with(nullptr);
  // All children of a concurrent state are active together, so there is no current child to store
  // for an instance.
  EXPECT_EQ(size_with(new ConcurrentPolicy), bare);
  for (ActivationPolicy* policy : std::initializer_list<ActivationPolicy*>{
           new TransitionPolicy, new SequentialPolicy, new PriorityPolicy, new ActivePriorityPolicy})
    EXPECT_EQ(size_with(policy), bare + int(sizeof(void*))) << policy->GetClass()->Name().c_str();
}

TEST(Conditions, PreconditionsHoldWhenAllAreOnPostconditionsWhenOneIs) {
  auto* machine = new Machine;
  auto* a = new Trigger("A", true);
  auto* b = new Trigger("B", true);
  machine->AddChild(a);
  machine->AddChild(b);
  ComponentAsset asset(machine);
  // Keeps the rises below from running the machine, so they change trigger values and nothing
  // else.
  QuietOwner owner;
  std::unique_ptr<ComponentInstance> instance(asset.CreateInstance(&owner));
  Preconditions none, both;
  Postconditions empty, either;
  both.Add(a);
  both.Add(b);
  either.Add(a);
  either.Add(b);
  // An empty list does not hold, although "all are on" might suggest it; an empty postcondition
  // list is not met either, as the last check shows.
  EXPECT_FALSE(none.Hold(instance.get()));
  EXPECT_FALSE(both.Hold(instance.get()));
  EXPECT_FALSE(either.Met(instance.get()));
  b->Activate(instance.get());
  // With B alone on, the two kinds part: the preconditions want A as well, while one trigger is
  // enough for the postconditions.
  EXPECT_FALSE(both.Hold(instance.get()));
  EXPECT_TRUE(either.Met(instance.get()));
  a->Activate(instance.get());
  EXPECT_TRUE(both.Hold(instance.get()));
  EXPECT_FALSE(empty.Met(instance.get()));
}

TEST(PolicyDeathTest, NullStatesAndTriggersStop) {
  ConcurrentPolicy concurrent;
  SequentialPolicy sequential;
  PriorityPolicy priority;
  State state("S", nullptr);
  // The instance is null too, yet the assertion that fires is the one on the state.
  EXPECT_DEATH(concurrent.OnEnter(nullptr, nullptr, nullptr), vixtest::AssertCondition("state"));
  // A real state is passed here to get past that check and on to the one for the trigger.
  EXPECT_DEATH(concurrent.HandleTrigger(nullptr, &state, nullptr), vixtest::AssertCondition("trigger"));
  EXPECT_DEATH(sequential.OnExit(nullptr, nullptr, nullptr), vixtest::AssertCondition("state"));
  EXPECT_DEATH(priority.SelectChild(nullptr, nullptr), vixtest::AssertCondition("state"));
  // With everything null the state is reported, so it is checked before the trigger.
  EXPECT_DEATH(priority.HandleTrigger(nullptr, nullptr, nullptr), vixtest::AssertCondition("state"));
}

} // namespace

namespace {

// The benchmark's machines make the moves the benchmark expects of them.
TEST(BenchmarkFixtures, TheTickMachinesMoveOnOneRiseAtATime) {
  // Go leads from A to B, and Next and Back complete the lap to A. Idle leaves the machine in B.
  const chsmtest::RunCase transition[] = {
      {"start", {}, "", "Root A"},
      {"one lap", {"Go", "tick", "Next", "tick", "Back"}, "", "Root A"},
      {"idle does nothing", {"Go", "tick", "Idle"}, "", "Root B"},
  };
  chsmtest::MachineRunner tick("tick.qsx");
  chsmtest::CheckCases(tick, transition);
  // This machine has no child until a trigger makes one eligible, so the start shows Root alone.
  // The tick between two steps lowers the earlier trigger: Back can then bring in the
  // lower-ranking C, and a second Go counts as a new rise and brings back A.
  const chsmtest::RunCase priority[] = {
      {"no child before a rise", {}, "", "Root"},
      {"lower ranks take over from leaves", {"Go", "tick", "Next", "tick", "Back"}, "", "Root C"},
      {"higher ranks take over", {"Go", "tick", "Next", "tick", "Go"}, "", "Root A"},
  };
  chsmtest::MachineRunner ranked("tick_priority.qsx");
  chsmtest::CheckCases(ranked, priority);
}

} // namespace
