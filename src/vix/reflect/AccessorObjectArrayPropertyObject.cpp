/*
 * Exposes an array of sub-objects that its owner reaches through callables: one for the count, one
 * for the element at an index and an optional one for resizing. Items are read and written one at
 * a time, in place, through the element's own Read and Write. Calls that treat the array as a
 * single value print an error and fail.
 */
#include "vix/reflect/AccessorObjectArrayPropertyObject.h"

#include "vix/kernel/debug.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"

namespace vix::reflect {

bool AccessorObjectArrayPropertyObject::Deserialize(IDeserializer&, Object* object) const {
  vixprintf("ERROR: an accessor object array of a %s can not be read as a whole\n",
            object != nullptr ? object->GetClass()->Name().c_str() : "<no object>");
  return false;
}

bool AccessorObjectArrayPropertyObject::Serialize(ISerializer&, const Object* object) const {
  vixprintf("ERROR: an accessor object array of a %s can not be written as a whole\n",
            object != nullptr ? object->GetClass()->Name().c_str() : "<no object>");
  return false;
}

bool AccessorObjectArrayPropertyObject::DeserializeItem(IDeserializer& deserializer, Object* object,
                                                        size_t index) const {
  Command command;
  if (!deserializer.BeginCommand(command))
    return false;
  Object* element = GetObject(object, index);
  // The element must already exist and its class name must equal the stored one, because the data
  // is read into it and no new object is made here.
  if (command.Type() == Command::EOBJECT && element != nullptr &&
      command.Name() == PieceString(element->GetClass()->Name())) {
    if (!element->Read(deserializer))
      return false;
    return deserializer.EndCommand(command);
  }
  // The command is closed on a mismatch too, so that the reader steps past the item; the result
  // still tells the caller that nothing was read.
  deserializer.EndCommand(command);
  return false;
}

bool AccessorObjectArrayPropertyObject::SerializeItem(ISerializer& serializer, const Object* object,
                                                      size_t index) const {
  const Object* element = GetObject(object, index);
  return element != nullptr && element->Write(serializer);
}

size_t AccessorObjectArrayPropertyObject::Count(const Object* object) const {
  return mCount(object);
}

bool AccessorObjectArrayPropertyObject::Resize(Object* object, size_t size) const {
  // Without a resize callable the size is fixed: with 3 elements, Resize to 3 succeeds and to 4
  // fails. With one, true says only that it was called, so callers ask Count again.
  if (!mResize)
    return size == Count(object);
  mResize(object, size);
  return true;
}

Object* AccessorObjectArrayPropertyObject::GetObject(Object* object, size_t index) const {
  return mItem(object, index);
}

const Object* AccessorObjectArrayPropertyObject::GetObject(const Object* object,
                                                           size_t index) const {
  return mItem(object, index);
}

} // namespace vix::reflect
