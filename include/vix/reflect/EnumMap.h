// Enumerations in object files: values travel as their names through a
// constant value-to-name table that ends with an entry whose name is null.
#pragma once

#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/PropertyClass.h"

namespace vix::reflect {

struct EnumMapEntry {
  int value;
  const char* name;
};

class EnumMap {
public:
  // The name of the first entry with the value; "<<BAD_ENUM>>" and a failed
  // serializer when no entry has it. Gives the writer the hint "EnumMap".
  static const char* ToName(int value, const EnumMapEntry* table, BidirectionalSerializer& bidi);
  // The value of the first entry whose name equals the text exactly; -1 and a
  // failed serializer when none does.
  static int FromName(const PieceString& name, const EnumMapEntry* table,
                      BidirectionalSerializer& bidi);
};

// Writes the value's name as a text, or reads a text and stores its value.
template <typename T>
void SerializeEnum(T& value, BidirectionalSerializer& bidi, const EnumMapEntry* table) {
  if (bidi.Serializing()) {
    ConstString name(EnumMap::ToName(static_cast<int>(value), table, bidi));
    Serialize<ConstString>(&name, &name, bidi);
    return;
  }
  PoolString name;
  Serialize<PoolString>(&name, &name, bidi);
  if (!bidi.Succeeded())
    return;
  value = static_cast<T>(EnumMap::FromName(name, table, bidi));
}

template <typename T> void SerializeEnumValue(T& value, BidirectionalSerializer& bidi) {
  SerializeEnum<T>(value, bidi, EnumTraits<T>::Table());
}

} // namespace vix::reflect

// Names the table of an enumeration, so that its properties, arrays and maps
// transfer it by name. Use at namespace scope, outside any namespace.
#define VIX_REFLECT_ENUM_TABLE(EnumType, table)                                                   \
  template <> struct vix::reflect::EnumTraits<EnumType> {                                          \
    static const vix::reflect::EnumMapEntry* Table() { return table; }                             \
  }
