// The spawner: brings pooled entities of named archetypes into the level on
// request (the script function "Spawn", a spawn event, a landing on the
// floor, a player touching the entity). Its data is a table of named spawn
// descriptions; a request for a name runs every description of that name.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/math/vector.h"

#include <cstdint>
#include <vector>

namespace vix::ent {
class Archetype;
}

namespace tolv::ent {

// One spawn description: which archetype, how many per request and in all,
// the box the entities are placed in and the box of their first push, both
// in the spawner's frame.
class SpawnInfo : public vix::rtti::RTTI<SpawnInfo, vix::Object> {
public:
  using Vec3 = vix::TVector3<float>;

  static void Describe();

  vix::ent::Archetype* GetArchetype() const { return mpArchetype; }
  // Keeps the object only when it is an archetype; anything else gives null.
  // A file that names another kind of object there loses that value (the
  // object read for it is freed).
  void SetArchetypeAccessor(vix::ent::Archetype* const& object);
  void GetArchetypeAccessor(vix::ent::Archetype*& out) const { out = mpArchetype; }
  void SetArchetype(vix::ent::Archetype* archetype) { mpArchetype = archetype; }

  vix::ent::Archetype* mpArchetype = nullptr;
  int32_t miMinCount = 1;
  int32_t miMaxCount = 1;
  int32_t miTotalCount = 0;
  Vec3 mMinOffset;
  Vec3 mMaxOffset;
  Vec3 mMinImpulse;
  Vec3 mMaxImpulse;
  bool mbRunFadeScript = false;
  bool mbTurnOnGravity = true;
  bool mbRecycleEntities = true;
  bool mbConstrainEntitiesToNavMesh = false;
};

// Family: the empty name. Owns every spawn description it ever held, those
// that SlotArchetypeDeleted takes out of the table included (instances built
// before still use them).
class SpawnerComponentData : public vix::rtti::RTTI<SpawnerComponentData, vix::ent::ComponentData> {
public:
  using SpawnerMap = vix::vixlut<vix::PoolString, SpawnInfo*>;

  static void Describe();

  SpawnerComponentData();
  ~SpawnerComponentData() override;
  SpawnerComponentData(const SpawnerComponentData&) = delete;
  SpawnerComponentData& operator=(const SpawnerComponentData&) = delete;

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  // Removes every entry whose description names the archetype.
  void SlotArchetypeDeleted(const vix::ent::Archetype* archetype);
  // Whether some entry's description names the archetype.
  bool SlotArchetypeReferenced(const vix::ent::Archetype* archetype);

  // The table owns the descriptions added.
  void AddSpawnInfo(const vix::PoolString& name, SpawnInfo* info) { mSpawnerMap.insert(name, info); }
  SpawnerMap& GetSpawnerMap() { return mSpawnerMap; }
  const SpawnerMap& GetSpawnerMap() const { return mSpawnerMap; }

private:
  SpawnerMap mSpawnerMap;
  std::vector<SpawnInfo*> mRemoved;
};

class SpawnerComponentInst
    : public vix::rtti::RTTI<SpawnerComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  struct Entry {
    SpawnInfo* mpInfo;
    int32_t miSpawned;
  };
  using SpawnTable = vix::vixlut<vix::PoolString, Entry>;

  static void Describe();

  // Creates the pools of the archetypes the data names.
  SpawnerComponentInst(const SpawnerComponentData* data, vix::ent::Entity* entity);

  // Runs every description stored under the name.
  void Spawn(vix::PoolString name);

  // Spawn events, the floor and collisions with a player.
  bool Notify(const vix::event::Event* event) override;

  const SpawnTable& GetSpawnTable() const { return mSpawnTable; }

private:
  void SpawnEntry(Entry& entry);
  void SpawnOne(const SpawnInfo& info, vix::ent::Entity* spawned);
  void CollisionGroups(const char* group, const vix::PoolString& other);

  const SpawnerComponentData* mpData;
  SpawnTable mSpawnTable;
  vix::ent::SceneInst* mpScene;
};

} // namespace tolv::ent
