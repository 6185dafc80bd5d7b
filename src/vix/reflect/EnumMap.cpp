/*
 * Translates between enum values and their names through a table, marking the serializer as failed
 * when there is no match.
 */
#include "vix/reflect/EnumMap.h"

#include <cstdint>

namespace vix::reflect {

const char* EnumMap::ToName(int value, const EnumMapEntry* table, BidirectionalSerializer& bidi) {
  if (bidi.Serializing())
    bidi.Serializer()->Hint("EnumMap", reinterpret_cast<intptr_t>(table));
  // An entry with a null name ends the table, so each table needs one. If two names share a value,
  // the earlier one is written, though both can be read.
  for (const EnumMapEntry* entry = table; entry->name != nullptr; ++entry)
    if (entry->value == value)
      return entry->name;
  bidi.Fail();
  return "<<BAD_ENUM>>";
}

int EnumMap::FromName(const PieceString& name, const EnumMapEntry* table,
                      BidirectionalSerializer& bidi) {
  for (const EnumMapEntry* entry = table; entry->name != nullptr; ++entry)
    if (name == PieceString(entry->name))
      return entry->value;
  bidi.Fail();
  return -1;
}

} // namespace vix::reflect
