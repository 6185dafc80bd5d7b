// Categories: class objects whose instances are class objects. The category of
// a referenced object (the class of its class object) decides how a serializer
// writes and reads the reference.
#pragma once

#include "vix/rtti/Class.h"

namespace vix::reflect {
class ISerializer;
class IDeserializer;
} // namespace vix::reflect

namespace vix::rtti {

class Category : public Class {
public:
  Category(Class* parent, ClassInitializer initializer);

  // The category named "ClassCategory", the class of every category.
  static Category* GetClassStatic();
  Class* GetClass() const override;

  // Write and read the content of a reference to an instance of a class of
  // this category. The base category writes no references: both fail.
  virtual bool SerializeReference(reflect::ISerializer& serializer, const ICastable* instance) const;
  virtual bool DeserializeReference(reflect::IDeserializer& deserializer, ICastable*& instance) const;
};

} // namespace vix::rtti
