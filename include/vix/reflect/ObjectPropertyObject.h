// Object-valued properties: a sub-object embedded in its owner, written as a
// nested object command and read back in place.
#pragma once

#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/PropertyClass.h"

namespace vix::reflect {

class IObjectPropertyObject
    : public rtti::RTTI<IObjectPropertyObject, IObjectProperty, rtti::AbstractPolicy> {
public:
  virtual Object* Access(Object* owner) const = 0;
  virtual const Object* Access(const Object* owner) const = 0;
};

class AccessorObjectPropertyObject : public IObjectPropertyObject {
public:
  // getter: a member function of the owner's class returning the sub-object.
  template <typename Getter> explicit AccessorObjectPropertyObject(Getter getter) : mGetter(getter) {}

  // The result of writing the sub-object.
  bool Serialize(ISerializer& serializer, const Object* owner) const override;
  // Reads an object command into the existing sub-object; the class named in
  // the command is not compared with the sub-object's. Input that is not an
  // object command fails the read. The result is that of the read and of
  // closing the command.
  bool Deserialize(IDeserializer& deserializer, Object* owner) const override;

  Object* Access(Object* owner) const override { return mGetter(owner); }
  const Object* Access(const Object* owner) const override { return mGetter(owner); }

private:
  BoundMember<Object*()> mGetter;
};

} // namespace vix::reflect
