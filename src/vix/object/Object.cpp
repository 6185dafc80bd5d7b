/*
 * Implements what reflected objects share: construction watching, reading and writing through the
 * class description, and signal lookup. Write and Read pass the properties through the description
 * between a pre and a post hook that classes may override. SerializeObjectValue wraps them for an
 * object held as a value and checks the class named in the data before it lets Read touch the
 * object.
 */
#include "vix/object/Object.h"

#include "vix/kernel/debug.h"
#include "vix/object/Event.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"
#include "vix/reflect/Serialize.h"


VIX_RTTI_IMPLEMENT(vix::Object, "Object");
VIX_RTTI_IMPLEMENT(vix::event::Event, "Event");

namespace vix {

namespace event {
bool EventListener::Notify(const Event*) { return false; }
} // namespace event

namespace {
// One per thread, so a watch sees only objects constructed on the thread that set it.
thread_local Object::ConstructionWatch tConstructionWatch = nullptr;
} // namespace

Object::Object() {
  // Runs before any derived constructor body, so the watch may keep the pointer but must not use
  // derived parts yet.
  if (tConstructionWatch != nullptr)
    tConstructionWatch(this);
}

// Returns the previous watch so that nested users can put it back.
Object::ConstructionWatch Object::SetConstructionWatch(ConstructionWatch watch) {
  ConstructionWatch previous = tConstructionWatch;
  tConstructionWatch = watch;
  return previous;
}

bool Object::PreSerialize(reflect::ISerializer&) const { return true; }
bool Object::PreDeserialize(reflect::IDeserializer&) { return true; }
bool Object::PostSerialize(reflect::ISerializer&) const { return true; }
bool Object::PostDeserialize(reflect::IDeserializer&) { return true; }

const object::ObjectClass* Object::GetObjectClass() const {
  // Relies on classes derived from Object having an ObjectClass as their class object.
  return static_cast<const object::ObjectClass*>(GetClass());
}

bool Object::Write(reflect::ISerializer& serializer) const {
  reflect::Command command(reflect::Command::EOBJECT, GetClass()->Name());
  // Every step runs even after a failure; any failure fails the write.
  bool success = serializer.BeginCommand(command);
  // The call stands left of &&, so an earlier failure cannot short-circuit it away.
  success = serializer.ReferenceObject(this) && success;
  success = PreSerialize(serializer) && success;
  success = GetObjectClass()->Description().SerializeProperties(serializer, this) && success;
  success = PostSerialize(serializer) && success;
  return serializer.EndCommand(command) && success;
}

// Properties are read even when PreDeserialize fails, but PostDeserialize then does not run. A
// refused reference fails the result only at the end, and entered reports it separately, whatever
// the later steps return.
bool Object::Read(reflect::IDeserializer& deserializer, bool* entered) {
  bool referenced = deserializer.ReferenceObject(this);
  if (entered != nullptr)
    *entered = referenced;
  bool prepared = PreDeserialize(deserializer);
  if (!GetObjectClass()->Description().DeserializeProperties(deserializer, this))
    return false;
  if (!prepared)
    return false;
  return PostDeserialize(deserializer) && referenced;
}

object::Signal* Object::FindSignal(const ConstString& name) {
  int position = GetObjectClass()->Description().FindSignal(name);
  if (position < 0)
    return nullptr;
  // The position is a byte offset from the start of the Object part.
  return reinterpret_cast<object::Signal*>(reinterpret_cast<char*>(this) + position);
}

namespace reflect {

void SerializeObjectValue(BidirectionalSerializer& bidi, const Object& object) {
  VIX_ASSERT_MSG(bidi.Serializing(), "can't deserialize to a non-const object");
  bidi.Check(object.Write(*bidi.Serializer()));
}

void SerializeObjectValue(BidirectionalSerializer& bidi, Object& object) {
  if (bidi.Serializing()) {
    // The cast selects the const overload; without it this function would call itself.
    SerializeObjectValue(bidi, static_cast<const Object&>(object));
    return;
  }
  IDeserializer& deserializer = *bidi.Deserializer();
  Command command;
  if (!deserializer.BeginCommand(command)) {
    bidi.Fail();
    return;
  }
  // The data names the class it was written from: it must be the object's
  // class or one of its ancestors. Anything else is a data error: the read
  // fails and nothing is read into the object.
  PieceString read_name = command.Name();
  const rtti::Class* read_class = rtti::Class::FindClass(read_name);
  const rtti::Class* object_class = object.GetClass();
  // Data written as "Object" can go into an AABox, but data written as "AABox" cannot go into a
  // plain Object.
  if (read_class == nullptr || !object_class->IsSubclassOf(read_class)) {
    vixprintf("ERROR: Can't deserialize an %.*s into a %s\n", static_cast<int>(read_name.length()),
              read_name.data(), object_class->Name().c_str());
    deserializer.EndCommand(command);
    bidi.Fail();
    return;
  }
  bidi.Check(object.Read(deserializer));
  bidi.Check(deserializer.EndCommand(command));
}

} // namespace reflect
} // namespace vix
