/*
 * Opens the item and "key" commands that frame each entry of a map, for reading and for writing.
 */
#include "vix/reflect/ObjectMapProperty.h"

#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"

VIX_RTTI_IMPLEMENT_UNNAMED(vix::reflect::IObjectMapProperty);
VIX_RTTI_IMPLEMENT_UNNAMED(vix::reflect::IObjectMapPropertyObject);

namespace vix::reflect {

// On true both commands are open, and the caller closes the key before the item. On false the ones
// that were opened have been closed again, and no_item tells the plain end of the map (true) from
// a malformed item (false).
bool IObjectMapProperty::BeginItem(IDeserializer& deserializer, Command& item, Command& key,
                                   bool& no_item) {
  no_item = false;
  if (!deserializer.BeginCommand(item)) {
    no_item = true;
    return false;
  }
  if (item.Type() != Command::EITEM) {
    deserializer.EndCommand(item);
    deserializer.Error("map property: item.Type() == Command::EITEM failed (got %s)",
                       Command::TypeName(item.Type()));
    return false;
  }
  if (!deserializer.BeginCommand(key)) {
    deserializer.Error("map property: an item without its \"key\" attribute");
    deserializer.EndCommand(item);
    return false;
  }
  if (key.Type() != Command::EATTRIBUTE || key.Name() != PieceString("key")) {
    deserializer.Error("map property: attribute.Type() == Command::EATTRIBUTE && "
                       "attribute.Name() == \"key\" failed (got %s '%s')",
                       Command::TypeName(key.Type()), key.Name().c_str());
    deserializer.EndCommand(key);
    deserializer.EndCommand(item);
    return false;
  }
  return true;
}

bool IObjectMapProperty::BeginItem(ISerializer& serializer, Command& item, Command& key) {
  // The key is begun even if the item failed, so both calls are made whatever happens and the
  // result covers both.
  bool begun = serializer.BeginCommand(item);
  return serializer.BeginCommand(key) && begun;
}

} // namespace vix::reflect
