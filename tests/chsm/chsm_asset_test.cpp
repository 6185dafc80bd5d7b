// State-machine assets: the class, the loader's two forms, the checks made
// when a tree is read, and freeing.
#include "testing/chsm_testing.h"
#include "testing/death.h"

#include "vix/asset/AssetCategory.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::chsm;

// Copies a fixture under "chsms/" in the data folder with the given file name.
void Install(const std::string& fixture, const std::string& file) {
  chsmtest::WriteDataFile("chsms/" + file, chsmtest::ReadFixture(fixture));
}

TEST(ComponentAsset, ClassNamerAndLoader) {
  auto* clazz = ComponentAsset::ForceLink();
  EXPECT_EQ(clazz, ComponentAsset::GetClassStatic());
  EXPECT_STREQ(clazz->Name().c_str(), "ComponentAsset");
  EXPECT_EQ(vix::asset::AssetClass::GetClassStatic()->FindTypeName("component"), clazz);
  Install("door.qsx", "loader_probe.qsx");
  auto* loader = static_cast<ComponentAssetLoader*>(clazz->FindLoader("loader_probe"));
  ASSERT_NE(loader, nullptr);
  ASSERT_EQ(loader->GetExtensions().size(), 2u);
  EXPECT_STREQ(loader->GetExtensions()[0].c_str(), ".qsb");
  EXPECT_STREQ(loader->GetExtensions()[1].c_str(), ".qsx");
  std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
  auto* empty = static_cast<ComponentAsset*>(made.get());
  EXPECT_EQ(empty->GetRoot(), nullptr);
  EXPECT_EQ(empty->GetInstanceSize(), 0);
}

TEST(ComponentAsset, LoadsTheReadableForm) {
  Install("door.qsx", "door_text.qsx");
  auto* asset = vix::asset::LoadAsset<ComponentAsset>("door_text");
  ASSERT_NE(asset, nullptr);
  EXPECT_STREQ(asset->GetName().c_str(), "data://chsms/door_text");
  auto* machine = static_cast<Machine*>(Machine::GetClassStatic()->Cast(asset->GetRoot()));
  ASSERT_NE(machine, nullptr);
  EXPECT_NE(machine->FindByPath("/Machine/Root/Opened/Still"), nullptr);
  EXPECT_GT(asset->GetInstanceSize(), 0);
}

TEST(ComponentAsset, PrefersTheBinaryFormAndRunsItAlike) {
  Install("door.qsx", "door_both.qsx");
  const std::string binary = chsmtest::BinaryCopy("door.qsx");
  ASSERT_FALSE(binary.empty());
  chsmtest::WriteDataFile("chsms/door_both.qsb", binary);
  // The text copy is broken: only the binary copy can load.
  chsmtest::WriteDataFile("chsms/door_both.qsx", "<object type='Nothing'");
  auto* asset = vix::asset::LoadAsset<ComponentAsset>("door_both");
  ASSERT_NE(asset, nullptr);
  auto* machine = static_cast<Machine*>(Machine::GetClassStatic()->Cast(asset->GetRoot()));
  ASSERT_NE(machine, nullptr);
  std::unique_ptr<ComponentInstance> instance(asset->CreateInstance(nullptr));
  machine->Restart(instance.get());
  static_cast<Trigger*>(machine->FindByPath("/Machine/Trigger/Open"))->Activate(instance.get());
  EXPECT_EQ(chsmtest::ActiveStates(machine, instance.get()), "Root Opened Swinging");
  vix::vector<const Action*> out;
  machine->ProcessActions(instance.get(), out);
  EXPECT_EQ(chsmtest::Describe(out),
            "enter Root, enter Closed, exit Closed, enter Opened, enter Swinging");
  instance.reset();
  // Unloading frees the tree.
  ComponentAsset::GetClassStatic()->FindLoader("door_both")->DestroyAsset(asset);
  EXPECT_EQ(asset->GetRoot(), nullptr);
  EXPECT_EQ(asset->GetInstanceSize(), 0);
}

