// The moving-entity tests' scene: tests/data/components/motion_scene.qsx read
// as it is ("world" with a navigation mesh and a world controller, "hero"
// with a simple movable and a navigatable, "post" with a navigatable only),
// its mesh written by navwrite's library from a description, an event log on
// every entity and the frame step of the game scene: the "physics" family,
// then "navigate".
#pragma once

#include "common/archetypes/WorldController.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/SimpleMovable.h"
#include "nav_fixtures.h"
#include "pkg/ent/scene.h"
#include "pkg/script/script.h"

#include <functional>
#include <memory>
#include <string>

namespace motiontest {

using Vec3 = vix::TVector3<float>;

// Classes initialised and the world's classes linked, once per process.
void InitializeOnce();

// Reads a scene fixture; null, with a failed test, when the file holds no
// scene.
std::unique_ptr<vix::ent::SceneData> LoadSceneFile(const std::string& path);
// Gives the described entity its start: turned by the heading about y, at
// the position.
void SetStartMatrix(vix::ent::SceneData& data, const char* entity, const Vec3& position, float headingDegrees);

// Records the unqualified class name of every event that reaches its entity,
// each followed by ';'. Handles nothing.
class EventLogData : public vix::rtti::RTTI<EventLogData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class EventLogInst : public vix::rtti::RTTI<EventLogInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  EventLogInst(const EventLogData* data, vix::ent::Entity* entity) : RTTIType(data, entity) {}
  bool Notify(const vix::event::Event* event) override;
  std::string mLog;
  // Called with every event after it is logged, when set.
  std::function<void(const vix::event::Event*)> mHook;
};

// Three flat cells ten wide along x (z from 0 to 10): x 0..10 at height 5,
// 10..20 at 0, 20..30 at -12. Ground triangles 0 to 5 (cell c: 2c where the
// cell's local x + z <= 10, else 2c + 1), walls 6 to 9.
inline const char* const kSteps = "grid 3 1 10\nrow 5 0 -12\n";

// Resolves one name to an object (a component under test), every other name
// as the intrinsic resolver does.
class OneNameResolver : public vix::script::IntrinsicNameResolver {
public:
  OneNameResolver(const char* name, vix::Object* object) : mName(name), mpObject(object) {}
  vix::Object* Resolve(vix::PieceString name) override {
    if (name == vix::PieceString(mName))
      return mpObject;
    return IntrinsicNameResolver::Resolve(name);
  }

private:
  const char* mName;
  vix::Object* mpObject;
};

class MotionScene {
public:
  // Reads the fixture and loads the mesh; nothing is composed yet.
  explicit MotionScene(const std::string& mesh = kSteps);
  ~MotionScene();

  // Before Start: the data objects, names and start matrices.
  tolv::ent::SimpleMovableData& MovableData();
  tolv::ent::NavigatableData& NavData();
  tolv::WorldControllerData& ControllerData();
  tolv::ent::NavMeshData& MeshData();
  void Rename(const char* from, const char* to);
  void SetStart(const char* entity, const Vec3& position, float headingDegrees = 0.0f);
  // Leaves the controller out of the world's archetype.
  void DropController();

  // Composes, links, starts and activates; what the start printed.
  std::string Start();
  // One frame: the scene's time step, then every "physics" component, then
  // every "navigate" component.
  void Frame(float dt);

  vix::ent::SceneInst& Scene() { return *mScene; }
  vix::ent::Entity* Find(const char* name) const;
  tolv::ent::SimpleMovableInst* Movable(const char* name = "hero") const;
  tolv::ent::NavigatableInst* Nav(const char* name = "hero") const;
  tolv::WorldControllerInst* Controller() const;
  // After Start: calls the hook with every event that reaches the entity.
  void OnEvent(const char* name, std::function<void(const vix::event::Event*)> hook) const;
  // The entity's event log since the last call.
  std::string TakeEvents(const char* name = "hero") const;
  // The entity's own transform.
  Vec3 TransformPosition(const char* name = "hero") const;
  vix::TQuaternion<float> TransformRotation(const char* name = "hero") const;

private:
  vix::ent::Archetype* Kind(const char* name) const;

  navtest::MeshFiles mFiles;
  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
};

} // namespace motiontest
