// Scene descriptions (the static, name-keyed set of scene objects a level
// file holds) and running scenes (the entities made from one description,
// their activation, the per-family update lists, scene variables, named
// objects and spawner pools).
#pragma once

#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"
#include "vix/object/Object.h"

#include <list>
#include <map>
#include <memory>
#include <set>

namespace vix::lev2 {
class LightManager;
class Renderer;
}

namespace vix::ent {

class ComponentArena;

class SceneData : public rtti::RTTI<SceneData, Object> {
public:
  using SceneObjectMap = std::map<PoolString, SceneObject*>;

  static void Describe();

  SceneData() = default;
  // Deletes the scene objects of its map.
  ~SceneData() override;
  SceneData(const SceneData&) = delete;
  SceneData& operator=(const SceneData&) = delete;

  // Resolves the description read (state 2).
  bool PostDeserialize(reflect::IDeserializer& deserializer) override;

  // 2 resolves, 3 prepares the archetypes; the state is stored afterwards.
  void SetState(int state);
  void SetSceneResolved() { SetState(2); }
  void SetSceneStateOne() { SetState(1); }
  void SetSceneArchetypesPrepared() { SetState(3); }
  int GetState() const { return miState; }

  // Loads pending assets, drops null entries, names objects by their keys,
  // joins children to their groups, adds archetypes written inside
  // descriptions and composes every archetype.
  void ResolveObjects();
  // VisitComponentData on every archetype, in name order.
  void PrepareArchetypes();

  // The description takes ownership. A taken name is first replaced by a
  // free one made of the name's stem and a counter.
  void AddSceneObject(SceneObject* object);
  // The object's name must map to it; the caller owns it afterwards.
  void RemoveSceneObject(SceneObject* object);
  // False, changing nothing, when the new name is taken; children naming the
  // old name follow.
  bool RenameSceneObject(SceneObject* object, const char* name);
  SceneObject* FindSceneObject(const PoolString& name) const;
  const SceneObjectMap& GetSceneObjects() const { return mSceneObjects; }

  // "SceneObj%d" with the first counter value whose text is not pooled yet.
  static PoolString NewObjectName();

private:
  int miState = 0;
  SceneObjectMap mSceneObjects;
};

class SceneInst;

// The ready-made entities of one spawnable archetype, in hand-out order.
struct SpawnerPool {
  Archetype* mArchetype = nullptr;
  EntData* mDescription = nullptr;
  std::list<Entity*> mEntities;
  bool mbComposed = false;

  void Compose(SceneInst* scene);
  void Link(SceneInst* scene);
};

class SceneInst : public rtti::RTTI<SceneInst, Object, rtti::AbstractPolicy> {
public:
  using ComponentList = vector<ComponentInst*>;
  using EntityMap = std::map<PoolString, Entity*>;

  static void Describe();

  explicit SceneInst(SceneData* data = nullptr);
  // Deletes its entities, activation records, pools, pool descriptions and
  // pool entities; not the description.
  ~SceneInst() override;
  SceneInst(const SceneInst&) = delete;
  SceneInst& operator=(const SceneInst&) = delete;

  // Hooks, empty here.
  virtual void OnCompose() {}
  virtual void OnStop() {}
  // Composes, links, starts and activates every described entity.
  virtual void OnStart();
  virtual void SlotSceneDataChanged() {}
  virtual void OnBeginStart() {}

  // 1: OnCompose and "override" cleared; 2: OnStart; 4: OnStop; the mode is
  // stored afterwards for every value.
  void SetMode(int mode);
  int GetMode() const { return miMode; }

  // Makes one entity per entity description (deleting the old ones first,
  // after stopping and deactivating them) and composes the spawner pools.
  void ComposeEntities();
  void LinkEntities();
  void StartEntities();
  void StopEntities();

  void ActivateEntity(Entity* entity);
  void DeactivateEntity(Entity* entity);
  void QueueActivateEntity(Entity* entity) { mActivationQueue.push_back(entity); }
  void QueueDeactivateEntity(Entity* entity) { mDeactivationQueue.push_back(entity); }
  void ProcessDeactivationQueue();
  void ProcessActivationQueue();
  void ProcessQueuedDeactivations() { ProcessDeactivationQueue(); }
  void ProcessQueuedActivations() { ProcessActivationQueue(); }
  bool IsEntityActive(const Entity* entity) const;

  // Every active entity, in activation order, queues its drawables; outside
  // the running mode an entity without drawables shows as a white box whose
  // data word is its description.
  void QueueDrawables(lev2::Renderer* renderer);

