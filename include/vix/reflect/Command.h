// The record that brackets every structured item written or read by the
// object serializers: an object, a property, an attribute or an item.
#pragma once

#include "vix/kernel/fixed_string.h"
#include "vix/kernel/string_views.h"

namespace vix::reflect {

class Command {
public:
  enum EType {
    EOBJECT = 0,    // an object, named by its registered class
    EATTRIBUTE = 1, // a named scalar attribute of the enclosing command
    EPROPERTY = 2,  // a named property of an object
    EITEM = 3,      // an element of an array or map (no name)
  };

  Command() = default;
  explicit Command(EType type) : meType(type) {}
  Command(EType type, const PieceString& name) : meType(type) { SetName(name); }
  // Commands live on the caller's stack and are linked by address.
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  EType Type() const { return meType; }
  void SetType(EType type) { meType = type; }

  // The command that was current when this one began; set by the serializer
  // that opens it.
  Command* PreviousCommand() const { return mpPrevious; }
  void SetPreviousCommand(Command* previous) { mpPrevious = previous; }

  // Class, attribute or property name; names longer than 64 characters are cut.
  InlineString<64>& Name() { return mName; }
  const InlineString<64>& Name() const { return mName; }
  void SetName(const PieceString& name);

  // "EOBJECT", "EATTRIBUTE", "EPROPERTY", "EITEM", or "???" for any other value.
  static const char* TypeName(EType type);

private:
  EType meType = EOBJECT;
  Command* mpPrevious = nullptr;
  InlineString<64> mName;
};

} // namespace vix::reflect
