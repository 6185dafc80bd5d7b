// Component look-ups kept from one frame to the next. A component that needs
// another component every frame (its entity's movable, the world entity's
// controller) finds it once and keeps the pointer for as long as the answer
// cannot change: an entity's table only grows (its archetype adds the
// instances as the entity is composed), and a scene's named entities change
// only when the scene composes them anew, which it counts.
#pragma once

#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"

#include <cstddef>

namespace vix::ent {

// The last instance of exactly class T in one entity's table, looked up again
// only when the table has grown or another entity is asked about.
template <typename T> class EntityComponentRef {
public:
  T* Get(Entity* entity) {
    if (entity == nullptr)
      return nullptr;
    const size_t size = entity->GetComponents().GetComponentsConst().size();
    if (entity != mpEntity || size != mTableSize) {
      mpEntity = entity;
      mTableSize = size;
      mpFound = entity->GetTypedComponent<T>();
    }
    return mpFound;
  }
  // The instance of the last look-up, without looking again (it may be gone
  // since): for fetching ahead only.
  const T* GetKept() const { return mpFound; }

private:
  const Entity* mpEntity = nullptr;
  size_t mTableSize = 0;
  T* mpFound = nullptr;
};

// The scene's entity of one name and its last instance of exactly class T,
// looked up again only in another scene, after the scene composed its
// entities anew or when that entity's table has grown. The name (a literal)
// is interned only when looked up, so that no static keeps a level's pooled
// text.
template <typename T> class SceneComponentRef {
public:
  explicit SceneComponentRef(const char* name) : mName(name) {}

  // The entity of the name in the scene, or null.
  Entity* FindEntity(SceneInst* scene) {
    if (scene == nullptr)
      return nullptr;
    if (scene != mpScene || scene->GetCompositionCount() != muComposition) {
      mpScene = scene;
      muComposition = scene->GetCompositionCount();
      mpEntity = scene->FindEntity(AddPooledLiteral(mName));
      mComponent = EntityComponentRef<T>();
    }
    return mpEntity;
  }
  // That entity's instance of T, or null.
  T* Find(SceneInst* scene) { return mComponent.Get(FindEntity(scene)); }

private:
  const char* mName;
  const SceneInst* mpScene = nullptr;
  uint32_t muComposition = 0;
  Entity* mpEntity = nullptr;
  EntityComponentRef<T> mComponent;
};

} // namespace vix::ent
