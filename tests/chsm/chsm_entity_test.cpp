// An entity runs a machine through a state-machine component that follows
// the driver steps: events in through the entity, trigger events back
// through it, actions at the next update before the tick, event actions out
// to the entity.
#include "testing/chsm_testing.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/component.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/event.h"
#include "pkg/ent/scene.h"

#include <gtest/gtest.h>

namespace chsmtest {

// Rises when a mesh-enable event carries its name.
class TestEventTrigger : public vix::rtti::RTTI<TestEventTrigger, vix::chsm::Trigger> {
public:
  // Looks at the event before the base class does. A match sets this trigger's value in the
  // instance passed and ends the handling; everything else, the tick included, goes on to
  // Trigger::HandleEvent, whose result is returned.
  bool HandleEvent(vix::chsm::ComponentInstance* instance,
                   const vix::event::Event* event) const override {
    auto* named = static_cast<const vix::ent::event::MeshEnableEvent*>(
        vix::ent::event::MeshEnableEvent::GetClassStatic()->Cast(event));
    // The cast gives null for an event of another class, so that test has to come first. Just the
    // name is compared; the enable flag of the event plays no part.
    if (named != nullptr && named->GetName() == GetName()) {
      Activate(instance);
      return true;
    }
    return Trigger::HandleEvent(instance, event);
  }
};

class TestChsmData : public vix::rtti::RTTI<TestChsmData, vix::ent::ComponentData> {
public:
  static void Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "chsm"); }
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  vix::chsm::ComponentAsset* mpAsset = nullptr;
};

// Runs one machine instance for one entity. DoStart has to come before DoUpdate and DoStop, since
// both use mpMachine unchecked; Notify alone may be called earlier. The asset is borrowed and must
// outlive the component, because mpMachine points into its tree.
class TestChsmInst
    : public vix::rtti::RTTI<TestChsmInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  TestChsmInst(const TestChsmData* data, vix::ent::Entity* entity)
      : RTTIType(data, entity), mpAsset(data->mpAsset) {}
  ~TestChsmInst() override { delete mpInstance; }

  void DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) override {
    mpMachine = static_cast<const vix::chsm::Machine*>(
        vix::chsm::Machine::GetClassStatic()->Cast(mpAsset->GetRoot()));
    // The entity is the owner of the instance, so a trigger event raised on it goes to the entity
    // and from there into Notify below.
    mpInstance = mpAsset->CreateInstance(GetEntity());
    // The triggers are put to false before Restart enters states. A machine without triggers gives
    // null here and skips the step.
    if (const vix::chsm::Trigger* root = mpMachine->GetFirstTrigger())
      Reset(root);
    mpMachine->Restart(mpInstance);
  }
  // Queued actions run first and the tick comes last, so a momentary trigger is still on while the
  // actions of its own transition are carried out.
  void DoUpdate(vix::ent::SceneInst*) override {
    vix::vector<const vix::chsm::Action*> actions;
    // The machine carries out its own kinds of action and hands back the others. Of those, just
    // the EventAction ones are sent to the entity; the rest are passed over.
    mpMachine->ProcessActions(mpInstance, actions);
    for (const vix::chsm::Action* action : actions)
      if (auto* carrier = static_cast<const vix::chsm::EventAction*>(
              vix::chsm::EventAction::GetClassStatic()->Cast(action)))
        GetEntity()->Notify(carrier->GetEvent());
    vix::chsm::TickEvent tick;
    mpMachine->HandleEvent(mpInstance, &tick);
  }
  void DoStop(vix::ent::SceneInst*) override { mpMachine->GetFirstState()->Exit(mpInstance, nullptr); }
  // Events that arrive before DoStart has made the instance are reported as unhandled instead of
  // reaching a null machine.
  bool Notify(const vix::event::Event* event) override {
    return mpInstance != nullptr && mpMachine->HandleEvent(mpInstance, event);
  }

  vix::chsm::ComponentInstance* GetInstance() const { return mpInstance; }

