/*
 * Defines events that Entity::Notify and ModelDrawable::Notify tell apart by class, and describes
 * their properties for reflection. Names and values are kept as pooled strings. A mesh event
 * travels inside a drawable event to reach a model, since an entity passes the inner event on to
 * its drawables.
 */
#include "pkg/ent/event.h"

#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/OwnedObjectPropertyType.h"

namespace vix::ent::event {

using reflect::DirectObjectPropertyType;

void SetSceneVariableEvent::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Name",
                          new DirectObjectPropertyType<PoolString>(&SetSceneVariableEvent::mName));
  description.AddProperty("Value",
                          new DirectObjectPropertyType<PoolString>(&SetSceneVariableEvent::mValue));
}

SetSceneVariableEvent::SetSceneVariableEvent()
    : mName(AddPooledLiteral("")), mValue(AddPooledLiteral("")) {}

SetSceneVariableEvent::SetSceneVariableEvent(const char* name, const char* value)
    : mName(AddPooledString(name)), mValue(AddPooledString(value)) {}

void SetSceneVariableEvent::SetName(const char* name) { mName = AddPooledString(name); }
void SetSceneVariableEvent::SetValue(const char* value) { mValue = AddPooledString(value); }

void DrawableEvent::Describe() {
  GetClassStatic()->Description().AddProperty(
      "Event", new reflect::OwnedObjectPropertyType<vix::event::Event>(&DrawableEvent::mEvent));
}

// The wrapper owns its inner event, so an event given to it must come from new and have no other
// owner.
DrawableEvent::~DrawableEvent() { delete mEvent; }

// Copies the inner event too: two wrappers holding one pointer would delete it twice. An empty
// wrapper clones to an empty one.
Object* DrawableEvent::Clone() const {
  vix::event::Event* inner = nullptr;
  if (mEvent != nullptr)
    inner = rtti::downcast<vix::event::Event*>(mEvent->Clone());
  return new DrawableEvent(inner);
}

void MeshEnableEvent::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Name", new DirectObjectPropertyType<PoolString>(&MeshEnableEvent::mName));
  description.AddProperty("Enable", new DirectObjectPropertyType<bool>(&MeshEnableEvent::mbEnable));
}

MeshEnableEvent::MeshEnableEvent() : mName(AddPooledLiteral("")), mbEnable(true) {}

MeshEnableEvent::MeshEnableEvent(const char* name, bool enable)
    : mName(AddPooledString(name)), mbEnable(enable) {}

} // namespace vix::ent::event

VIX_RTTI_IMPLEMENT(vix::ent::event::SetSceneVariableEvent, "SetSceneVariableEvent");
VIX_RTTI_IMPLEMENT(vix::ent::event::DrawableEvent, "DrawableEvent");
VIX_RTTI_IMPLEMENT(vix::ent::event::MeshEnableEvent, "MeshEnableEvent");
