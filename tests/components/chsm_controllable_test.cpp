// The state-machine controllable driven through entities: binding, the
// restart at start with entry actions before the first tick, event actions
// reaching the entity's components, triggers set by events and reset by
// ticks, two entities apart on one asset, the "glue" rule, and an entity
// without a machine.
#include "map_roundtrip.h"
#include "script_fixtures.h"

#include "common/components/control/ChsmControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/events/script_events.h"
#include "vix/asset/Asset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using comptest::CaptureOutput;
using comptest::P;
using scripttest::ScriptScene;
using tolv::ent::ActivateTriggerEvent;
using tolv::ent::ChsmControllableData;
using tolv::ent::ChsmControllableInst;
using tolv::ent::ScriptControllableData;
using tolv::ent::ScriptControllableInst;
using vix::chsm::ComponentAsset;

// The machine fixture served as "data://chsms/<name>" and loaded as an asset.
ComponentAsset* LoadMachine(const char* fixture, const char* name) {
  // Opened as binary because the same helper also copies .qsb fixtures, whose bytes must arrive
  // unchanged.
  std::ifstream input(std::string(VIX_TEST_DATA_DIR) + "/chsm/" + fixture, std::ios::binary);
  std::stringstream bytes;
  bytes << input.rdbuf();
  // The served file keeps the fixture's extension, while the asset is later asked for by the bare
  // name. A text and a binary fixture therefore need different names, as the tests give them.
  const std::string file = std::string(name) + (std::string(fixture).find(".qsb") != std::string::npos ? ".qsb" : ".qsx");
  comptest::WriteDataFile("chsms/" + file, bytes.str());
  ComponentAsset* asset = nullptr;
  CaptureOutput([&] { asset = vix::asset::LoadAsset<ComponentAsset>(name); });
  // An EXPECT rather than an ASSERT, because gtest's fatal checks return without a value and
  // cannot be used in a function that returns one. On failure the caller receives null.
  EXPECT_NE(asset, nullptr) << fixture;
  return asset;
}

// Each call makes new component data, but the asset pointer is shared. That is how two doors come
// to run on one machine.
ChsmControllableData* Machine(ComponentAsset* asset) {
  auto* data = new ChsmControllableData();
  data->SetComponentAsset(asset);
  return data;
}

// Puts two doors on one machine asset, so that a test can act on door1 and check that door2 stays
// as it was. The machine's states and triggers are shared objects; what is active is kept per
// entity in the instance each component holds. Build starts the scene, so a test that needs
// further entities describes them before calling it.
class ChsmControllableTest : public ::testing::Test {
protected:
  // Two entities on one asset, started, each with an event recorder.
  void Build(ComponentAsset* asset) {
    // door1 comes first here and in the loop below, so index 0 means door1 both in the family's
    // update list and in mRecorders.
    mScene.Describe("door1", ScriptScene::Kind::Prop, {Machine(asset)});
    mScene.Describe("door2", ScriptScene::Kind::Prop, {Machine(asset)});
    CaptureOutput([&] { mScene.Start(); });
    for (const char* name : {"door1", "door2"}) {
      // The recorders join after the start, so they would miss an event sent during it. The first
      // test therefore also checks the queued count instead of relying on an empty recorder alone.
      auto* recorder = new comptest::EventRecorder(mScene.Find(name));
      mScene.Find(name)->GetComponents().AddComponent(recorder);
      mRecorders.push_back(recorder);
    }
  }
  ChsmControllableInst* Chsm(const char* name) { return mScene.Component<ChsmControllableInst>(name); }
  bool Active(const char* name, const char* trigger) {
    ChsmControllableInst* chsm = Chsm(name);
    // A path that names no trigger finds null, and null counts as inactive. A false result
    // therefore does not prove that the trigger exists.
    return chsm->IsTriggerActive(chsm->FindTrigger(P(trigger)));
  }
  bool InState(const char* name, const char* path) {
    ChsmControllableInst* chsm = Chsm(name);
    // The path may name something other than a state. The cast then gives null and the answer is
    // false, the same as for an inactive state.
    auto* state = static_cast<const vix::chsm::State*>(
        vix::chsm::State::GetClassStatic()->Cast(chsm->GetMachine()->FindByPath(path)));
    return state != nullptr && state->IsActive(chsm->GetInstance());
  }
  void Send(const char* name, const char* trigger, bool activate) {
    ActivateTriggerEvent event;
    event.SetTrigger(P(trigger));
    event.SetActivate(activate);
    // The event must be consumed in each use of this helper, including those whose path names no
    // trigger.
    EXPECT_TRUE(mScene.Find(name)->Notify(&event));
  }

