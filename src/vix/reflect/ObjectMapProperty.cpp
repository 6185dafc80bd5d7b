#include "vix/reflect/ObjectMapProperty.h"

#include "vix/kernel/debug.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"

VIX_RTTI_IMPLEMENT_UNNAMED(vix::reflect::IObjectMapProperty);
VIX_RTTI_IMPLEMENT_UNNAMED(vix::reflect::IObjectMapPropertyObject);

namespace vix::reflect {

bool IObjectMapProperty::BeginItem(IDeserializer& deserializer, Command& item, Command& key,
                                   bool& no_item) {
  no_item = false;
  if (!deserializer.BeginCommand(item)) {
    no_item = true;
    return false;
  }
  if (item.Type() != Command::EITEM) {
    vixprintf("ERROR: map property: item.Type() == Command::EITEM failed (got %s)\n",
              Command::TypeName(item.Type()));
    deserializer.EndCommand(item);
    return false;
  }
  if (!deserializer.BeginCommand(key)) {
    vixprintf("ERROR: map property: an item without its \"key\" attribute\n");
    deserializer.EndCommand(item);
    return false;
  }
  if (key.Type() != Command::EATTRIBUTE || key.Name() != PieceString("key")) {
    vixprintf("ERROR: map property: attribute.Type() == Command::EATTRIBUTE && "
              "attribute.Name() == \"key\" failed (got %s '%s')\n",
              Command::TypeName(key.Type()), key.Name().c_str());
    deserializer.EndCommand(key);
    deserializer.EndCommand(item);
    return false;
  }
  return true;
}

bool IObjectMapProperty::BeginItem(ISerializer& serializer, Command& item, Command& key) {
  bool begun = serializer.BeginCommand(item);
  return serializer.BeginCommand(key) && begun;
}

} // namespace vix::reflect
