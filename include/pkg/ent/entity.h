// Entities: the running form of one entity description in one scene. An
// entity owns its component instances and a copy of its description's DAG
// node, and routes the events handed to it.
#pragma once

#include "pkg/ent/componenttable.h"
#include "pkg/ent/sceneobject.h"

namespace vix::ent {

class Archetype;
class Drawable;
class EntData;
class SceneInst;

class Entity : public rtti::RTTI<Entity, Object, rtti::AbstractPolicy> {
public:
  static void Describe();

  Entity(const EntData* description, SceneInst* scene);
  // Deletes the component instances it holds.
  ~Entity() override;
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  // A scene-variable event goes to the scene only, a drawable event's inner
  // event to every drawable, any other event to every component instance in
  // table order; true when any of them handled it.
  bool Notify(const vix::event::Event* event) override;

  // Appends the drawable (not owned); no duplicate test.
  void AddDrawable(Drawable* drawable) { mDrawables.push_back(drawable); }
  const vector<Drawable*>& GetDrawables() const { return mDrawables; }

  // The position of the DAG node's own transform.
  TVector3<float> GetPosition() const;
  Entity* Self() { return this; }
  // Prints "EntityName:%s: \n".
  void PrintName();

  ComponentTable& GetComponents() { return mComponentTable; }
  const ComponentTable& GetComponents() const { return mComponentTable; }

  template <typename T> T* GetTypedComponent() {
    return const_cast<T*>(mComponentTable.GetTypedComponent<T>());
  }
  template <typename T> const T* GetTypedComponent() const {
    return mComponentTable.GetTypedComponent<T>();
  }
  ComponentInst* GetComponentByClass(const rtti::Class* clazz) const {
    return mComponentTable.GetComponentByClass(clazz);
  }
  // Null when no class bears the name.
  ComponentInst* GetComponentByClassName(PoolString name) const;

  void* GetActivationData() const { return mpActivationData; }
  void SetActivationData(void* data) { mpActivationData = data; }

  SceneInst* GetSceneInst() const { return mpScene; }
  const EntData* GetEntData() const { return mpDescription; }
  // The description's name and archetype.
  PoolString GetName() const;
  Archetype* GetArchetype() const;

  DagNode& GetDagNode() { return mDagNode; }
  const DagNode& GetDagNode() const { return mDagNode; }

private:
  void GetEntDataAccessor(Object*& out) const;

  SceneInst* mpScene;
  const EntData* mpDescription;
  ComponentTable::LutType mComponents;
  ComponentTable mComponentTable; // over mComponents
  vector<Drawable*> mDrawables;
  DagNode mDagNode;
  void* mpActivationData = nullptr;
};

} // namespace vix::ent
