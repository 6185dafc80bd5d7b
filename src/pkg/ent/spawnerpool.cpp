/*
 * Keeps a list of ready-made entities for each archetype, so that spawning hands out an existing
 * entity instead of creating one. CreateSpawnPool fills a pool and must come before either spawn
 * call, whose lookup asserts that the pool exists. Compose and Link then pass the pooled entities
 * through their archetype. The list order is the shared state: both spawn calls move the entity
 * they hand out to the back.
 */
#include "pkg/ent/scene.h"

#include "vix/kernel/debug.h"

#include <cstdint>
#include <cstdio>

namespace vix::ent {

void SpawnerPool::Compose(SceneInst*) {
  if (mbComposed)
    return;
  vixprintf_unflushed("SpawnPool Arch<%08x:%s> NumEntities<%d>\n",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(mArchetype)),
            mArchetype->GetName().IsSet() ? mArchetype->GetName().c_str() : "",
            int(mEntities.size()));
  // Composing may create further pools, which moves the pool table (and
  // this pool with it): everything needed is taken before the first entity.
  mbComposed = true;
  Archetype* archetype = mArchetype;
  vector<Entity*> entities;
  for (Entity* entity : mEntities)
    entities.push_back(entity);
  for (Entity* entity : entities)
    archetype->ComposeEntity(entity);
}

void SpawnerPool::Link(SceneInst* scene) {
  for (Entity* entity : mEntities)
    mArchetype->DoLinkEntity(scene, entity);
}

void SceneInst::CreateSpawnPool(Archetype* archetype) {
  if (archetype == nullptr || archetype->GetEntityPoolSize() <= 0)
    return;
  if (mSpawnerPools.find(archetype) != mSpawnerPools.end())
    return;
  SpawnerPool pool;
  pool.mArchetype = archetype;
  pool.mDescription = new EntData;
  // Room for 128 characters and the terminator; snprintf cuts a longer name short.
  char name[129];
  std::snprintf(name, sizeof(name), "%s/<spawn>",
                archetype->GetName().IsSet() ? archetype->GetName().c_str() : "");
  vixprintf_unflushed("%s \n", name);
  pool.mDescription->SetName(name);
  pool.mDescription->SetArchetype(archetype);
  for (int i = 0; i < archetype->GetEntityPoolSize(); ++i)
    pool.mEntities.push_back(new Entity(pool.mDescription, this));
  mSpawnerPools.insert(archetype, pool);
}

// The result points into the pool table, so it must not be kept across the creation of another
// pool.
SpawnerPool* SceneInst::FindPool(Archetype* archetype) {
  auto it = mSpawnerPools.find(archetype);
  VIX_ASSERT(it != mSpawnerPools.end());
  return &(*it).second;
}

Entity* SceneInst::Spawn(Archetype* archetype) {
  if (archetype == nullptr)
    return nullptr;
  if (archetype->GetEntityPoolSize() == 0) {
    vixprintf("Cannot spawn!!! poolsize==0\n");
    return nullptr;
  }
  SpawnerPool* pool = FindPool(archetype);
  if (pool->mEntities.empty())
    return nullptr;
  // The front entity is handed out whether or not it is still active: a pool of A, B, C gives A,
  // B, C, then A again.
  Entity* entity = pool->mEntities.front();
  pool->mEntities.splice(pool->mEntities.end(), pool->mEntities, pool->mEntities.begin());
  return entity;
}

Entity* SceneInst::SpawnInactive(Archetype* archetype) {
  if (archetype == nullptr)
    return nullptr;
  if (archetype->GetEntityPoolSize() == 0) {
    vixprintf("Cannot spawn!!! poolsize==0\n");
    return nullptr;
  }
  SpawnerPool* pool = FindPool(archetype);
  for (auto it = pool->mEntities.begin(); it != pool->mEntities.end(); ++it) {
    Entity* entity = *it;
    if (entity->GetSceneInst() == nullptr || IsEntityActive(entity))
      continue;
    // Relinking the node puts it behind the others for the next search; the walk ends here, so it
    // never meets the moved node again.
    pool->mEntities.splice(pool->mEntities.end(), pool->mEntities, it);
    return entity;
  }
  return nullptr;
}

void SceneInst::ClearSpawnPools() {
  for (auto& item : mSpawnerPools) {
    for (Entity* entity : item.second.mEntities) {
      Forget(entity);
      DeleteEntity(entity);
    }
    // The entities were built on this description, so it goes after them.
    delete item.second.mDescription;
  }
  mSpawnerPools.clear();
}

} // namespace vix::ent
