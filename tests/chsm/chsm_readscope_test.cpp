// A state-machine file that fails to read, or whose tree is refused, frees
// every object the read made, and one that loads frees what its tree does
// not hold: the fixture's objects count themselves, and
// the file is loaded whole and cut short at every few bytes.
#include "testing/chsm_testing.h"

#include "vix/asset/AssetCategory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

namespace chsmtest {

int& Living() {
  static int sLiving = 0;
  return sLiving;
}

struct Counter {
  Counter() { ++Living(); }
  ~Counter() { --Living(); }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;
};

class CountedTrigger : public vix::rtti::RTTI<CountedTrigger, vix::chsm::Trigger> {
  Counter mCounter;
};
class CountedState : public vix::rtti::RTTI<CountedState, vix::chsm::State> {
  Counter mCounter;
};
class CountedAction : public vix::rtti::RTTI<CountedAction, vix::chsm::Action> {
  Counter mCounter;
};
class CountedEvent : public vix::rtti::RTTI<CountedEvent, vix::event::Event> {
  Counter mCounter;
};
class CountedPolicy : public vix::rtti::RTTI<CountedPolicy, vix::chsm::TransitionPolicy> {
  Counter mCounter;
};
class CountedTransitions : public vix::rtti::RTTI<CountedTransitions, vix::chsm::Transitions> {
  Counter mCounter;
};

} // namespace chsmtest

VIX_RTTI_IMPLEMENT(chsmtest::CountedTrigger, "CountedTrigger");
VIX_RTTI_IMPLEMENT(chsmtest::CountedState, "CountedState");
VIX_RTTI_IMPLEMENT(chsmtest::CountedAction, "CountedAction");
VIX_RTTI_IMPLEMENT(chsmtest::CountedEvent, "CountedEvent");
VIX_RTTI_IMPLEMENT(chsmtest::CountedPolicy, "CountedPolicy");
VIX_RTTI_IMPLEMENT(chsmtest::CountedTransitions, "CountedTransitions");

