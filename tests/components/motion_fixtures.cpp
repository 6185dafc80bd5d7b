/*
 * Builds a small scene from a fixture file, gives it a mesh written from a text description and
 * steps it frame by frame, so that motion can be checked without the game. The constructor loads
 * the data, adds an event log to three archetypes and creates a SceneInst over it. The data
 * accessors change what the entities are built from, so they come before Start; lookups by entity
 * name and the event helpers come after it. The log joins the events an entity receives into one
 * string, which TakeEvents hands out and empties.
 */
#include "motion_fixtures.h"

#include "common/triggers/world_classes.h"
#include "vix/object/Event.h"
#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

namespace motiontest {

void InitializeOnce() {
  static bool sDone = [] {
    navtest::InitializeClassesOnce();
    tolv::LinkWorldClasses();
    return true;
  }();
  (void)sDone;
}

std::unique_ptr<vix::ent::SceneData> LoadSceneFile(const std::string& path) {
  vix::Object* object = vix::LoadObject(path.c_str());
  std::unique_ptr<vix::ent::SceneData> data(dynamic_cast<vix::ent::SceneData*>(object));
  if (data == nullptr) {
    // The cast failed, so the unique_ptr holds nothing and whatever was loaded must be deleted
    // here; deleting null is harmless. The failure is not fatal, so callers still have to test the
    // result.
    delete object;
    ADD_FAILURE() << "no scene in " << path;
  }
  return data;
}

void SetStartMatrix(vix::ent::SceneData& data, const char* entity, const Vec3& position, float headingDegrees) {
  auto* description = dynamic_cast<vix::ent::EntData*>(data.FindSceneObject(vix::AddPooledString(entity)));
  // ASSERT leaves only this function; the calling test runs on with the start unchanged.
  ASSERT_NE(description, nullptr) << entity;
  vix::TMatrix4<float> start;
  // Degrees to radians: 90 becomes 1.5707963.
  start.SetRotateY(headingDegrees * 0.017453292f);
  start.SetTranslation(position);
  description->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(start);
}

void EventLogData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), ""); }

vix::ent::ComponentInst* EventLogData::CreateComponent(vix::ent::Entity* entity) const {
  return new EventLogInst(this, entity);
}

// The name is logged before the hook runs, so a hook finds its own event at the end of mLog.
bool EventLogInst::Notify(const vix::event::Event* event) {
  mLog += event->GetClass()->Name().c_str();
  mLog += ';';
  if (mHook)
    mHook(event);
  return false;
}

MotionScene::MotionScene(const std::string& mesh) {
  InitializeOnce();
  mData = LoadSceneFile(std::string(vixtest::TestDataDir()) + "/components/motion_scene.qsx");
  if (mData == nullptr)
    return;
  // The logs go into the archetypes before the scene instance exists, so that the entities are
  // built with one.
  for (const char* kind : {"world_kind", "hero_kind", "post_kind"})
    Kind(kind)->GetComponentDataTable().AddComponent(new EventLogData());
  MeshData().SetMeshFile(vix::file::Path(mFiles.FromDescription("motion.nav", mesh).c_str()));
  EXPECT_TRUE(MeshData().Load());
  mScene = std::make_unique<vix::ent::SceneInst>(mData.get());
}

MotionScene::~MotionScene() {
  // The entities go before the descriptions they point to.
  mScene.reset();
}

// A missing name fails the test but still returns null, and the callers dereference the result, so
// the name must be one of the fixture's archetypes.
vix::ent::Archetype* MotionScene::Kind(const char* name) const {
  auto* kind = dynamic_cast<vix::ent::Archetype*>(mData->FindSceneObject(vix::AddPooledString(name)));
  EXPECT_NE(kind, nullptr) << name;
  return kind;
}

