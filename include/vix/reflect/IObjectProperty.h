// The interface of every reflected property: a named handle on one value,
// array or map of an object, which it writes and reads through the object
// serializers. Concrete kinds (data members, accessors, arrays, maps) derive
// from it.
#pragma once

#include "vix/kernel/string_views.h"
#include "vix/kernel/vixlut.h"
#include "vix/rtti/RTTI.h"

namespace vix {
class Object;
}

namespace vix::reflect {

class ISerializer;
class IDeserializer;

class IObjectProperty
    : public rtti::RTTI<IObjectProperty, rtti::ICastable, rtti::AbstractPolicy, rtti::Class> {
public:
  using AnnotationMapType = vixlut<ConstString, ConstString>;

  // Reads the value from the deserializer into the object.
  virtual bool Deserialize(IDeserializer& deserializer, Object* object) const = 0;
  // Writes the object's value to the serializer.
  virtual bool Serialize(ISerializer& serializer, const Object* object) const = 0;

  // Editor annotations ("editor.class", "editor.range.min", ...). A repeated
  // key stops the program.
  void Annotate(const ConstString& key, const ConstString& value);
  // The value, or an empty text when the key was never set.
  ConstString GetAnnotation(const ConstString& key) const;
  const AnnotationMapType& Annotations() const { return mAnnotations; }

protected:
  IObjectProperty();

private:
  AnnotationMapType mAnnotations;
};

} // namespace vix::reflect
