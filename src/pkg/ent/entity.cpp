/*
 * Builds an entity from its description, owns its components and routes events to them, to its
 * drawables or to the scene. Name and archetype are read from the description at each call, while
 * placement starts as a copy of the description's node and is the entity's own afterwards.
 */
#include "pkg/ent/entity.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/event.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::ent {

void Entity::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("EntData", new reflect::AccessorObjectPropertyType<Object*>(
                                         &Entity::GetEntDataAccessor, nullptr));
  description.AddFunctor("Self", reflect::MakeObjectFunctor(&Entity::Self));
  description.AddFunctor("Position", reflect::MakeObjectFunctor(&Entity::GetPosition));
  description.AddFunctor("PrintName", reflect::MakeObjectFunctor(&Entity::PrintName));
  description.AddFunctor("GetComponentByClassName",
                         reflect::MakeObjectFunctor(&Entity::GetComponentByClassName));
}

Entity::Entity(const EntData* description, SceneInst* scene)
    : mpScene(scene), mpDescription(description), mComponents(EKEYPOLICY_MULTILUT),
      mComponentTable(mComponents), mDrawables(), mDagNode(description->GetDagNode()) {
  mDrawables.reserve(4);
}

// Components are deleted here, drawables are not: they may belong to others, as a sky drawable
// belongs to its archetype's entry.
Entity::~Entity() {
  for (auto& item : mComponents)
    delete item.second;
}

void Entity::GetEntDataAccessor(Object*& out) const { out = const_cast<EntData*>(mpDescription); }

PoolString Entity::GetName() const { return mpDescription->GetName(); }

Archetype* Entity::GetArchetype() const { return mpDescription->GetArchetype(); }

TVector3<float> Entity::GetPosition() const {
  TVector3<float> position;
  mDagNode.GetTransformNode().GetTransform()->GetPosition(position);
  return position;
}

void Entity::PrintName() { vixprintf("EntityName:%s: \n", GetName().c_str()); }

// A scene variable event goes to the scene and stops there. A drawable event is unwrapped and its
// inner event sent to the drawables alone; other events go to the components.
bool Entity::Notify(const vix::event::Event* event) {
  if (auto* variable = static_cast<const ent::event::SetSceneVariableEvent*>(
          ent::event::SetSceneVariableEvent::GetClassStatic()->Cast(event))) {
    mpScene->SetVariable(variable->GetName(), variable->GetValue());
    return true;
  }
  bool handled = false;
  if (auto* drawable_event = static_cast<const ent::event::DrawableEvent*>(
          ent::event::DrawableEvent::GetClassStatic()->Cast(event))) {
    // The call stands left of ||, so it runs even when handled is already true; the other way
    // round, short-circuiting would stop at the first taker. The component loop below relies on
    // the same order.
    for (Drawable* drawable : mDrawables)
      handled = drawable->Notify(drawable_event->GetEvent()) || handled;
    return handled;
  }
  for (auto& item : mComponents)
    handled = item.second->Notify(event) || handled;
  return handled;
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::Entity, "Ent3dEntity");
