/*
 * Describes to reflection the actions a state machine can queue, so that a file can set their
 * fields, and fills those fields when code makes an action directly. Nothing is carried out here:
 * the actions are plain data, and Machine::ProcessActions acts on the kinds that steer the machine
 * and passes others on. Actions made by a read report to ReadScope before their fields are filled
 * and again when they are destroyed, which lets the scope follow what the read produced.
 */
#include "pkg/chsm/action.h"

#include "pkg/chsm/readscope.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::reflect {
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(chsm::Action);
}

namespace vix::chsm {

using reflect::DirectObjectPropertyType;

void RepostTriggerAction::Describe() {
  GetClassStatic()->Description().AddProperty(
      "Trigger", new DirectObjectPropertyType<PoolString>(&RepostTriggerAction::mTrigger));
}

RepostTriggerAction::RepostTriggerAction() : mTrigger(AddPooledLiteral("")) {}
RepostTriggerAction::RepostTriggerAction(const PieceString& path) : mTrigger(AddPooledString(path)) {}

void ActivateTriggerAction::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Trigger",
                          new DirectObjectPropertyType<PoolString>(&ActivateTriggerAction::mTrigger));
  description.AddProperty("Activate",
                          new DirectObjectPropertyType<bool>(&ActivateTriggerAction::mbActivate));
}

// Turning on is the default: an action whose "Activate" is not set switches its trigger on.
ActivateTriggerAction::ActivateTriggerAction() : mTrigger(AddPooledLiteral("")), mbActivate(true) {}
ActivateTriggerAction::ActivateTriggerAction(const PieceString& path, bool value)
    : mTrigger(AddPooledString(path)), mbActivate(value) {}

void ActivateActualTriggerAction::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Trigger", new DirectObjectPropertyType<const Trigger*>(
                                         &ActivateActualTriggerAction::mpTrigger));
  description.AddProperty(
      "Activate", new DirectObjectPropertyType<bool>(&ActivateActualTriggerAction::mbActivate));
}

void GotoStateAction::Describe() {
  GetClassStatic()->Description().AddProperty(
      "State", new DirectObjectPropertyType<PoolString>(&GotoStateAction::mState));
}

GotoStateAction::GotoStateAction() : mState(AddPooledLiteral("")) {}
GotoStateAction::GotoStateAction(const PieceString& path) : mState(AddPooledString(path)) {}

// For an EventAction this is the second NoteGone on the object, because the derived destructor has
// run first.
Action::~Action() { ReadScope::NoteGone(this); }

bool Action::PreDeserialize(reflect::IDeserializer&) {
  ReadScope::NoteMade(this);
  return true;
}

EventAction::~EventAction() {
  // True means a read scope is in charge of what the read made, so the event is handed to it;
  // otherwise the event is left untouched.
  if (ReadScope::NoteGone(this))
    ReadScope::Orphan(mpEvent);
}

void EventAction::Describe() {
  GetClassStatic()->Description().AddProperty(
      "Event", new reflect::AccessorObjectPropertyType<event::Event*>(&EventAction::GetEventValue,
                                                                      &EventAction::SetEventValue));
}

void EventAction::SetEventValue(event::Event* const& event) {
  // Setting the same event again or filling an empty slot reports nothing. A different event
  // displaces the old one, and the scope must hear of that before the pointer is lost.
  if (mpEvent != nullptr && mpEvent != event)
    ReadScope::LetGo(this, mpEvent);
  mpEvent = event;
}

} // namespace vix::chsm

VIX_RTTI_IMPLEMENT(vix::chsm::Action, "Action");
VIX_RTTI_IMPLEMENT(vix::chsm::RepostTriggerAction, "RepostTriggerAction");
VIX_RTTI_IMPLEMENT(vix::chsm::ActivateTriggerAction, "ActivateTriggerAction");
VIX_RTTI_IMPLEMENT(vix::chsm::ActivateActualTriggerAction, "ActivateActualTriggerAction");
VIX_RTTI_IMPLEMENT(vix::chsm::GotoStateAction, "GotoStateAction");
VIX_RTTI_IMPLEMENT(vix::chsm::EventAction, "EventAction");
