/*
 * Sets a command's name and turns command types into text for messages.
 */
#include "vix/reflect/Command.h"

namespace vix::reflect {

void Command::SetName(const PieceString& name) {
  WritableString writer = mName;
  writer = name;
}

const char* Command::TypeName(EType type) {
  switch (type) {
  case EOBJECT:
    return "EOBJECT";
  case EATTRIBUTE:
    return "EATTRIBUTE";
  case EPROPERTY:
    return "EPROPERTY";
  case EITEM:
    return "EITEM";
  }
  // A value not listed above still gives printable text, never null.
  return "???";
}

} // namespace vix::reflect