private:
  // Children before their parent.
  void Reset(const vix::chsm::Trigger* trigger) {
    // The cast is unchecked, so a trigger may have nothing but triggers below it.
    for (size_t i = 0; i < trigger->GetChildCount(); ++i)
      Reset(static_cast<const vix::chsm::Trigger*>(trigger->GetChild(i)));
    trigger->SetState(mpInstance, false);
  }

  vix::chsm::ComponentAsset* mpAsset;
  const vix::chsm::Machine* mpMachine = nullptr;
  // Owned, unlike the two pointers above; null until DoStart.
  vix::chsm::ComponentInstance* mpInstance = nullptr;
};

vix::ent::ComponentInst* TestChsmData::CreateComponent(vix::ent::Entity* entity) const {
  return new TestChsmInst(this, entity);
}

} // namespace chsmtest

VIX_RTTI_IMPLEMENT(chsmtest::TestEventTrigger, "TestEventTrigger");
VIX_RTTI_IMPLEMENT(chsmtest::TestChsmData, "TestChsmData");
VIX_RTTI_IMPLEMENT(chsmtest::TestChsmInst, "TestChsmInst");

namespace {

using namespace chsmtest;

TEST(EntityMachine, EventsTriggersTransitionsAndEventActionsGoRoundTheEntity) {
  // Declared first and so destroyed last, after the scene, the entity and the data that lead to
  // pointers into it.
  auto asset = LoadFixture("switch.qsx");
  ASSERT_NE(asset->GetRoot(), nullptr);
  vix::ent::SceneInst scene;
  vix::ent::EntData description;
  description.SetName("switch");
  vix::ent::Entity entity(&description, &scene);
  TestChsmData data;
  data.mpAsset = asset.get();
  auto* component = static_cast<TestChsmInst*>(data.CreateComponent(&entity));
  entity.GetComponents().AddComponent(component);
  component->Start(&scene, vix::TMatrix4<float>());
  const vix::PoolString log = vix::AddPooledString("log");
  const auto* flip = static_cast<const vix::chsm::Trigger*>(
      asset->GetRoot()->FindByPath("/Machine/Trigger/Flip"));
  ASSERT_NE(flip, nullptr);

  // Entry actions wait for the first update.
  EXPECT_FALSE(scene.GetVariable(log).IsSet());
  // This update drains the entry actions; the event action goes through the entity and leaves
  // "off" in the scene variable.
  component->Update(&scene);
  EXPECT_STREQ(scene.GetVariable(log).c_str(), "off");

  // The event sets the trigger; its trigger event comes back through the
  // entity and makes the transition at once; the actions wait.
  vix::ent::event::MeshEnableEvent event("Flip", true);
  EXPECT_TRUE(entity.Notify(&event));
  EXPECT_TRUE(flip->GetState(component->GetInstance()));
  EXPECT_EQ(ActiveStates(asset->GetRoot(), component->GetInstance()), "Root On");
  EXPECT_STREQ(scene.GetVariable(log).c_str(), "off");
  // Until the tick the momentary trigger stays on: a second event changes nothing.
  entity.Notify(&event);
  EXPECT_EQ(ActiveStates(asset->GetRoot(), component->GetInstance()), "Root On");
  component->Update(&scene);
  EXPECT_STREQ(scene.GetVariable(log).c_str(), "on");
  // The tick at the end of that update lowered the trigger, which lets the next event raise it
  // again.
  EXPECT_FALSE(flip->GetState(component->GetInstance()));

  // Second round: Flip rises again and leads from On back to Off, and the update then writes
  // "off".
  entity.Notify(&event);
  component->Update(&scene);
  EXPECT_STREQ(scene.GetVariable(log).c_str(), "off");
  EXPECT_EQ(ActiveStates(asset->GetRoot(), component->GetInstance()), "Root Off");

  // Other events are unhandled.
  vix::ent::event::MeshEnableEvent other("Lid", true);
  // The class matches but no trigger has the name "Lid", so the event falls through to the base
  // handler and comes back unhandled.
  EXPECT_FALSE(entity.Notify(&other));

  component->Stop(&scene);
  EXPECT_EQ(ActiveStates(asset->GetRoot(), component->GetInstance()), "");
}

} // namespace