  // Declared before the scene, so it is built first and destroyed last, and the application is
  // there for the scene's whole life.
  scripttest::ContextApplication mApplication;
  ScriptScene mScene;
  std::vector<comptest::EventRecorder*> mRecorders;
};

TEST_F(ChsmControllableTest, EntryActionsReachTheComponentsOnTheFirstUpdate) {
  ComponentAsset* asset = LoadMachine("controllable.qsx", "controllable_text");
  Build(asset);
  ChsmControllableInst* chsm = Chsm("door1");
  ASSERT_NE(chsm->GetMachine(), nullptr);
  // The component points at the asset's own root and not at a copy, which is why calls on the
  // machine take the instance as an argument.
  EXPECT_EQ(chsm->GetMachine(), asset->GetRoot());
  // Bound machines are updated: both doors are in the family's list.
  const auto& list = mScene.Scene().GetFamilyComponents(P("chsm"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], chsm);
  EXPECT_EQ(list[1], Chsm("door2"));
  EXPECT_TRUE(InState("door1", "/Machine/Root/Idle"));
  // Queued by the restart at start, not yet run.
  EXPECT_EQ(chsm->GetMachine()->GetQueuedCount(chsm->GetInstance()), 2u);
  EXPECT_TRUE(mRecorders[0]->mEvents.empty());
  mScene.Frame(0.1f);
  EXPECT_EQ(mRecorders[0]->mEvents, (std::vector<std::string>{"StartScriptEvent:first", "StopScriptEvent:second"}));
  EXPECT_EQ(chsm->GetMachine()->GetQueuedCount(chsm->GetInstance()), 0u);
  // A second frame adds nothing: entry actions run once per entry, not on each tick the state
  // stays active.
  mScene.Frame(0.1f);
  EXPECT_EQ(mRecorders[0]->mEvents.size(), 2u);
}

TEST_F(ChsmControllableTest, TriggersPerEntityAndResetByTheTick) {
  // The binary copy of the machine runs alike.
  Build(LoadMachine("controllable.qsb", "controllable_binary"));
  // Runs the entry actions queued at start, so that they do not mix with those of the jump.
  mScene.Frame(0.1f);
  Send("door1", "/Machine/Trigger/Jump", true);
  EXPECT_TRUE(Active("door1", "/Machine/Trigger/Jump"));
  EXPECT_FALSE(Active("door2", "/Machine/Trigger/Jump"));
  // The state changes while the event is handled, before any frame. Only the entry action waits
  // for the next update.
  EXPECT_TRUE(InState("door1", "/Machine/Root/Jumping"));
  EXPECT_TRUE(InState("door2", "/Machine/Root/Idle"));
  // Drops the two start events, so the comparison below sees only what the jump caused.
  mRecorders[0]->mEvents.clear();
  mScene.Frame(0.1f);
  // The entry action of the new state, then the tick drops the momentary
  // trigger; a persistent one stays.
  EXPECT_EQ(mRecorders[0]->mEvents, (std::vector<std::string>{"StartScriptEvent:jumped"}));
  EXPECT_FALSE(Active("door1", "/Machine/Trigger/Jump"));
  Send("door1", "/Machine/Trigger/On", true);
  mScene.Frame(0.1f);
  EXPECT_TRUE(Active("door1", "/Machine/Trigger/On"));
  Send("door1", "/Machine/Trigger/On", false);
  EXPECT_FALSE(Active("door1", "/Machine/Trigger/On"));
  // Paths that name no trigger are consumed without effect.
  Send("door1", "/Machine/Trigger/Missing", true);
  // This path exists but names a state, so the lookup by type fails just as it does for a missing
  // name.
  Send("door1", "/Machine/Root", true);
  EXPECT_EQ(Chsm("door1")->FindTrigger(P("/Machine/Root")), nullptr);
  // The first part of the path has to be the machine's own name; the rest alone is not enough to
  // match.
  EXPECT_EQ(Chsm("door1")->FindTrigger(P("/Other/Trigger/Jump")), nullptr);
  // Whatever the events and ticks pushed on the script context stack has been popped again.
  EXPECT_EQ(mApplication.Context().GetDepth(), 0u);
}

