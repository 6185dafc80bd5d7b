// The abstract object reader every object format implements.
#pragma once

#include "vix/kernel/string_views.h"
#include "vix/reflect/IObjectProperty.h"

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
class IProperty;

// A property of an object as a reader reads it: whose and which it is, and
// what the reference read for it last was (made in place, named by a back
// reference, taken from the reader), so that the property can give back a
// value it does not keep (IDeserializer::Discard).
struct PropertyFrame {
  enum How : uint8_t { kNone, kMade, kNamed, kTaken };
  const rtti::ICastable* holder = nullptr; // the object whose property it is
  const IObjectProperty* property = nullptr;
  const char* name = "";
  Ownership ownership = Ownership::kNone;
  int last = -1;
  How how = kNone;
  // The rule refused a back reference for it (reported, nothing stored).
  bool refused = false;
  PropertyFrame* previous = nullptr;

  void Remember(int position, How read) {
    last = position;
    how = read;
  }
};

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

  // Who holds what a reader reads: one rule for every object property
  // (serialize/ObjectTable.h states it). Readers without an object table
  // (the shallow reader of clones) do nothing and answer false.
  //
  // The property being read does not keep the object it read last (a table
  // refused it, it is of another class): true when the reader made it for
  // this property, and the caller destroys it; otherwise it stays whose it
  // was.
  virtual bool Discard(rtti::ICastable* object);
  // The object's read failed and its maker destroys it: it leaves the table
  // with what was read inside it, and the reader destroys its own objects
  // among those.
  virtual void GiveUp(rtti::ICastable* object);
  // An owning property replaced the object: true when the caller deletes it
  // (it has left the table, so that a later object at its address is not
  // taken for it and no back reference hands it out); false when a back
  // reference named it, and it stays alive as the reader's own.
  virtual bool Forget(rtti::ICastable* object);
  // A property that names what it holds (kNames) let go of the object: it
  // holds another now. The reader's own object is destroyed, unless a back
  // reference named it.
  virtual void LetGo(const rtti::ICastable* object);
  // The caller takes an object the reader made for a property that does not
  // own it (a scene takes the archetypes its entities name).
  virtual void Adopt(rtti::ICastable* object);

  // The property being read, innermost first; a reader's root frame (no
  // holder, owning nothing) outside every property.
  PropertyFrame& CurrentProperty() { return *mpProperty; }
  // Opens a property's frame for the scope of its read.
  class PropertyScope {
  public:
    PropertyScope(IDeserializer& deserializer, Object* holder, const IObjectProperty* property,
                  const char* name);
    ~PropertyScope();
    PropertyScope(const PropertyScope&) = delete;
    PropertyScope& operator=(const PropertyScope&) = delete;
    const PropertyFrame& Frame() const { return mFrame; }

  private:
    IDeserializer& mDeserializer;
    PropertyFrame mFrame;
  };

  // Reports a back reference that the rule refuses for the current
  // property (already: the property owns each object once and holds this
  // one) and marks the property's frame.
  void RefuseBackReference(bool already);

  // The file being read, for messages; empty when none was given.
  void SetSourceName(const char* name) { mSourceName = name != nullptr ? name : ""; }
  const char* SourceName() const { return mSourceName; }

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

  // Link and unlink a property's frame (PropertyScope does both); a reader
  // that wraps another links its frames there.
  virtual void EnterProperty(PropertyFrame& frame);
  virtual void LeaveProperty(PropertyFrame& frame);

protected:
  void ErrorV(const char* format, va_list args);
  // Prints one formatted error; the default prints "ERROR: " and the message.
  virtual void ReportError(const char* message);

private:
  PropertyFrame mRoot;
  PropertyFrame* mpProperty = &mRoot;
  const char* mSourceName = "";
};

} // namespace vix::reflect