tolv::ent::SimpleMovableData& MotionScene::MovableData() {
  return *Kind("hero_kind")->GetComponentDataTable().GetTypedData<tolv::ent::SimpleMovableData>();
}
tolv::ent::NavigatableData& MotionScene::NavData() {
  return *Kind("hero_kind")->GetComponentDataTable().GetTypedData<tolv::ent::NavigatableData>();
}
tolv::WorldControllerData& MotionScene::ControllerData() {
  return *Kind("world_kind")->GetComponentDataTable().GetTypedData<tolv::WorldControllerData>();
}
tolv::ent::NavMeshData& MotionScene::MeshData() {
  return *Kind("world_kind")->GetComponentDataTable().GetTypedData<tolv::ent::NavMeshData>();
}

void MotionScene::DropController() {
  auto& lut = Kind("world_kind")->GetComponentDataTable().GetComponents();
  // ControllerData() searches the table again on each pass and dereferences what it finds, so the
  // loop has to end once the controller is erased. The return also avoids advancing an iterator
  // that erase made invalid.
  for (auto it = lut.begin(); it != lut.end(); ++it)
    if (it->second == &ControllerData()) {
      delete it->second;
      lut.erase(it);
      return;
    }
}

void MotionScene::Rename(const char* from, const char* to) {
  vix::ent::SceneObject* object = mData->FindSceneObject(vix::AddPooledString(from));
  ASSERT_NE(object, nullptr) << from;
  ASSERT_TRUE(mData->RenameSceneObject(object, to));
}

void MotionScene::SetStart(const char* entity, const Vec3& position, float headingDegrees) {
  SetStartMatrix(*mData, entity, position, headingDegrees);
}

std::string MotionScene::Start() {
  // googletest allows one stdout capture at a time, so this one is closed again before returning.
  testing::internal::CaptureStdout();
  mScene->SetMode(2);
  return testing::internal::GetCapturedStdout();
}

void MotionScene::Frame(float dt) {
  // Update gets only the scene, so the time step must be stored there first.
  mScene->mfDeltaTime = dt;
  for (const char* family : {"physics", "navigate"})
    for (vix::ent::ComponentInst* component : mScene->GetFamilyComponents(vix::AddPooledString(family)))
      component->Update(mScene.get());
}

vix::ent::Entity* MotionScene::Find(const char* name) const {
  return mScene->FindEntity(vix::AddPooledString(name));
}

tolv::ent::SimpleMovableInst* MotionScene::Movable(const char* name) const {
  vix::ent::Entity* entity = Find(name);
  return entity != nullptr ? entity->GetTypedComponent<tolv::ent::SimpleMovableInst>() : nullptr;
}

tolv::ent::NavigatableInst* MotionScene::Nav(const char* name) const {
  vix::ent::Entity* entity = Find(name);
  return entity != nullptr ? entity->GetTypedComponent<tolv::ent::NavigatableInst>() : nullptr;
}

tolv::WorldControllerInst* MotionScene::Controller() const {
  vix::ent::Entity* entity = Find("world");
  return entity != nullptr ? entity->GetTypedComponent<tolv::WorldControllerInst>() : nullptr;
}

void MotionScene::OnEvent(const char* name, std::function<void(const vix::event::Event*)> hook) const {
  Find(name)->GetTypedComponent<EventLogInst>()->mHook = std::move(hook);
}

std::string MotionScene::TakeEvents(const char* name) const {
  vix::ent::Entity* entity = Find(name);
  auto* log = entity != nullptr ? entity->GetTypedComponent<EventLogInst>() : nullptr;
  // Not an empty string, so a missing entity or log cannot pass for one that received no events.
  if (log == nullptr)
    return "(no log)";
  std::string out;
  // The swap leaves the log empty, so the next call returns only later events.
  out.swap(log->mLog);
  return out;
}

Vec3 MotionScene::TransformPosition(const char* name) const {
  Vec3 out;
  Find(name)->GetDagNode().GetTransformNode().GetTransform()->GetPosition(out);
  return out;
}

vix::TQuaternion<float> MotionScene::TransformRotation(const char* name) const {
  vix::TQuaternion<float> out;
  Find(name)->GetDagNode().GetTransformNode().GetTransform()->GetRotation(out);
  return out;
}

} // namespace motiontest

VIX_RTTI_IMPLEMENT(motiontest::EventLogData, "MotionTestEventLogData");
VIX_RTTI_IMPLEMENT(motiontest::EventLogInst, "MotionTestEventLogInst");