namespace {

using namespace vix::chsm;
using chsmtest::Living;

// Loads the text as a state-machine file through the asset loader.
ComponentAsset* LoadText(const std::string& name, const std::string& text) {
  chsmtest::WriteDataFile("chsms/" + name + ".qsx", text);
  ComponentAsset* asset = nullptr;
  chsmtest::CaptureOutput([&] { asset = vix::asset::LoadAsset<ComponentAsset>(name.c_str()); });
  return asset;
}

TEST(ReadScope, WhatAFailedOrRefusedReadMadeIsFreed) {
  const std::string whole = chsmtest::ReadFixture("counted.qsx");
  // The same file with a transition target that is no state: it reads, and
  // the tree is refused.
  std::string refused = whole;
  const std::string target = "<item key='/Machine/Trigger/Go'><backreference id='9'/></item>";
  ASSERT_NE(refused.find(target), std::string::npos);
  refused.replace(refused.find(target), target.size(),
                  "<item key='/Machine/Trigger/Go'><reference category='ObjectClass'>"
                  "<object type='CountedEvent' id='13'></object></reference></item>");
  ASSERT_EQ(Living(), 0);

  ComponentAsset* asset = LoadText("counted_whole", whole);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(Living(), 11); // three triggers, three states, policy, two tables, action, event
  auto* machine = static_cast<Machine*>(Machine::GetClassStatic()->Cast(asset->GetRoot()));
  ASSERT_NE(machine, nullptr);
  std::unique_ptr<ComponentInstance> instance(asset->CreateInstance(nullptr));
  machine->Restart(instance.get());
  static_cast<Trigger*>(machine->FindByPath("/Machine/Trigger/Go"))->Activate(instance.get());
  EXPECT_EQ(chsmtest::ActiveStates(machine, instance.get()), "Root B");
  instance.reset();
  ComponentAsset::GetClassStatic()->FindLoader("counted_whole")->DestroyAsset(asset);
  EXPECT_EQ(Living(), 0);

  EXPECT_EQ(LoadText("counted_refused", refused), nullptr);
  EXPECT_EQ(Living(), 0);

  // A second transition under a key the table holds is refused, and the
  // object read for it goes with it.
  std::string twice = whole;
  twice.replace(twice.find(target), target.size(),
                target + "<item key='/Machine/Trigger/Go'><reference category='ObjectClass'>"
                         "<object type='CountedEvent' id='13'></object></reference></item>");
  EXPECT_EQ(LoadText("counted_twice", twice), nullptr);
  EXPECT_EQ(Living(), 0);

  struct Text {
    const char* name;
    const std::string* text;
  } const texts[] = {{"whole", &whole}, {"refused", &refused}};
  for (const Text& t : texts) {
    for (size_t cut = 0; cut < t.text->size(); cut += 13) {
      SCOPED_TRACE(std::string(t.name) + " cut at " + std::to_string(cut));
      const std::string name = std::string("counted_") + t.name + "_" + std::to_string(cut);
      EXPECT_EQ(LoadText(name, t.text->substr(0, cut)), nullptr);
      ASSERT_EQ(Living(), 0);
    }
  }
}

// A whole read keeps the tree it gave and everything the tree holds, and
// frees the rest of what it made: a list read twice keeps the second list
// only, so the first one's event action with its event and its action go
// when the read ends; a trigger written in place in a kept event action's
// trigger event stays with the tree; an event action whose event is read
// twice keeps the second, and the first goes.
TEST(ReadScope, AKeptTreeKeepsWhatItHoldsAndNothingElse) {
  const std::string event_action = "<item><reference category='ObjectClass'><object type='EventAction' id='13'>"
                                   "<property name='Event'><reference category='ObjectClass'>";
  const std::string event_action_end = "</reference></property></object></reference></item>";
  const struct {
    const char* name;
    std::string root_properties; // added to the root state, past its policy
    int living;                  // counted objects the loaded tree holds
    size_t exit_actions;         // of the root state
  } cases[] = {
      {"relisted",
       "<property name='ExitActions' size='2'>" + event_action +
           "<object type='CountedEvent' id='14'></object>" + event_action_end +
           "<item><reference category='ObjectClass'><object type='CountedAction' id='15'>"
           "</object></reference></item></property><property name='ExitActions' size='0'></property>",
       11, 0},
      {"trigger_event",
       "<property name='ExitActions' size='1'>" + event_action +
           "<object type='TriggerEvent' id='14'><property name='Trigger'>"
           "<reference category='ObjectClass'><object type='CountedTrigger' id='15'></object>"
           "</reference></property></object>" + event_action_end + "</property>",
       12, 1},
      {"event_twice",
       "<property name='ExitActions' size='1'>" + event_action + "<object type='CountedEvent' id='14'></object>"
           "</reference></property><property name='Event'><reference category='ObjectClass'>"
           "<object type='CountedEvent' id='15'></object>" + event_action_end + "</property>",
       12, 1},
  };
  const std::string whole = chsmtest::ReadFixture("counted.qsx");
  const std::string policy_end = "</property>\n                            </object>\n"
                                 "                        </reference>\n                    </property>\n";
  ASSERT_NE(whole.rfind(policy_end), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Living(), 0);
    std::string text = whole;
    text.insert(text.rfind(policy_end) + policy_end.size(), c.root_properties);
    const std::string name = std::string("counted_") + c.name;
    ComponentAsset* asset = LoadText(name, text);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(Living(), c.living);
    auto* root = static_cast<State*>(State::GetClassStatic()->Cast(asset->GetRoot()->FindByPath("/Machine/Root")));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetExitActions().size(), c.exit_actions);
    ComponentAsset::GetClassStatic()->FindLoader(name.c_str())->DestroyAsset(asset);
    EXPECT_EQ(Living(), 0);
  }
}

// A read may destroy an object it made and then make an object of another
// class at the same address: an event read in place where a cut list's
// action stood, held by an event action the read keeps making, is freed
// with what the failed read made, whether the action that holds it lives
// on or was itself destroyed.
TEST(ReadScope, AnObjectMadeWhereADestroyedOneStoodIsFreed) {
  for (const bool carrier_destroyed : {false, true}) {
    SCOPED_TRACE(carrier_destroyed ? "carrier destroyed" : "carrier alive");
    ASSERT_EQ(Living(), 0);
    {
      ReadScope scope;
      void* block = ::operator new(std::max(sizeof(chsmtest::CountedAction), sizeof(chsmtest::CountedEvent)));
      auto* action = new (block) chsmtest::CountedAction;
      ReadScope::NoteMade(action);
      action->~CountedAction();
      auto* carrier = new EventAction(new (block) chsmtest::CountedEvent);
      ReadScope::NoteMade(carrier);
      EXPECT_EQ(Living(), 1);
      if (carrier_destroyed)
        delete carrier;
    }
    EXPECT_EQ(Living(), 0);
  }
}
} // namespace
