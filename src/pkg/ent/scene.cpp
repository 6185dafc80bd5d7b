#include "pkg/ent/scene.h"

#include <atomic>

#include "pkg/ent/componentarena.h"
#include "pkg/ent/drawable.h"
#include "vix/gfx/renderer/renderer.h"

#include "vix/file/file_env.h"
#include "vix/kernel/debug.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vix::ent {
namespace {

unsigned AddressWord(const void* pointer) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer));
}

} // namespace

SceneInst::SceneInst(SceneData* data)
    : mpComponentArena(std::make_unique<ComponentArena>()), mNamedObjects(EKEYPOLICY_LUT),
      mSpawnerPools(EKEYPOLICY_LUT), mpSceneData(data) {
  StampActivation();
}

void SceneInst::StampActivation() {
  // One count for every scene, so that no two scenes share a stamp.
  static std::atomic<uint32_t> sStamps{0};
  muActivationStamp = ++sStamps;
}

SceneInst::~SceneInst() {
  for (auto& item : mSpawnerPools) {
    for (Entity* entity : item.second.mEntities)
      DeleteEntity(entity);
    delete item.second.mDescription;
  }
  for (auto& item : mEntities)
    DeleteEntity(item.second);
  for (ActivationRecord* record : mActivationRecords)
    delete record;
}

void SceneInst::SetMode(int mode) {
  switch (mode) {
  case 1:
    OnCompose();
    SetNamedObject(AddPooledLiteral("override"), nullptr);
    break;
  case 2: {
    // Nothing changes the files while a scene starts: a name looked for
    // again (each asset's candidates, each voice-over's folder) is answered
    // from what the start already learnt.
    CFileEnv::KeptLookups lookups;
    OnStart();
    break;
  }
  case 4:
    OnStop();
    break;
  default:
    break;
  }
  miMode = mode;
}

void SceneInst::OnStart() {
  OnBeginStart();
  ComposeEntities();
  LinkEntities();
  StartEntities();
  for (auto& item : mEntities)
    ActivateEntity(item.second);
}

void SceneInst::Forget(Entity* entity) {
  if (IsEntityActive(entity))
    DeactivateEntity(entity);
  for (vector<Entity*>* queue : {&mDeactivationQueue, &mActivationQueue})
    for (size_t i = queue->size(); i-- > 0;)
      if ((*queue)[i] == entity)
        queue->erase(queue->begin() + ptrdiff_t(i));
}

void SceneInst::RetireEntities() {
  mActivationQueue.clear();
  ClearActiveLists();
}

void SceneInst::ClearActiveLists() {
  // Every active entity leaves at once: the family lists are emptied whole
  // rather than searched once per component.
  for (Entity* entity : mActiveEntities)
    static_cast<ActivationRecord*>(entity->GetActivationData())->mPosition = mActiveEntities.end();
  mActiveEntities.clear();
  mActiveComponents.clear();
  mDeactivationQueue.clear();
  StampActivation();
}

void SceneInst::DeleteEntity(Entity* entity) {
  if (entity == nullptr)
    return;
  auto* record = static_cast<ActivationRecord*>(entity->GetActivationData());
  if (record != nullptr && mActivationRecords.erase(record) != 0)
    delete record;
  delete entity;
}

void SceneInst::ComposeEntities() {
  // Counted before the entities go: a look-up kept from before is stale.
  ++muCompositions;
  RetireEntities();
  for (auto& item : mEntities) {
    vixprintf_unflushed("deleting ent<%08x:%s>\n", AddressWord(item.second), item.first.c_str());
    DeleteEntity(item.second);
  }
  mEntities.clear();
  ClearSpawnPools();

  vixprintf_unflushed("Compose Entities..\n");
  if (mpSceneData != nullptr) {
    for (auto& item : mpSceneData->GetSceneObjects()) {
      auto* description = static_cast<EntData*>(
          EntData::GetClassStatic()->Cast(static_cast<rtti::ICastable*>(item.second)));
      if (description == nullptr)
        continue;
      auto* entity = new Entity(description, this);
      if (Archetype* archetype = description->GetArchetype())
        archetype->ComposeEntity(entity);
      auto [it, inserted] = mEntities.emplace(description->GetName(), entity);
      if (!inserted) { // two objects of one name cannot both be in the description
        DeleteEntity(it->second);
        it->second = entity;
      }
    }
  }

  vixprintf_unflushed("Compose Entities Pools\n");
  if (mpSceneData != nullptr)
    for (auto& item : mpSceneData->GetSceneObjects())
      if (auto* archetype = static_cast<Archetype*>(
              Archetype::GetClassStatic()->Cast(static_cast<rtti::ICastable*>(item.second))))
        CreateSpawnPool(archetype);

  vector<Archetype*> done;
  int count = 0;
  for (;;) {
    vector<Archetype*> snapshot;
    for (auto& pool : mSpawnerPools)
      snapshot.push_back(pool.first);
    for (Archetype* archetype : snapshot) {
      if (std::find(done.begin(), done.end(), archetype) != done.end())
        continue;
      // Composing may add pools: look the pool up again each time.
      mSpawnerPools.find(archetype)->second.Compose(this);
      done.push_back(archetype);
      ++count;
    }
    if (mSpawnerPools.size() == snapshot.size())
      break;
  }
  // The composition's lines above were left in the output's buffer: they go
  // out with this one, in a single write rather than one each.
  vixprintf("Num Archetype Pools<%d>\n", count);
}

