#include "pkg/ent/scene.h"

#include "vix/asset/AssetClass.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/DirectObjectMapProperty.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace vix::ent {
namespace {

// The asset classes whose pending assets a description loads before it
// resolves, in loading order; classes not linked into the program are
// skipped.
constexpr const char* kPendingAssetClasses[] = {
    "ScriptAsset", "ComponentAsset", "ArchetypeAsset", "xganim",
    "lev2::audiostream", "lev2::audiobank", "xgmodel", "lev2tex"};

bool LoadPendingAssets() {
  bool loaded = false;
  for (const char* name : kPendingAssetClasses) {
    rtti::Class* clazz = rtti::Class::FindClass(name);
    if (clazz == nullptr ||
        asset::AssetClass::GetClassStatic()->Cast(static_cast<rtti::ICastable*>(clazz)) == nullptr)
      continue;
    if (static_cast<asset::AssetClass*>(clazz)->GetAssetSet().Load(-1))
      loaded = true;
  }
  return loaded;
}

template <typename T> T* As(SceneObject* object) {
  return static_cast<T*>(T::GetClassStatic()->Cast(static_cast<rtti::ICastable*>(object)));
}

} // namespace

void SceneData::Describe() {
  // The scene owns its objects, each under one key (held twice, one was
  // deleted twice and made two entities of one description).
  GetClassStatic()->Description().AddProperty(
      "SceneObjects", reflect::Owning(new reflect::DirectObjectMapPropertyType<SceneObjectMap>(&SceneData::mSceneObjects)));
}

SceneData::~SceneData() {
  for (auto& item : mSceneObjects)
    delete item.second;
}

bool SceneData::PostDeserialize(reflect::IDeserializer& reader) {
  // The archetypes that entity descriptions name and the scene does not list
  // were read in place there; the scene takes them from the reader now (it
  // lists them as it resolves), which gives up what it still holds if the
  // scene's read fails after all.
  for (auto& item : mSceneObjects)
    if (auto* description = As<EntData>(item.second))
      if (Archetype* archetype = description->GetArchetype())
        reader.Adopt(archetype);
  SetState(2);
  return true;
}

void SceneData::SetState(int state) {
  if (state == 2)
    ResolveObjects();
  else if (state == 3)
    PrepareArchetypes();
  miState = state;
}

void SceneData::ResolveObjects() {
  while (LoadPendingAssets()) {
  }
  for (auto it = mSceneObjects.begin(); it != mSceneObjects.end();)
    it = it->second == nullptr ? mSceneObjects.erase(it) : std::next(it);
  for (auto& item : mSceneObjects)
    item.second->SetName(item.first);
  for (auto& item : mSceneObjects) {
    auto* object = As<SceneDagObject>(item.second);
    if (object == nullptr || object->GetParentName() == SceneDagObject::SceneParentName())
      continue;
    auto parent = mSceneObjects.find(object->GetParentName());
    if (parent == mSceneObjects.end())
      continue;
    if (auto* group = As<SceneGroup>(parent->second))
      group->AddChild(object);
  }
  // Descriptions are gathered first: adding an archetype changes the map.
  vector<EntData*> descriptions;
  for (auto& item : mSceneObjects)
    if (auto* description = As<EntData>(item.second))
      descriptions.push_back(description);
  // The objects the map holds, looked up once per description.
  std::unordered_set<const SceneObject*> listed;
  for (auto& item : mSceneObjects)
    listed.insert(item.second);
  for (EntData* description : descriptions) {
    Archetype* archetype = description->GetArchetype();
    if (archetype == nullptr || !listed.insert(archetype).second)
      continue;
    archetype->SetName(NewObjectName());
    AddSceneObject(archetype);
  }
  for (auto& item : mSceneObjects)
    if (auto* archetype = As<Archetype>(item.second))
      archetype->DoCompose();
}

void SceneData::PrepareArchetypes() {
  for (auto& item : mSceneObjects)
    if (auto* archetype = As<Archetype>(item.second))
      archetype->VisitComponentData();
}

PoolString SceneData::NewObjectName() {
  static int sCounter = 0;
  char name[32];
  for (;;) {
    std::snprintf(name, sizeof(name), "SceneObj%d", sCounter);
    if (!FindPooledString(name).IsSet())
      return AddPooledString(name);
    ++sCounter;
  }
}

void SceneData::AddSceneObject(SceneObject* object) {
  VIX_ASSERT(object != nullptr);
  PoolString name = object->GetName();
  if (mSceneObjects.find(name) != mSceneObjects.end()) {
    // The stem: the name up to its last decimal digit (the whole name when
    // it has none).
    std::string stem = name.IsSet() ? name.c_str() : "";
    size_t digit = stem.find_last_of("0123456789");
    if (digit != std::string::npos)
      stem.erase(digit);
    char candidate[512];
    for (int counter = 1;; ++counter) {
      std::snprintf(candidate, sizeof(candidate), "%s%d", stem.c_str(), counter);
      PoolString pooled = AddPooledString(candidate);
      if (mSceneObjects.find(pooled) == mSceneObjects.end()) {
        name = pooled;
        break;
      }
    }
    object->SetName(name);
  }
  mSceneObjects.emplace(name, object);
}

void SceneData::RemoveSceneObject(SceneObject* object) {
  auto it = mSceneObjects.find(object->GetName());
  VIX_ASSERT(it != mSceneObjects.end());
  VIX_ASSERT(it->second == object);
  mSceneObjects.erase(it);
}

bool SceneData::RenameSceneObject(SceneObject* pobj, const char* name) {
  PoolString old_name = pobj->GetName();
  auto itold = mSceneObjects.find(old_name);
  VIX_ASSERT(itold != mSceneObjects.end());
  VIX_ASSERT(itold->second == pobj);
  PoolString new_name = AddPooledString(name);
  if (mSceneObjects.find(new_name) != mSceneObjects.end())
    return false;
  mSceneObjects.erase(itold);
  pobj->SetName(new_name);
  mSceneObjects.emplace(new_name, pobj);
  for (auto& item : mSceneObjects)
    if (auto* child = As<SceneDagObject>(item.second))
      if (child->GetParentName() == old_name)
        child->SetParentName(new_name);
  return true;
}

SceneObject* SceneData::FindSceneObject(const PoolString& name) const {
  auto it = mSceneObjects.find(name);
  return it == mSceneObjects.end() ? nullptr : it->second;
}

void LinkEntityPackage() {
  SceneData::GetClassStatic();
  SceneObject::GetClassStatic();
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::SceneData, "Ent3dSceneData");
