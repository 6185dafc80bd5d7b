// The base of every reflected object: ties an object to its class object,
// writes and reads it through the object serializers and clones it.
#pragma once

#include "vix/object/EventListener.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/Serializable.h"
#include "vix/rtti/RTTI.h"

namespace vix::reflect {
class ISerializer;
class IDeserializer;
} // namespace vix::reflect
namespace vix::object {
class Signal;
}

namespace vix {

class Object : public rtti::RTTI<Object, rtti::ICastable, rtti::DefaultPolicy, object::ObjectClass>,
               public event::EventListener,
               public reflect::Serializable {
public:
  Object();
  ~Object() override = default;

  // Called with each object constructed on this thread while it is set,
  // before the object's own class builds it: a reader that remembers the
  // addresses of objects it destroyed learns that one holds a new object.
  // Returns the watch it replaces.
  using ConstructionWatch = void (*)(Object* made);
  static ConstructionWatch SetConstructionWatch(ConstructionWatch watch);

  // Hooks around writing and reading the properties; the base succeeds.
  virtual bool PreSerialize(reflect::ISerializer& serializer) const;
  virtual bool PreDeserialize(reflect::IDeserializer& deserializer);
  virtual bool PostSerialize(reflect::ISerializer& serializer) const;
  virtual bool PostDeserialize(reflect::IDeserializer& deserializer);

  // A new object of the same class holding the same property values;
  // references to other objects are shared, not copied. Null when the class
  // cannot be created by name.
  virtual Object* Clone() const;

  // Writes the object as one object command named after its class.
  bool Write(reflect::ISerializer& serializer) const;
  // Reads the body of an object command (already opened by the caller) into
  // this object. `entered`, when given, tells whether the reader took the
  // object into its object table (only then can a back reference hold it).
  bool Read(reflect::IDeserializer& deserializer, bool* entered = nullptr);

  // The signal member registered under the name in the class's description
  // or its ancestors; null when none.
  object::Signal* FindSignal(const ConstString& name);

  // The class object as an object class.
  const object::ObjectClass* GetObjectClass() const;
};

} // namespace vix
