// References to objects: the object category writes a referenced object in
// full and reads it back into a new instance of the class it names.
#include "vix/kernel/debug.h"
#include "vix/object/Object.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"

namespace vix::object {

bool ObjectCategory::SerializeReference(reflect::ISerializer& serializer,
                                        const rtti::ICastable* instance) const {
  const Object* object = rtti::downcast<const Object*>(instance);
  if (object == nullptr)
    return false;
  return object->Write(serializer);
}

bool ObjectCategory::DeserializeReference(reflect::IDeserializer& deserializer,
                                          rtti::ICastable*& instance) const {
  reflect::Command command;
  if (!deserializer.BeginCommand(command))
    return false;
  if (command.Type() != reflect::Command::EOBJECT) {
    deserializer.EndCommand(command);
    deserializer.Error("expected an object, found %s '%s'", reflect::Command::TypeName(command.Type()),
                       command.Name().c_str());
    return false;
  }
  const char* name = command.Name().c_str();
  const rtti::Class* clazz = rtti::Class::FindClass(command.Name());
  instance = nullptr;
  if (clazz == nullptr) {
    vixprintf("ERROR: could not find class<%s>\n", name);
    vixprintf("not an object class<%s>\n", name);
  } else if (!clazz->GetClass()->IsSubclassOf(ObjectClass::GetClassStatic()) ||
             !clazz->HasFactory()) {
    // A class without factory cannot be made: the reference stays null and
    // the read fails whatever follows.
    vixprintf("not an object class<%s>\n", name);
    if (clazz->GetClass()->IsSubclassOf(ObjectClass::GetClassStatic())) {
      deserializer.EndCommand(command);
      return false;
    }
  } else {
    Object* object = static_cast<Object*>(Object::GetClassStatic()->Cast(clazz->CreateObject()));
    instance = object;
    const bool read = object != nullptr && object->Read(deserializer);
    const bool ended = deserializer.EndCommand(command);
    if (!read || !ended) {
      // A partly read object, or one whose command does not end, is
      // destroyed: it leaves the reader's table with what was read inside it
      // (the back references to it were all read inside it), and the
      // reader destroys its own objects among those.
      if (object != nullptr) {
        deserializer.GiveUp(object); // (entered or not: a failed id check)
        delete object;
        instance = nullptr;
      }
      return false;
    }
    return true;
  }
  return deserializer.EndCommand(command);
}

} // namespace vix::object