TEST(ComponentAsset, ATreeThatFailsItsChecksIsNotLoaded) {
  struct {
    const char* fixture;
    const char* error;
  } const cases[] = {
      {"bad_policy_child.qsx", "ERROR: state <Root>: child <Odd> is not a state\n"},
      {"bad_transitions_value.qsx",
       "ERROR: state <Root>: the transitions of <A> are not a Transitions object\n"},
      {"bad_target.qsx", "ERROR: state <Root>: the target of </Machine/Go> is not a state of this machine\n"},
      {"foreign_target.qsx",
       "ERROR: state <Root>: the target of </Machine/Go> is not a state of this machine\n"},
      {"bad_target_parent.qsx",
       "ERROR: state <Root>: the target of </Machine/Trigger/Go> is not a child of the state\n"},
      {"cycle.qsx", "ERROR: state machine root <Machine> has a parent\n"},
      {"shared_child.qsx", "ERROR: state machine component <Go> is held in more than one place\n"},
      {"null_child.qsx", "ERROR: state machine component <Machine> has a child that is not a component\n"},
      {"not_component.qsx",
       "ERROR: state machine component <Machine> has a child that is not a component\n"},
      {"null_action.qsx", "ERROR: state <Root> lists a null action\n"},
      {"bad_trigger_child.qsx", "ERROR: trigger <Trigger>: child <Odd> is not a trigger\n"},
      {"bad_seq_missing_entry.qsx",
       "ERROR: state <Root>: \"StatePostconditionsArray\" has no entry for child 1\n"},
      {"bad_prio_null_entry.qsx",
       "ERROR: state <Root>: \"StatePreconditionsArray\" has no entry for child 1\n"},
      {"bad_prio_missing_post.qsx",
       "ERROR: state <Root>: \"StatePostconditionsArray\" has no entry for child 1\n"},
      {"bad_entry_class.qsx",
       "ERROR: state <Root>: entry 1 of \"StatePreconditionsArray\" is not a Preconditions\n"},
      {"bad_listed_state.qsx", "ERROR: state <Root>: entry 1 of \"StatePostconditionsArray\" lists "
                               "an object that is not a trigger of this machine\n"},
      {"bad_foreign_trigger.qsx", "ERROR: state <Root>: entry 1 of \"StatePostconditionsArray\" "
                                  "lists an object that is not a trigger of this machine\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string name = std::string("broken_") + c.fixture;
    Install(c.fixture, name);
    ComponentAsset* asset = nullptr;
    const std::string printed = chsmtest::CaptureOutput([&] {
      asset = vix::asset::LoadAsset<ComponentAsset>(name.substr(0, name.size() - 4).c_str());
    });
    EXPECT_EQ(asset, nullptr);
    EXPECT_EQ(printed.rfind(c.error, 0), 0u) << printed;
    EXPECT_NE(printed.find("ERROR: state machine <"), std::string::npos) << printed;
  }
}

// A transition that can never be made (listed under a name no child has, or
// keyed by a path no trigger has) is one line naming the file, the state and
// the trigger; the machine loads and its sound transitions work.
TEST(ComponentAsset, ATransitionThatCanNeverBeMadeIsNamed) {
  Install("dead_transitions.qsx", "dead_transitions.qsx");
  ComponentAsset* asset = nullptr;
  const std::string printed =
      chsmtest::CaptureOutput([&] { asset = vix::asset::LoadAsset<ComponentAsset>("dead_transitions"); });
  ASSERT_NE(asset, nullptr);
  const std::string file = std::string("ERROR: state machine <data://chsms/dead_transitions.qsx") +
                           ">: state <Root>: the transition from ";
  EXPECT_EQ(printed, file + "<Hihg> on </Machine/Trigger/Rise> is never made: the state has no child <Hihg>\n" +
                         file + "<Low> on </Machine/Trigger/Rize> is never made: the machine has no trigger "
                                "</Machine/Trigger/Rize>\n");
  auto* machine = static_cast<Machine*>(Machine::GetClassStatic()->Cast(asset->GetRoot()));
  ASSERT_NE(machine, nullptr);
  std::unique_ptr<ComponentInstance> instance(asset->CreateInstance(nullptr));
  machine->Restart(instance.get());
  static_cast<Trigger*>(machine->FindByPath("/Machine/Trigger/Rise"))->Activate(instance.get());
  EXPECT_EQ(chsmtest::ActiveStates(machine, instance.get()), "Root High");
}

// An asset named where a child belongs belongs to the asset set: refusing
// the tree leaves it alone.
TEST(ComponentAsset, ARefusedTreeLeavesTheAssetsItNamesAlone) {
  Install("door.qsx", "held_elsewhere.qsx");
  chsmtest::WriteDataFile("chsms/names_an_asset.qsx",
                          "<object type='Machine' id='0'>"
                          "<property name='Name'>\"Machine\"</property>"
                          "<property name='Children' size='1'><item>"
                          "<reference category='AssetClass'>\"ComponentAsset\" \"held_elsewhere\"</reference>"
                          "</item></property></object>");
  ComponentAsset* refused = nullptr;
  const std::string printed = chsmtest::CaptureOutput(
      [&] { refused = vix::asset::LoadAsset<ComponentAsset>("names_an_asset"); });
  EXPECT_EQ(refused, nullptr);
  EXPECT_NE(printed.find("has a child that is not a component"), std::string::npos) << printed;
  auto* held = vix::asset::LoadAsset<ComponentAsset>("held_elsewhere");
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held->GetRoot(), nullptr);
  EXPECT_STREQ(held->GetName().c_str(), "data://chsms/held_elsewhere");
}

