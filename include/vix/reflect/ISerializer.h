// The abstract object writer every object format implements.
#pragma once

#include "vix/kernel/string_views.h"

#include <cstddef>
#include <cstdint>

namespace vix {
class Object;
}
namespace vix::rtti {
class ICastable;
}

namespace vix::reflect {

class Command;
class IObjectProperty;
class IProperty;

// Every operation returns true on success; failures are carried upwards by the
// callers without stopping.
class ISerializer {
public:
  // Writes a property of an object: the property does the work with this writer.
  virtual bool Serialize(const IObjectProperty* property, const Object* object);
  // Writes a property that has no owning object.
  virtual bool Serialize(const IProperty* property);

  virtual bool Serialize(const PieceString& text) = 0;
  // An object reference; null is a valid reference.
  virtual bool Serialize(const rtti::ICastable* reference) = 0;
  virtual bool Serialize(double value) = 0;
  virtual bool Serialize(float value) = 0;
  // A long travels as 32 bits in every object format.
  virtual bool Serialize(long value) = 0;
  virtual bool Serialize(int value) = 0;
  virtual bool Serialize(short value) = 0;
  virtual bool Serialize(char value) = 0;
  virtual bool Serialize(bool value) = 0;

  // Hints help a format lay values out; they never reach a file by themselves.
  virtual void Hint(const PieceString& name, intptr_t value) = 0;
  virtual void Hint(const PieceString& name) = 0;

  virtual bool SerializeData(const unsigned char* data, size_t size) = 0;

  // Enters an object about to be written in the writer's object table.
  virtual bool ReferenceObject(const rtti::ICastable* object) = 0;

  virtual bool BeginCommand(Command& command) = 0;
  virtual bool EndCommand(Command& command) = 0;

  virtual ~ISerializer() = default;
};

} // namespace vix::reflect