void SceneInst::LinkEntities() {
  for (auto& item : mEntities)
    if (Archetype* archetype = item.second->GetArchetype())
      archetype->DoLinkEntity(this, item.second);
  for (auto& pool : mSpawnerPools)
    pool.second.Link(this);
}

void SceneInst::StartEntities() {
  for (auto& item : mEntities) {
    Archetype* archetype = item.second->GetArchetype();
    if (archetype == nullptr)
      continue;
    TMatrix4<float> start =
        item.second->GetEntData()->GetDagNode().GetTransformNode().GetTransform()->GetMatrix();
    archetype->StartEntity(this, start, item.second);
  }
}

void SceneInst::StopEntities() {
  for (auto& item : mEntities)
    if (Archetype* archetype = item.second->GetArchetype())
      archetype->StopEntity(this, item.second);
}

void SceneInst::ActivateEntity(Entity* entity) {
  VIX_ASSERT(entity != nullptr);
  // The entity's record tells whether it is active: no search of the list.
  if (IsEntityActive(entity))
    return;
  mActiveEntities.push_back(entity);
  StampActivation();
  for (auto& item : entity->GetComponents().GetComponents()) {
    if (item.second->DoNotify(this))
      continue;
    ComponentList& list = mActiveComponents[item.second->GetFamily()];
    // A family's list starts with room for every instance of the family the
    // scene's arena holds: activating the level's entities one by one does
    // not move it again and again.
    if (list.capacity() == 0)
      if (const ComponentArena::Family* made = mpComponentArena->FindFamily(item.second->GetFamily()))
        list.reserve(made->GetLive());
    list.push_back(item.second);
  }
  auto* record = static_cast<ActivationRecord*>(entity->GetActivationData());
  if (record == nullptr) {
    record = new ActivationRecord;
    mActivationRecords.insert(record);
    entity->SetActivationData(record);
  }
  record->mPosition = std::prev(mActiveEntities.end());
}

void SceneInst::DeactivateEntity(Entity* entity) {
  VIX_ASSERT(entity != nullptr);
  if (!IsEntityActive(entity)) {
    Archetype* archetype = entity->GetArchetype();
    vixprintf("uhoh, someone is deactivating an entity<%08x::%s> of arch<%s> that is not active!!!\n",
              AddressWord(entity), entity->GetName().c_str(),
              archetype != nullptr ? archetype->GetName().c_str() : "none");
    return;
  }
  auto* record = static_cast<ActivationRecord*>(entity->GetActivationData());
  mActiveEntities.erase(record->mPosition);
  record->mPosition = mActiveEntities.end();
  StampActivation();
  for (auto& item : entity->GetComponents().GetComponents()) {
    auto family = mActiveComponents.find(item.second->GetFamily());
    if (family == mActiveComponents.end())
      continue;
    ComponentList& list = family->second;
    auto it = std::find(list.begin(), list.end(), item.second);
    if (it != list.end()) {
      list.erase(it);
      continue;
    }
    VIX_ASSERT_MSG(item.second->DoNotify(this),
                   "Component that should have been active wasn't in the ActiveComponents map "
                   "when deactivating!");
  }
}

void SceneInst::ProcessDeactivationQueue() {
  // A deactivation may queue more: walk by index.
  for (size_t i = 0; i < mDeactivationQueue.size(); ++i)
    DeactivateEntity(mDeactivationQueue[i]);
  mDeactivationQueue.clear();
}

void SceneInst::ProcessActivationQueue() {
  for (size_t i = 0; i < mActivationQueue.size(); ++i)
    ActivateEntity(mActivationQueue[i]);
  mActivationQueue.clear();
}

bool SceneInst::IsEntityActive(const Entity* entity) const {
  auto* record = static_cast<const ActivationRecord*>(entity->GetActivationData());
  return record != nullptr && record->mPosition != mActiveEntities.end();
}

Entity* SceneInst::FindEntity(const PoolString& name) const {
  auto it = mEntities.find(name);
  return it == mEntities.end() ? nullptr : it->second;
}

const SceneInst::ComponentList& SceneInst::GetFamilyComponents(const PoolString& family) const {
  auto it = mActiveComponents.find(family);
  return it == mActiveComponents.end() ? mEmptyList : it->second;
}

void SceneInst::SetNamedObject(const PoolString& name, void* object) {
  auto it = mNamedObjects.find(name);
  if (it != mNamedObjects.end())
    (*it).second = object;
  else
    mNamedObjects.insert(name, object);
}

void* SceneInst::FindNamedObject(const PoolString& name) const {
  auto it = mNamedObjects.find(name);
  return it == mNamedObjects.end() ? nullptr : (*it).second;
}

void SceneInst::QueueDrawables(lev2::Renderer* renderer) {
  const auto end = mActiveEntities.end();
  for (auto it = mActiveEntities.begin(); it != end; ++it) {
    Entity* entity = *it;
    // The entities live apart from one another: start fetching the next one
    // while this one queues.
    if (auto next = std::next(it); next != end)
      __builtin_prefetch(*next);
    const vector<Drawable*>& drawables = entity->GetDrawables();
    if (drawables.size() != 0) {
      for (size_t i = 0; i < drawables.size(); ++i)
        drawables[i]->QueueToRenderer(renderer);
    } else if (miMode != 2) {
      lev2::CBoxRenderable* box = renderer->QueueBoxRenderable();
      box->mDrawableData = reinterpret_cast<uintptr_t>(entity->GetEntData());
      BindRenderableTransform(renderer, box, &entity->GetDagNode().GetTransformNode());
      box->mColor = TVector4<float>(1.0f, 1.0f, 1.0f, 1.0f);
    }
  }
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::SceneInst, "Ent3dSceneInst");