TEST_F(ChsmControllableTest, ScriptFunctionsAndRestart) {
  Build(LoadMachine("controllable.qsx", "controllable_text"));
  ChsmControllableInst* chsm = Chsm("door1");
  EXPECT_EQ(comptest::FunctionNames(ChsmControllableInst::GetClassStatic()),
            (std::vector<std::string>{"FindTrigger", "IsTriggerActive", "TriggerActivate", "TriggerDeactivate"}));
  vix::chsm::Trigger* hold = chsm->FindTrigger(P("/Machine/Trigger/Hold"));
  ASSERT_NE(hold, nullptr);
  chsm->TriggerActivate(hold);
  EXPECT_TRUE(chsm->IsTriggerActive(hold));
  // The pointer found through door1 is valid for door2 as well, since both share the machine. Only
  // the active flag differs between them.
  EXPECT_FALSE(Chsm("door2")->IsTriggerActive(hold));
  chsm->TriggerDeactivate(hold);
  EXPECT_FALSE(chsm->IsTriggerActive(hold));
  chsm->TriggerActivate(nullptr);
  chsm->TriggerDeactivate(nullptr);
  EXPECT_FALSE(chsm->IsTriggerActive(nullptr));
  EXPECT_EQ(chsm->FindTriggerQuiet(P("/Machine/Trigger/Hold")), hold);

  mScene.Frame(0.1f);
  Send("door1", "/Machine/Trigger/Jump", true);
  ASSERT_TRUE(InState("door1", "/Machine/Root/Jumping"));
  // Runs the jump's entry action and lets the tick drop the Jump trigger before the machine is
  // restarted.
  mScene.Frame(0.1f);
  chsm->RestartMachine();
  EXPECT_TRUE(InState("door1", "/Machine/Root/Idle"));
  // Starting again clears every trigger first, children before the root.
  chsm->TriggerActivate(hold);
  // Stopping leaves even the root state, whereas RestartMachine above went straight back to Idle.
  chsm->Stop(&mScene.Scene());
  EXPECT_FALSE(InState("door1", "/Machine/Root"));
  chsm->Start(&mScene.Scene(), vix::TMatrix4<float>());
  // Hold was active when the component stopped, so this shows that a start does not carry triggers
  // over from the earlier run.
  EXPECT_FALSE(chsm->IsTriggerActive(hold));
  EXPECT_TRUE(InState("door1", "/Machine/Root/Idle"));
}

TEST_F(ChsmControllableTest, GlueTriggersQueueTheWorldsGlueScripts) {
  auto* worldScripts = new ScriptControllableData();
  const std::string glue = scripttest::ServeScript("late.qsc");
  // The key "glue" is what ties the script to the rule; the path it maps to is the key under which
  // the queue files it.
  worldScripts->GetScriptMap().insert(P("glue"), vix::file::Path(glue.c_str()));
  mScene.Describe("world", ScriptScene::Kind::Prop, {worldScripts});
  Build(LoadMachine("controllable.qsx", "controllable_text"));
  auto* world = mScene.Component<ScriptControllableInst>("world");
  // Counts the entries waiting for the glue script. The queue has no entry for a path until
  // something is queued, so a missing key reads as 0. No frame runs in this test, so the counts
  // add up from one event to the next.
  auto queued = [&] {
    auto it = world->GetQueue().find(P(glue.c_str()));
    return it == world->GetQueue().end() ? size_t(0) : it->second.size();
  };
  Send("door1", "/Machine/Trigger/On", true);
  EXPECT_EQ(queued(), 1u);
  Send("door1", "/Machine/Trigger/On", false); // a persistent trigger's every change
  EXPECT_EQ(queued(), 2u);
  // Jump is the momentary kind that a tick resets. It queues nothing, so the count stays at 2.
  Send("door1", "/Machine/Trigger/Jump", true);
  EXPECT_EQ(queued(), 2u);
}