TEST(ComponentAsset, AnyComponentCanBeTheRoot) {
  Install("trigger_root.qsx", "lone_trigger.qsx");
  auto* asset = vix::asset::LoadAsset<ComponentAsset>("lone_trigger");
  ASSERT_NE(asset, nullptr);
  auto* trigger = static_cast<Trigger*>(Trigger::GetClassStatic()->Cast(asset->GetRoot()));
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->IsPersistent());
  EXPECT_EQ(asset->GetInstanceSize(), 1); // one bool: the size ends where the last slot ends
}

TEST(ComponentAssetDeathTest, AFileThatHoldsNoComponentStops) {
  Install("event_root.qsx", "event_root.qsx");
  EXPECT_DEATH(vix::asset::LoadAsset<ComponentAsset>("event_root"),
               vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)"));
}

TEST(ComponentAsset, AMissingFileLeavesNothingLoaded) {
  ComponentAsset* asset = nullptr;
  chsmtest::CaptureOutput(
      [&] { asset = vix::asset::LoadAsset<ComponentAsset>("no_such_machine"); });
  EXPECT_EQ(asset, nullptr);
}

// A state that lists its enter actions twice keeps the second list: the
// first list's event action with its event, its trigger action and its plain
// action are freed when the file is loaded (the sanitizer build's leak check
// sees any of them left behind).
TEST(ComponentAsset, AnActionListReadTwiceKeepsTheSecond) {
  chsmtest::MachineRunner runner("relisted_actions.qsx");
  ASSERT_NE(runner.Machine(), nullptr);
  runner.Run({});
  EXPECT_EQ(runner.Log(), "second");
}

TEST(ComponentAsset, SharedActionsArePartOfTheTreeOnce) {
  // Two states list one action; the tree frees it once.
  auto* machine = new Machine;
  auto* a = new State("A", nullptr);
  auto* b = new State("B", nullptr);
  machine->AddChild(a);
  machine->AddChild(b);
  auto* shared = new Action;
  a->AddEnterAction(shared);
  b->AddExitAction(shared);
  a->AddExitAction(shared);
  ASSERT_TRUE(CheckTree(machine));
  ComponentAsset asset(machine);
  asset.DestroyRoot();
  EXPECT_EQ(asset.GetRoot(), nullptr);
}

} // namespace

namespace {

// A file that does not read as a whole is discarded by the object reader,
// which deletes what it made: a cycle in it must not be followed.
TEST(ComponentAsset, AFailedReadOfACycleIsFreedOnce) {
  std::string text = chsmtest::ReadFixture("cycle.qsx");
  text.resize(text.size() - 12); // cut: the read fails
  chsmtest::WriteDataFile("chsms/cut_cycle.qsx", text);
  vix::chsm::ComponentAsset* asset = nullptr;
  const std::string printed = chsmtest::CaptureOutput(
      [&] { asset = vix::asset::LoadAsset<vix::chsm::ComponentAsset>("cut_cycle"); });
  EXPECT_EQ(asset, nullptr);
  EXPECT_NE(printed.find("ERROR: "), std::string::npos) << printed;
}

} // namespace

namespace {

// A damaged file whose failed inner object holds a back reference to the
// object still being read: the reader frees the inner object, then the outer
// one, and neither frees the other.
TEST(ComponentAsset, AFailedInnerReadLeavesTheOuterObjectAlone) {
  chsmtest::WriteDataFile("chsms/damaged_cycle.qsx", chsmtest::ReadFixture("damaged_cycle.qsx"));
  vix::chsm::ComponentAsset* asset = nullptr;
  chsmtest::CaptureOutput(
      [&] { asset = vix::asset::LoadAsset<vix::chsm::ComponentAsset>("damaged_cycle"); });
  EXPECT_EQ(asset, nullptr);
}

} // namespace
