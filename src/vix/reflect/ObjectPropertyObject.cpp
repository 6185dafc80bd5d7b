/*
 * Reads and writes a sub-object that the owner already holds, through the sub-object's own Read
 * and Write. Reading fills it in place and never replaces it.
 */
#include "vix/reflect/ObjectPropertyObject.h"

#include "vix/reflect/Command.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"

VIX_RTTI_IMPLEMENT_UNNAMED(vix::reflect::IObjectPropertyObject);

namespace vix::reflect {

bool AccessorObjectPropertyObject::Serialize(ISerializer& serializer, const Object* owner) const {
  const Object* sub = Access(owner);
  return sub != nullptr && sub->Write(serializer);
}

bool AccessorObjectPropertyObject::Deserialize(IDeserializer& deserializer, Object* owner) const {
  Object* sub = Access(owner);
  Command command;
  if (!deserializer.BeginCommand(command)) {
    deserializer.Error("AccessorObjectPropertyObject::Deserialize::Expected an Object command!");
    return false;
  }
  // A missing sub-object is refused only after its command was begun, so that the command can be
  // closed and the reader moves past it.
  if (command.Type() != Command::EOBJECT || sub == nullptr) {
    deserializer.EndCommand(command);
    deserializer.Error("AccessorObjectPropertyObject::Deserialize::Expected an Object command!");
    return false;
  }
  bool read = sub->Read(deserializer);
  // Closed even after a failed Read, hence the two separate results.
  bool ended = deserializer.EndCommand(command);
  return read && ended;
}

} // namespace vix::reflect