TEST_F(ChsmControllableTest, GlueRuleNeedsTheFullTriggerPath) {
  auto* worldScripts = new ScriptControllableData();
  const std::string glue = scripttest::ServeScript("late.qsc");
  worldScripts->GetScriptMap().insert(P("glue"), vix::file::Path(glue.c_str()));
  mScene.Describe("world", ScriptScene::Kind::Prop, {worldScripts});
  Build(LoadMachine("controllable_input.qsx", "controllable_input"));
  Send("door1", "/Machine/Input/On", true);
  // The trigger did switch on, so the empty queue below comes from the path having "Input" where
  // the rule wants "Trigger", and not from an event that went astray.
  EXPECT_TRUE(Active("door1", "/Machine/Input/On"));
  EXPECT_TRUE(mScene.Component<ScriptControllableInst>("world")->GetQueue().empty());
}

TEST(ChsmControllableData, AssetReferenceInBothForms) {
  ComponentAsset* asset = LoadMachine("controllable.qsx", "controllable_text");
  ChsmControllableData data;
  data.SetComponentAsset(asset);
  const std::string xml = maptest::WriteXml(data);
  EXPECT_NE(maptest::PropertyText(xml, "ComponentAsset").find("data://chsms/controllable_text"), std::string::npos)
      << xml;
  // The binary form is written from the same data, so both readers are held to the same result.
  maptest::ReadResult reads[] = {maptest::ReadXml(xml), maptest::ReadBinary(maptest::WriteBinary(data))};
  for (maptest::ReadResult& read : reads) {
    ASSERT_TRUE(read.ok) << read.printed;
    auto* back = dynamic_cast<ChsmControllableData*>(read.object.get());
    ASSERT_NE(back, nullptr);
    // Compares pointers: the reference read back resolves to the asset already loaded and not to a
    // second copy of it.
    EXPECT_EQ(back->GetComponentAsset(), asset);
  }
  // Data without an asset must be readable again too, as an entity may have no machine.
  EXPECT_TRUE(maptest::ReadXml(maptest::WriteXml(ChsmControllableData())).ok);
}

TEST(ChsmControllableUnbound, WithoutAMachine) {
  ScriptScene scene;
  auto* data = new ChsmControllableData();
  EXPECT_STREQ(data->GetFamily().c_str(), "chsm");
  scene.Describe("crate", ScriptScene::Kind::Prop, {data});
  CaptureOutput([&] { scene.Start(); });
  ChsmControllableInst* chsm = scene.Component<ChsmControllableInst>("crate");
  EXPECT_EQ(chsm->GetMachine(), nullptr);
  EXPECT_EQ(chsm->GetInstance(), nullptr);
  // Its update would do nothing: it stays out of the family's update list,
  // and leaves and joins the scene again without complaint.
  EXPECT_TRUE(scene.Scene().GetFamilyComponents(P("chsm")).empty());
  // Leaving the scene must cope with a component that was never in the update list.
  scene.Scene().DeactivateEntity(scene.Find("crate"));
  scene.Scene().ActivateEntity(scene.Find("crate"));
  EXPECT_TRUE(scene.Scene().GetFamilyComponents(P("chsm")).empty());
  ActivateTriggerEvent event;
  event.SetTrigger(P("/Machine/Trigger/Jump"));
  // With no machine the event is not consumed, unlike in Send above, where even an unknown path
  // is.
  EXPECT_FALSE(chsm->Notify(&event));
  EXPECT_FALSE(chsm->Notify(&event));
  std::string printed = CaptureOutput([&] {
    EXPECT_EQ(chsm->FindTrigger(P("/Machine/Trigger/Jump")), nullptr);
    EXPECT_EQ(chsm->FindTrigger(P("/Machine/Trigger/Jump")), nullptr);
    // The quiet lookup returns the same null but prints nothing, so three lookups give two
    // warnings. The warning is repeated on each loud call and not limited to the first.
    EXPECT_EQ(chsm->FindTriggerQuiet(P("/Machine/Trigger/Jump")), nullptr);
  });
  EXPECT_EQ(printed, "WARNING: Could not find CHSM on Entity crate of Archetype arch_crate\n"
                     "WARNING: Could not find CHSM on Entity crate of Archetype arch_crate\n");
  // Restarting and ticking without a machine must pass without effect, and binding again still
  // reports failure because the data names no asset.
  chsm->RestartMachine();
  scene.Frame(0.1f);
  EXPECT_FALSE(chsm->BindMachine());
}

} // namespace
