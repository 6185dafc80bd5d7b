// The category of object classes: the class object named "ObjectClass" is an
// instance of it.
#pragma once

#include "vix/rtti/Category.h"

namespace vix::object {

class ObjectCategory : public rtti::Category {
public:
  ObjectCategory(rtti::Class* parent, ClassInitializer initializer);

  // Writes the object in full with Object::Write.
  bool SerializeReference(reflect::ISerializer& serializer,
                          const rtti::ICastable* instance) const override;
  // Reads an object command: creates an instance of the named object class and
  // reads its body into it. An unknown class, a class that is not an object
  // class and a class without factory give a null instance; the last one also
  // fails the read. A body that cannot be read fails the read, and the new
  // object is destroyed with what was read inside it (IDeserializer::GiveUp).
  bool DeserializeReference(reflect::IDeserializer& deserializer,
                            rtti::ICastable*& instance) const override;
};

} // namespace vix::object
