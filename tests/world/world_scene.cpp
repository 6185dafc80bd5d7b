/*
 * Builds small game scenes for tests and runs them under their own application object. A test adds
 * archetypes, players and the world to the scene data, then starts the scene, which creates the
 * live instance from that data; lookups work only after that. The current application and the
 * input devices are global, so the constructor and destructor of WorldScene replace and restore
 * the one and reset the other. Contacts are recorded by a logging component into one string shared
 * by all scenes.
 */
#include "world_scene.h"

#include "world_testing.h"

#include "common/archetypes/GameArchetypes.h"
#include "common/archetypes/PlayerArchetype.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/camera/CineCamera.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/events/collision_events.h"
#include "testing/chsm_testing.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/application/app_context.h"
#include "vix/lev2/input/input_manager.h"

#include <gtest/gtest.h>

namespace worldtest {

// The static's initializer runs on the first call only, so any number of scenes can ask for it.
void InitializeArchetypesOnce() {
  static bool sDone = [] {
    InitializeOnce();
    tolv::LinkArchetypeClasses();
    vix::rtti::Class::InitializeClasses();
    // The manager makes the keyboard device 0; pads 1 to 3 are stand-ins
    // that read no hardware, so the tests set their triggers.
    vix::lev2::CInputManager& manager = vix::lev2::CInputManager::GetRef();
    // The manager is given raw pointers, so the pads are static in order to outlive every scene.
    static std::vector<std::unique_ptr<vix::lev2::CInputDevice>> sPads;
    // Tops the list up to four: with one device present, three pads are added. ReleaseAll relies
    // on this when it indexes devices 0 to 3.
    while (manager.GetNumDevices() < 4) {
      sPads.push_back(std::make_unique<vix::lev2::CInputDevice>());
      manager.AddDevice(sPads.back().get());
    }
    // One language whose text 0 is the lost-pad message.
    chsmtest::WriteDataFile("loc/languages.txt", "en");
    // Adding the character '\0' stores a terminator byte in the file; appending the literal "\0"
    // would add nothing.
    chsmtest::WriteDataFile("loc/en.lang", std::string(kLostPadText) + '\0');
    chsmtest::WriteDataFile("loc/source.en.map", std::string(4, '\0'));
    vix::LocalizationManager::Instance().Init("en");
    return true;
  }();
  (void)sDone;
}

// Writes zero to all 256 triggers of the four devices, so that no key pressed in one test is still
// down in the next.
void ReleaseAll() {
  for (int k = 0; k < 4; ++k) {
    vix::lev2::InputState& state = vix::lev2::CInputManager::GetRef().GetInputDevice(k)->RefInputState();
    for (int trigger = 0; trigger < 256; ++trigger)
      state.SetTrigger(trigger, 0);
    state.BeginCycle();
  }
}

// Adds to what is already down: triggers not in the list are left as they are, and ReleaseAll is
// the way to let them go. Device 0 is the keyboard.
void Press(int device, std::initializer_list<int> triggers) {
  vix::lev2::InputState& state = vix::lev2::CInputManager::GetRef().GetInputDevice(device)->RefInputState();
  for (int trigger : triggers)
    state.SetTrigger(trigger, 127);
  // Comes after the loop, so all the listed triggers are set before the cycle begins.
  state.BeginCycle();
}

// The previous application is read in the initializer list, before the body replaces it, so that
// the destructor can put it back.
WorldScene::WorldScene() : mpPrevious(vix::AppContextStack::GetRef().GetCurrentApplication()) {
  InitializeArchetypesOnce();
  ReleaseAll();
  mApplication = std::make_unique<tolv::TolvApplication>();
  vix::AppContextStack::GetRef().SetCurrentApplication(mApplication.get());
}

WorldScene::~WorldScene() {
  // The scene is null when the test never started it. Entities are stopped and destroyed while the
  // test's application is still current; only then does the previous one return.
  if (mScene != nullptr)
    mScene->StopEntities();
  mScene.reset();
  vix::AppContextStack::GetRef().SetCurrentApplication(mpPrevious);
  ReleaseAll();
}

// The given datas go in before DoCompose runs, so composing finds them already in the table. Pass
// false for compose to keep exactly the given datas.
vix::ent::Archetype* WorldScene::AddArchetype(vix::ent::Archetype* archetype, const char* name,
                                              std::initializer_list<vix::ent::ComponentData*> data, bool compose) {
  archetype->SetName(name);
  for (vix::ent::ComponentData* item : data)
    archetype->GetComponentDataTable().AddComponent(item);
  if (compose)
    archetype->DoCompose();
  mData.AddSceneObject(archetype);
  return archetype;
}

void WorldScene::Place(const char* name, vix::ent::Archetype* archetype, const Vec3& position) {
  auto* description = new vix::ent::EntData();
  description->SetName(name);
  description->SetArchetype(archetype);
  vix::TMatrix4<float> placement;
  placement.SetTranslation(position);
  description->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(placement);
  mData.AddSceneObject(description);
}

// Each call loads another copy of the same fixture and gives it its own name. The scene keeps
// ownership, so the returned pointer is valid as long as the WorldScene is.
vix::chsm::ComponentAsset* WorldScene::Machine(const char* name) {
  mMachines.push_back(chsmtest::LoadFixture("../world/character.qsx"));
  mMachines.back()->SetName(P(name));
  return mMachines.back().get();
}

void WorldScene::AddPlayer(const char* name, const char* machine, const Vec3& position) {
  auto* chsm = new tolv::ent::ChsmControllableData();
  chsm->SetComponentAsset(Machine((std::string("data://chsms/") + machine).c_str()));
  vix::ent::Archetype* archetype =
      AddArchetype(new tolv::PlayerArchetype(), (std::string("arch_") + name).c_str(), {chsm});
  Place((std::string("/player/") + name).c_str(), archetype, position);
}

// The players stand 100 units apart along x, from 0 to 300.
void WorldScene::AddFourPlayers() {
  AddPlayer("grix", "grix", Vec3(0, 0, 0));
  AddPlayer("tobble", "tobble", Vec3(100, 0, 0));
  AddPlayer("quorr", "quorr", Vec3(200, 0, 0));
  AddPlayer("kesh", "kesh", Vec3(300, 0, 0));
}

// Lives for the whole program and is not emptied by a new scene, so a test must clear it before it
// compares.
std::string& ContactLog() {
  static std::string sLog;
  return sLog;
}

namespace {

// Writes one entry for each contact start or end its entity is told of, such as
// "grix:start(null,attack,body);", where null means the event has no source entity.
class ContactLogInst : public vix::ent::ComponentInst {
public:
  ContactLogInst(const vix::ent::ComponentData* data, vix::ent::Entity* entity) : ComponentInst(data, entity) {}
  bool Notify(const vix::event::Event* event) override {
    using tolv::ent::event::CollisionEndEvent;
    using tolv::ent::event::CollisionEvent;
    auto name = [](const vix::ent::Entity* e) { return e != nullptr ? std::string(e->GetName().c_str()) : "null"; };
    if (const auto* start = static_cast<const CollisionEvent*>(CollisionEvent::GetClassStatic()->Cast(event)))
      ContactLog() += name(GetEntity()) + ":start(" + name(start->GetSourceEntity()) + "," +
                      start->GetSourceCollisionPrimitiveKey().c_str() + "," +
                      start->GetDestCollisionPrimitiveKey().c_str() + ");";
    if (const auto* end = static_cast<const CollisionEndEvent*>(CollisionEndEvent::GetClassStatic()->Cast(event)))
      ContactLog() += name(GetEntity()) + ":end(" + name(end->GetSourceEntity()) + "," +
                      end->GetSourceCollisionPrimitiveKey().c_str() + "," +
                      end->GetDestCollisionPrimitiveKey().c_str() + ");";
    // Recording does not count as handling, so this component leaves the entity's answer to the
    // others.
    return false;
  }
};

} // namespace

void ContactLogData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "log"); }