  // Pool entities are not found.
  Entity* FindEntity(const PoolString& name) const;
  // How many times the scene has composed its entities: the named entities
  // (and every entity's components) stay as they are between two counts.
  uint32_t GetCompositionCount() const { return muCompositions; }
  template <typename T> T* FindTypedEntityComponent(const PoolString& name) const {
    Entity* entity = FindEntity(name);
    return entity != nullptr ? entity->GetTypedComponent<T>() : nullptr;
  }
  // Pools the name first.
  template <typename T> T* FindTypedEntityComponent(const char* name) const {
    return FindTypedEntityComponent<T>(AddPooledString(name));
  }
  // The family's update list, or an empty one.
  const ComponentList& GetFamilyComponents(const PoolString& family) const;
  const std::map<PoolString, ComponentList>& GetActiveComponents() const {
    return mActiveComponents;
  }
  const std::list<Entity*>& GetActiveEntities() const { return mActiveEntities; }
  // A stamp that changes whenever the active entities change (and differs
  // between scenes): a copy of the list taken at one stamp stays exact until
  // the stamp changes.
  uint32_t GetActivationStamp() const { return muActivationStamp; }
  const EntityMap& GetEntities() const { return mEntities; }
  // The blocks the scene's component instances are made in, one run per
  // family (see Archetype::ComposeEntity).
  ComponentArena* GetComponentArena() { return mpComponentArena.get(); }

  void SetNamedObject(const PoolString& name, void* object);
  void* FindNamedObject(const PoolString& name) const;

  // Scene variables.
  void SetVariable(PoolString name, PoolString value);
  void SetVariableReal(PoolString name, float value);
  PoolString GetVariable(PoolString name) const;
  float GetVariableAsFloat(PoolString name) const;
  bool IsVariable(PoolString name, PoolString value) const;
  bool InitandIsVariable(PoolString name, PoolString value);
  void IncrementVariable(PoolString name);
  void DecrementVariable(PoolString name);
  void PrintVariable(PoolString name);
  void PrintVariables();
  const std::map<PoolString, PoolString>& GetVariables() const { return mVariables; }

  // Spawner pools.
  void CreateSpawnPool(Archetype* archetype);
  void CreateSpawnerPool(Archetype* archetype) { CreateSpawnPool(archetype); }
  // The next entity of the pool, active or not.
  Entity* Spawn(Archetype* archetype);
  Entity* SpawnRecycledEntity(Archetype* archetype) { return Spawn(archetype); }
  // The next inactive entity of the pool, or null.
  Entity* SpawnInactive(Archetype* archetype);
  Entity* SpawnFreeEntity(Archetype* archetype) { return SpawnInactive(archetype); }
  // Empties the pool table, deleting the pools' descriptions and entities.
  void ClearSpawnPools();
  const vixlut<Archetype*, SpawnerPool>& GetSpawnerPools() const { return mSpawnerPools; }

  SceneData* GetData() const { return mpSceneData; }

  // Set by the game's lighting; null until then.
  lev2::LightManager* LightManager = nullptr;

  // The scene clock, kept for the game's scene.
  float mfGameTime = 0;
  float mfDeltaTime = 0;
  float mfPrevTime = 0;
  float mfLastDeltaTime = 0;
  float mfStartTime = 0;
  uint32_t muClockWord = 0;

protected:
  // For a derived scene's hooks: deactivates every active entity (their
  // activation records stay valid), then empties the family table and the
  // deactivation queue.
  void ClearActiveLists();

private:
  struct ActivationRecord {
    std::list<Entity*>::iterator mPosition;
  };

  SpawnerPool* FindPool(Archetype* archetype);
  // Deactivates the active entities and empties both queues, so that no list
  // keeps an entity about to be deleted. Nothing is stopped: no component or
  // archetype code runs when a scene is composed again.
  void RetireEntities();
  // Deactivates and unqueues one entity.
  void Forget(Entity* entity);
  void DeleteEntity(Entity* entity);
  static PoolString ReadAndStep(PoolString value, int step);

  // Declared first: it goes last, after every entity and its components.
  std::unique_ptr<ComponentArena> mpComponentArena;
  EntityMap mEntities;
  // Every activation record made, freed with its entity or the scene.
  std::set<ActivationRecord*> mActivationRecords;
  std::list<Entity*> mActiveEntities;
  std::list<Entity*> mSpareEntities;
  ComponentList mEmptyList;
  vixlut<PoolString, void*> mNamedObjects;
  vixlut<Archetype*, SpawnerPool> mSpawnerPools;
  std::map<PoolString, PoolString> mVariables;
  std::map<PoolString, ComponentList> mActiveComponents;
  vector<Entity*> mDeactivationQueue;
  vector<Entity*> mActivationQueue;
  // A new stamp for an active list that changed.
  void StampActivation();

  int miMode = 0;
  uint32_t muCompositions = 0;
  uint32_t muActivationStamp = 0;
  SceneData* mpSceneData;
};

// Asks for the class objects of the scene description, the scene object and
// the model archetype, so that the linker keeps them.
void LinkEntityPackage();

} // namespace vix::ent
