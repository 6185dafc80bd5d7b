// Archetypes (templates of entity kinds: their component data and the hooks
// that link, start and stop entities) and entity descriptions (a placed
// entity naming its archetype).
#pragma once

#include "pkg/ent/componenttable.h"
#include "pkg/ent/sceneobject.h"

namespace vix::ent {

class Entity;
class SceneInst;

class Archetype : public rtti::RTTI<Archetype, SceneObject, rtti::AbstractPolicy> {
public:
  static void Describe();

  Archetype();
  // Deletes the component data objects it holds.
  ~Archetype() override;
  Archetype(const Archetype&) = delete;
  Archetype& operator=(const Archetype&) = delete;

  // Leaves out of the table, with an "ERROR: " line each, the objects read
  // for it that are no component data (they are not the archetype's to
  // delete), then runs DoCompose, so a read archetype is complete.
  bool PostDeserialize(reflect::IDeserializer& deserializer) override;

  // ArchetypeHook on every data object, in table order.
  virtual void VisitComponentData();
  // One instance per data object that makes one, added to the entity's table
  // (the entity owns them).
  virtual void ComposeEntity(Entity* entity) const;
  virtual void DoLinkEntity(SceneInst* scene, Entity* entity) const;
  virtual void DoStartEntity(SceneInst* scene, const TMatrix4<float>& start,
                             Entity* entity) const = 0;
  virtual void DoStopEntity(SceneInst* scene, Entity* entity) const;
  // Completes the table with the data objects this kind requires.
  virtual void DoCompose() = 0;

  // Stops the entity, starts its components, then DoStartEntity.
  void StartEntity(SceneInst* scene, const TMatrix4<float>& start, Entity* entity) const;
  // Stops the entity's components, then DoStopEntity.
  void StopEntity(SceneInst* scene, Entity* entity) const;

  ComponentDataTable& GetComponentDataTable() { return mComponentDataTable; }
  const ComponentDataTable& GetComponentDataTable() const { return mComponentDataTable; }
  int GetEntityPoolSize() const { return miEntityPoolSize; }
  // The pool sizes a file may give ("editor.range.min" and "editor.range.max").
  static constexpr int kMinEntityPoolSize = 0;
  static constexpr int kMaxEntityPoolSize = 100;
  void SetEntityPoolSize(int size) { miEntityPoolSize = size; }

private:
  // A reference archetype's own level leaves the components alone: the
  // archetype it refers to starts and stops them.
  bool IsReference() const;

  ComponentDataTable::LutType mComponents;
  ComponentDataTable mComponentDataTable; // over mComponents
  int miEntityPoolSize = 0;
};

class EntData : public rtti::RTTI<EntData, SceneDagObject> {
public:
  static void Describe();

  EntData();

  bool PostDeserialize(reflect::IDeserializer&) override { return true; }

  // No test: code that builds descriptions uses these.
  void SetArchetype(Archetype* archetype) { mpArchetype = archetype; }
  Archetype* GetArchetype() const { return mpArchetype; }

  // The "Archetype" accessors: the setter takes null or an archetype; any
  // other object stops the program.
  void GetArchetypeAccessor(Object*& out) const { out = mpArchetype; }
  void SetArchetypeAccessor(Object* const& object);

  // Clears the archetype when it is the one given.
  void SlotArchetypeDeleted(const Archetype* archetype);

  vixlut<PoolString, PoolString>& GetVariableMap() { return mVariableMap; }
  const vixlut<PoolString, PoolString>& GetVariableMap() const { return mVariableMap; }

private:
  vixlut<PoolString, PoolString> mVariableMap;
  Archetype* mpArchetype = nullptr;
};

} // namespace vix::ent