vix::ent::ComponentInst* ContactLogData::CreateComponent(vix::ent::Entity* entity) const {
  return new ContactLogInst(this, entity);
}

namespace {
// The world's archetype for these tests: its datas as given, nothing more.
class TestWorldArchetype : public vix::rtti::RTTI<TestWorldArchetype, vix::ent::Archetype> {
public:
  void DoCompose() override {}
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};
} // namespace

// The entity must be called "world", because Controller looks it up by that name.
void WorldScene::AddWorld() {
  vix::ent::Archetype* archetype = AddArchetype(
      new TestWorldArchetype(), "world_kind",
      {new tolv::WorldControllerData(), new tolv::ent::ScriptControllableData(), new tolv::ent::CameraMovableData(),
       new tolv::ent::CineCameraMovableData()},
      false);
  Place("world", archetype);
}

// googletest allows one stdout capture at a time, so a test that captures for itself must call
// StartPrinting instead.
std::string WorldScene::Start() {
  testing::internal::CaptureStdout();
  StartPrinting();
  return testing::internal::GetCapturedStdout();
}

// Everything must be in the scene data by now. The phases run over the whole scene in turn, so all
// entities are composed and linked before the first one starts, and started before any is
// activated.
void WorldScene::StartPrinting() {
  mScene = std::make_unique<vix::ent::SceneInst>(&mData);
  mScene->ComposeEntities();
  mScene->LinkEntities();
  mScene->StartEntities();
  for (auto& item : mScene->GetEntities())
    mScene->ActivateEntity(item.second);
}

// Start has closed its capture before the second one opens. The result holds the scene's output
// first, then that of the controller's start-up. AddWorld must have been called.
std::string WorldScene::StartLevel() {
  std::string printed = Start();
  testing::internal::CaptureStdout();
  Controller().Startup(mScene.get());
  return printed + testing::internal::GetCapturedStdout();
}

vix::ent::Entity* WorldScene::Find(const char* name) const { return mScene->FindEntity(P(name)); }

// Both pointers are dereferenced unchecked: call it only on a started scene that has the world
// entity.
tolv::WorldControllerInst& WorldScene::Controller() const {
  return *Find("world")->GetTypedComponent<tolv::WorldControllerInst>();
}

} // namespace worldtest

// Stands outside the namespace, yet can name the archetype because members of an unnamed namespace
// are visible through the enclosing one.
VIX_RTTI_IMPLEMENT(worldtest::TestWorldArchetype, "WorldTestWorldArchetype");
VIX_RTTI_IMPLEMENT(worldtest::ContactLogData, "WorldTestContactLogData");
