// Helpers of the script and state-machine component tests: a scene of named
// entities made by test archetypes (one standing for the player character
// kind), bound and prepared at link as the game's archetypes do, frames
// that update the "control" and "chsm" lists, an application whose script
// invocation context the components see, marker files and script fixtures.
#pragma once

#include "common/archetypes/PlayerArchetype.h"

#include "common/application/invokationcontext.h"
#include "component_harness.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/scene.h"
#include "vix/application/application.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace scripttest {

// Links the entity as the game's archetypes do: binds the state machine and
// prepares every script; starts nothing of its own.
class PropArchetype : public vix::rtti::RTTI<PropArchetype, vix::ent::Archetype> {
public:
  static void Describe() {}
  void DoCompose() override {}
  void DoLinkEntity(vix::ent::SceneInst* scene, vix::ent::Entity* entity) const override;
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

// A player character: the game's player archetype, linked like the props.
class PlayerArchetype : public vix::rtti::RTTI<PlayerArchetype, tolv::PlayerArchetype> {
public:
  static void Describe() {}
  void DoLinkEntity(vix::ent::SceneInst* scene, vix::ent::Entity* entity) const override;
};

// The application the components ask for the script invocation context;
// current while it lives.
class ContextApplication : public vix::Application {
public:
  ContextApplication();
  ~ContextApplication() override;
  bool Init(int, char**) override { return true; }
  vix::Object* GetInvokationContext() override { return &mContext; }
  tolv::TolvScriptInvokationContext& Context() { return mContext; }

private:
  vix::Application* mpPrevious;
  tolv::TolvScriptInvokationContext mContext;
};

// Entities described with an archetype each (its component data given),
// then composed, linked, started and activated together.
class ScriptScene {
public:
  enum class Kind { Prop, Player };

  ScriptScene();
  ~ScriptScene();
  ScriptScene(const ScriptScene&) = delete;
  ScriptScene& operator=(const ScriptScene&) = delete;

  // The data objects are owned by the entity's archetype from now on.
  void Describe(const char* name, Kind kind, std::initializer_list<vix::ent::ComponentData*> data);
  // Composes, links, starts and activates every entity (printing what the
  // scene and the loads print).
  void Start();
  // One frame of the given step: the "control" list, then the "chsm" list,
  // then the audio device's clock.
  void Frame(float dt);

  vix::ent::Entity* Find(const char* name) const;
  template <typename T> T* Component(const char* name) const { return Find(name)->GetTypedComponent<T>(); }
  vix::ent::SceneInst& Scene() { return *mScene; }

private:
  vix::ent::SceneData mData;
  std::unique_ptr<vix::ent::SceneInst> mScene;
};

// A fixture script's name: its path under the test data's script folder.
std::string ScriptPath(const char* file);
// Copies the script fixture under the served folder's "script" folder; its
// script name there ("data://script/<file>").
std::string ServeScript(const char* file);
// Writes the marker file "<stem>.mkr" under the served folder from a raw
// chunkwrite description (without its "raw" line).
void WriteMarkers(const std::string& stem, const std::string& description);

} // namespace scripttest
