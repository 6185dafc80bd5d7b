// Component kinds, an archetype and a drawable for the entity tests. Every
// hook appends to one shared log, so tests can read the order of calls.
#pragma once

#include "pkg/ent/archetype.h"
#include "pkg/ent/component.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/object/Event.h"

#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace enttest {

// Runs the class initialisation pass once per process.
void InitializeClassesOnce();

// The shared call log.
std::string& Log();

// Family "motion"; makes a RecordingInst.
class MotionData : public vix::rtti::RTTI<MotionData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  float speed = 0;
  bool handles = false; // the instance's Notify answer
  vix::PoolString tag;  // names the instance in the log
};

// Derives from MotionData without a family of its own; makes a
// DerivedRecordingInst.
class DerivedMotionData : public vix::rtti::RTTI<DerivedMotionData, MotionData> {
public:
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

// Family "audio"; makes a RecordingInst.
class AudioData : public vix::rtti::RTTI<AudioData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  bool handles = false;
  vix::PoolString tag;
};

// Logs "<hook>:<tag>;" for every hook.
class RecordingInst
    : public vix::rtti::RTTI<RecordingInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  RecordingInst(const vix::ent::ComponentData* data, vix::ent::Entity* entity, bool handles,
                vix::PoolString tag);
  ~RecordingInst() override;

  void DoUpdate(vix::ent::SceneInst* scene) override;
  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  void DoStop(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event* event) override;

  static int sLiving;
  vix::TMatrix4<float> started_with;

private:
  bool mbHandles;
  std::string mTag;
};

class DerivedRecordingInst
    : public vix::rtti::RTTI<DerivedRecordingInst, RecordingInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
};

// Requires a MotionData (added with speed 1 when the table has none); logs
// its entity hooks.
class TestArchetype : public vix::rtti::RTTI<TestArchetype, vix::ent::Archetype> {
public:
  void DoCompose() override;
  void DoLinkEntity(vix::ent::SceneInst* scene, vix::ent::Entity* entity) const override;
  void DoStartEntity(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start,
                     vix::ent::Entity* entity) const override;
  void DoStopEntity(vix::ent::SceneInst* scene, vix::ent::Entity* entity) const override;
};

// Answers Notify as told and logs the event's class name (or "null").
class TestDrawable : public vix::rtti::RTTI<TestDrawable, vix::ent::Drawable, vix::rtti::AbstractPolicy> {
public:
  TestDrawable(vix::ent::Entity* entity, bool handles, const char* tag);
  void QueueToRenderer(vix::lev2::Renderer*) override {}
  bool Notify(const vix::event::Event* event) override;

private:
  bool mbHandles;
  std::string mTag;
};

// Family "hidden"; its instance stays out of the update lists.
class HiddenData : public vix::rtti::RTTI<HiddenData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class HiddenInst
    : public vix::rtti::RTTI<HiddenInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
  bool DoNotify(vix::ent::SceneInst*) override { return true; }
};

// Logs its hooks.
class TestScene : public vix::rtti::RTTI<TestScene, vix::ent::SceneInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
  void OnCompose() override { Log() += "OnCompose;"; }
  void OnStop() override { Log() += "OnStop;"; }
  void OnBeginStart() override { Log() += "OnBeginStart;"; }
  void SlotSceneDataChanged() override {
    Log() += "SlotSceneDataChanged;";
    ComposeEntities();
  }
};

// An event of no entity kind.
class PingEvent : public vix::rtti::RTTI<PingEvent, vix::event::Event> {};

} // namespace enttest

namespace enttest {

// The object in the XML form.
std::string WriteXml(const vix::Object& object);
// The object read from XML text (null when the read fails); printed lines
// go to out when given.
vix::Object* ReadXml(const std::string& text, std::string* out = nullptr);
// A fixture file under tests/data/ent.
std::string DataPath(const std::string& name);
// Serves "data://" from tests/data/ent (once per process).
void UseDataFolder();
// Loads an object file; the test fails when it holds no T.
template <typename T> std::unique_ptr<T> LoadTyped(const std::string& path) {
  vix::Object* object = vix::LoadObject(path.c_str());
  T* typed = dynamic_cast<T*>(object);
  EXPECT_NE(typed, nullptr) << path;
  if (typed == nullptr)
    delete object;
  return std::unique_ptr<T>(typed);
}

} // namespace enttest
