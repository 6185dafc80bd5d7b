// The abstract object reader every object format implements.
#pragma once

#include "vix/kernel/string_views.h"

#include <cstdarg>
#include <cstddef>

namespace vix {
class Object;
class ResizableString;
} // namespace vix
namespace vix::rtti {
class ICastable;
}

namespace vix::reflect {

class Command;
class IObjectProperty;
class IProperty;

// Every operation returns true on success. A failed read leaves its output in
// an unspecified but valid state and is carried upwards without stopping.
class IDeserializer {
public:
  // A text of any length.
  virtual bool Deserialize(ResizableString& text) = 0;
  // A text into a caller's buffer of fixed capacity; a text that does not fit
  // is refused with an error (never cut).
  virtual bool Deserialize(WritableString& text) = 0;

  // Reads a property of an object: the property does the work with this reader.
  virtual bool Deserialize(const IObjectProperty* property, Object* object);
  // Reads a property that has no owning object.
  virtual bool Deserialize(IProperty* property);

  // An object reference; null is a valid reference.
  virtual bool Deserialize(rtti::ICastable*& reference) = 0;
  virtual bool Deserialize(double& value) = 0;
  virtual bool Deserialize(float& value) = 0;
  virtual bool Deserialize(long& value) = 0;
  virtual bool Deserialize(int& value) = 0;
  virtual bool Deserialize(short& value) = 0;
  virtual bool Deserialize(char& value) = 0;
  virtual bool Deserialize(bool& value) = 0;

  virtual bool DeserializeData(unsigned char* data, size_t size) = 0;

  // Enters the object being read in the reader's object table.
  virtual bool ReferenceObject(rtti::ICastable* object) = 0;
  // Gives up an object that this reader created for a reference and that the
  // caller rejects. True when the object is the reader's to give up (it made
  // it and no back reference has handed it out): its table entry, and those of
  // the objects read inside it, are cleared, so that later back references to
  // them fail, and the caller destroys it. False when it must stay alive
  // (unknown to this reader, or shared); readers without an object table
  // answer false.
  virtual bool ReleaseObject(rtti::ICastable* object);
  // True when a back reference of this reader has handed the object out: it
  // was read elsewhere in the file and is referred to again, so whatever owns
  // it is not the holder of this reference alone. Readers without an object
  // table answer false.
  virtual bool HandedOut(const rtti::ICastable* object) const;
  // The reference read last was a back reference to the object, and what read
  // it does not keep it (another class, or a value given up): the hand-out is
  // taken back, so that the object's maker can still give it up when no other
  // back reference holds it. True when it was (the object stays as it is);
  // false for any other object, and from readers without an object table.
  virtual bool GiveBack(const rtti::ICastable* object);

  // Opens the next command and fills its type and name from the input; false
  // (consuming nothing) when the input holds no further command at this level.
  virtual bool BeginCommand(Command& command) = 0;
  // Closes a command, skipping whatever of its body was not read.
  virtual bool EndCommand(Command& command) = 0;

  virtual void Hint(const PieceString& name);

  // After a property's value: true when nothing but the end of the property
  // follows. A reader that can tell reports what follows and answers false,
  // so that a value cut short is not stored; the default answers true.
  virtual bool ValueEnds();
  // After a property whose read or end failed: true when the reader reported
  // why (an "ERROR: " line with the place) and closed the property, so that
  // reading goes on with the next property and the failed one keeps the
  // value it had. Readers that cannot go on after a failure answer false
  // (the default) and a failed property ends the object's read.
  virtual bool ResumesAfter(const Command& property);

  // Reports a data error of what is being read as an "ERROR: " line; a
  // reader that knows where it is adds the place (a line, the property).
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));

  virtual ~IDeserializer() = default;

protected:
  void ErrorV(const char* format, va_list args);
  // Prints one formatted error; the default prints "ERROR: " and the message.
  virtual void ReportError(const char* message);
};

} // namespace vix::reflect
