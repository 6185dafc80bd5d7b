// Components: the data class (one object per archetype, read from archetype
// files), its class object that carries the component family, and the
// per-entity instance that the scene updates, starts and stops.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/math/matrix4.h"
#include "vix/object/Object.h"

#include <cstdint>

namespace vix::ent {

class Entity;
class SceneInst;
class ComponentInst;

// The class object of every component data class. Its own class object is
// an object category registered as "ComponentDataClass".
class ComponentDataClass : public object::ObjectClass {
public:
  ComponentDataClass(rtti::Class* parent, ClassInitializer initializer);

  static object::ObjectCategory* GetClassStatic();
  rtti::Class* GetClass() const override;

  // Gives the data class its family (pooled); called once from the class's
  // Describe. A class object of another kind stops the program ("clazz").
  static void SetFamily(rtti::Class* clazz, const PieceString& family);

  // The family of this very class; null when its registration set none.
  const PoolString& GetFamily() const { return mFamily; }

private:
  PoolString mFamily;
};

// The archetype-side description of a component kind.
class ComponentData
    : public rtti::RTTI<ComponentData, Object, rtti::AbstractPolicy, ComponentDataClass> {
public:
  // Called by the archetype on every data object of its table; empty here.
  virtual void ArchetypeHook() {}
  // The instance of this kind for the entity, or null for a kind without
  // per-entity runtime. The caller owns the instance.
  virtual ComponentInst* CreateComponent(Entity* entity) const = 0;

  // The family of the object's class object (not of a base class).
  PoolString GetFamily() const;
};

// The per-entity runtime of a component kind.
class ComponentInst : public rtti::RTTI<ComponentInst, Object, rtti::AbstractPolicy> {
public:
  ComponentInst(const ComponentData* data, Entity* entity);

  // True keeps the instance out of its family's update list.
  virtual bool DoNotify(SceneInst* scene);
  virtual void DoUpdate(SceneInst* scene);
  virtual void DoStart(SceneInst* scene, const TMatrix4<float>& start);
  virtual void DoStop(SceneInst* scene);

  // The data object's family; the null family without data object.
  PoolString GetFamily() const;

  // The per-frame entry: DoUpdate inside a checkpoint scope
  // "ComponentInst::Update".
  void Update(SceneInst* scene);

  // Fetching ahead. A family walk asks each instance, some places before
  // its update, to have the processor fetch what the update will read: stage
  // 0 once the instance's first two cache lines have been asked for, then
  // stages 1, 2 and 3, each a few places later, so that a stage may read
  // what the stages before it fetched and only that (a chain of blocks, one
  // link a stage). A fetch is a hint: it changes nothing, and a stale or
  // freed address does no harm. An instance gets the call only for the
  // stages it asked for with SetFetchStages.
  static constexpr int kFetchStages = 4;
  void FetchAhead(int stage) const {
    if ((muFetchStages >> stage) & 1u)
      DoFetchAhead(stage);
  }
  // DoStart once until the next Stop.
  void Start(SceneInst* scene, const TMatrix4<float>& start);
  // DoStop only after a Start.
  void Stop(SceneInst* scene);

  // Instances made while a ComponentArena scope is open come from that
  // family's blocks, the others from the general allocator; delete gives each
  // back where it came from.
  static void* operator new(size_t bytes);
  static void operator delete(void* instance, size_t bytes);

  bool IsStarted() const { return mbStarted; }
  const ComponentData* GetData() const { return mpData; }
  Entity* GetEntity() const { return mpEntity; }
  // The name of the instance's entity (its description's name).
  PoolString GetEntityName() const;

protected:
  ComponentInst() = default;

  // The fetches of one stage; empty here.
  virtual void DoFetchAhead(int stage) const;
  // A kind with a DoFetchAhead names its stages once made: bit n for stage n.
  void SetFetchStages(unsigned stages) { muFetchStages = uint8_t(stages); }

private:
  const ComponentData* mpData = nullptr;
  Entity* mpEntity = nullptr;
  bool mbStarted = false;
  uint8_t muFetchStages = 0;
};

// The one engine data class without an instance: a text-to-text map that an
// editor may keep with an archetype. Its family is the empty text.
class EditorPropMapData : public rtti::RTTI<EditorPropMapData, ComponentData> {
public:
  static void Describe();
  EditorPropMapData() : mProperties(EKEYPOLICY_LUT) {}

  ComponentInst* CreateComponent(Entity* entity) const override;

  vixlut<PoolString, PoolString>& GetProperties() { return mProperties; }

private:
  vixlut<PoolString, PoolString> mProperties;
};

} // namespace vix::ent
