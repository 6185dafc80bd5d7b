// The interface of every reflected property: a named handle on one value,
// array or map of an object, which it writes and reads through the object
// serializers. Concrete kinds (data members, accessors, arrays, maps) derive
// from it.
#pragma once

#include "vix/kernel/string_views.h"
#include "vix/kernel/vixlut.h"
#include "vix/rtti/RTTI.h"

#include <cstdint>

namespace vix {
class Object;
}

namespace vix::reflect {

class ISerializer;
class IDeserializer;

// Whether a property owns the objects it holds (deletes them with its
// holder), as the object readers apply it (see serialize/ObjectTable.h).
enum class Ownership : uint8_t {
  kNone,        // it refers to objects others own
  kNames,       // it refers to objects others own and never deletes one: one
                // written in place for it inside an object with an owning
                // property is the reader's until an owner takes it
  kOwnsOnce,    // it owns them, each once
  kOwnsRepeated // it owns them, and may hold one of them more than once (a
                // table naming one object under several keys deletes it once)
};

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

  Ownership GetOwnership() const { return meOwnership; }
  // Made once by the describe callback that makes the property.
  void SetOwnership(Ownership ownership) { meOwnership = ownership; }

protected:
  IObjectProperty();

private:
  AnnotationMapType mAnnotations;
  Ownership meOwnership = Ownership::kNone;
};

// Marks a property that owns what it holds, as it is handed to its
// description: AddProperty("Curve", Owning(new ...)).
template <typename Property>
Property* Owning(Property* property, Ownership ownership = Ownership::kOwnsOnce) {
  property->SetOwnership(ownership);
  return property;
}

// Marks a property that refers to objects others own and never deletes what
// it holds (an entity's archetype): AddProperty("Archetype", Naming(new ...)).
template <typename Property> Property* Naming(Property* property) {
  property->SetOwnership(Ownership::kNames);
  return property;
}

// Whether the property owns what it holds.
inline bool Owns(Ownership ownership) {
  return ownership == Ownership::kOwnsOnce || ownership == Ownership::kOwnsRepeated;
}

} // namespace vix::reflect
