/*
 * Keeps an on/off value for each trigger in the instance's data and sends a TriggerEvent when it
 * changes. Triggers form a tree: a tick travels down it and switches off those that are not
 * persistent, while other events are offered to each child. SetState is the only writer of the
 * value here, and it sends the events.
 */
#include "pkg/chsm/trigger.h"

#include "pkg/chsm/asset.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::reflect {
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(chsm::Trigger);
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(chsm::ComponentInstance);
} // namespace vix::reflect

namespace vix::chsm {

void Trigger::Describe() {
  // "Duration" is a yes/no flag here, not a length of time.
  GetClassStatic()->Description().AddProperty(
      "Duration", new reflect::DirectObjectPropertyType<bool>(&Trigger::mbPersistent));
}

Trigger::Trigger(const PieceString& name, bool persistent) : mbPersistent(persistent) {
  SetName(AddPooledString(name));
}

bool Trigger::HandleEvent(ComponentInstance* instance, const event::Event* event) const {
  if (auto* tick = static_cast<const TickEvent*>(TickEvent::GetClassStatic()->Cast(event)))
    return HandleTick(instance, tick);
  bool handled = false;
  for (const Object* child : GetChildren())
    handled = rtti::downcast<const Trigger*>(child)->HandleEvent(instance, event) || handled;
  return handled;
}

void Trigger::DoDataReferences(IDataReferenceOperation& op) {
  Component::DoDataReferences(op);
  op.Apply(mData);
}

bool Trigger::HandleTick(ComponentInstance* instance, const TickEvent* tick) const {
  if (!mbPersistent)
    SetState(instance, false);
  for (const Object* child : GetChildren())
    rtti::downcast<const Trigger*>(child)->HandleTick(instance, tick);
  return true;
}

bool Trigger::GetState(ComponentInstance* instance) const {
  return mData.Get(instance->GetData()).mbValue;
}

void Trigger::SetState(ComponentInstance* instance, bool value) const {
  bool& stored = mData.Get(instance->GetData()).mbValue;
  if (stored == value)
    return;
  // Stored before the event goes out, so a receiver that calls GetState sees the new value.
  stored = value;
  // A trigger that is not persistent switches off silently: set and then cleared, it sends one
  // event, where a persistent one sends two.
  if (!mbPersistent && !value)
    return;
  // The event lives on the stack, so receivers must not keep a pointer to it.
  TriggerEvent event(this, instance);
  if (Object* owner = instance->GetOwner())
    owner->Notify(&event);
  else
    GetRoot()->HandleEvent(instance, &event);
}

void TriggerEvent::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Trigger", new reflect::DirectObjectPropertyType<const Trigger*>(
                                         &TriggerEvent::mpTrigger));
  description.AddProperty("Instance", new reflect::DirectObjectPropertyType<ComponentInstance*>(
                                          &TriggerEvent::mpInstance));
}

} // namespace vix::chsm

VIX_RTTI_IMPLEMENT(vix::chsm::Trigger, "Trigger");
VIX_RTTI_IMPLEMENT(vix::chsm::TriggerEvent, "TriggerEvent");
VIX_RTTI_IMPLEMENT_UNNAMED(vix::chsm::TickEvent);
