#include "vix/reflect/ObjectArrayProperty.h"

#include "vix/kernel/debug.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"

VIX_RTTI_IMPLEMENT_UNNAMED(vix::reflect::IObjectArrayProperty);
VIX_RTTI_IMPLEMENT_UNNAMED(vix::reflect::IObjectArrayPropertyObject);

namespace vix::reflect {

bool IObjectArrayProperty::Serialize(ISerializer& serializer, const Object* object) const {
  size_t count = Count(object);
  bool result = true;
  Command size(Command::EATTRIBUTE, "size");
  result = serializer.BeginCommand(size) && result;
  result = serializer.Serialize(static_cast<int>(count)) && result;
  result = serializer.EndCommand(size) && result;
  for (size_t index = 0; index < count; ++index) {
    Command item(Command::EITEM);
    result = serializer.BeginCommand(item) && result;
    result = SerializeItem(serializer, object, index) && result;
    result = serializer.EndCommand(item) && result;
  }
  return result;
}

bool IObjectArrayProperty::Deserialize(IDeserializer& deserializer, Object* object) const {
  Command size(Command::EATTRIBUTE);
  if (!deserializer.BeginCommand(size)) {
    deserializer.Error("an array without its \"size\" attribute");
    return false;
  }
  if (size.Type() != Command::EATTRIBUTE || size.Name() != PieceString("size")) {
    deserializer.EndCommand(size);
    if (size.Type() == Command::EATTRIBUTE)
      deserializer.Error("an array whose attribute is '%s', not \"size\"", size.Name().c_str());
    else
      deserializer.Error("an array without its \"size\" attribute");
    return false;
  }
  // A size that cannot be read, or a negative one, never reaches Resize.
  int stored = 0;
  if (!deserializer.Deserialize(stored) || stored < 0) {
    if (stored < 0)
      deserializer.Error("an array of negative size %d", stored);
    deserializer.EndCommand(size);
    return false;
  }
  // The stored size comes from outside: the sequence is not made larger than
  // a first step before the items are there, and then grows (doubling) while
  // the items keep coming. Sizes up to the first step are taken at once.
  const size_t wanted = static_cast<size_t>(stored);
  Resize(object, wanted < kFirstResizeStep ? wanted : kFirstResizeStep);
  if (!deserializer.EndCommand(size))
    return false;

  size_t count = Count(object);
  bool result = true;
  size_t index = 0;
  for (; index < count; ++index) {
    Command item(Command::EITEM);
    if (!deserializer.BeginCommand(item)) {
      // Fewer items than the stored size: a sequence that can shrink holds
      // the items present, nothing made up; a fixed one keeps fresh values.
      Resize(object, index);
      deserializer.Error("an array of stored size %d holds %zu items", stored, index);
      return false;
    }
    if (item.Type() != Command::EITEM)
      result = false;
    result = DeserializeItem(deserializer, object, index) && result;
    result = deserializer.EndCommand(item) && result;
    // The last item of what was made so far came: make room for more. A kind
    // that cannot grow keeps its count, and the loop ends with it.
    if (index + 1 == count && count < wanted) {
      Resize(object, count < wanted - count ? 2 * count : wanted);
      count = Count(object);
    }
  }
  // More items than the stored size: a sequence that can grow takes them all
  // (doubling, then trimmed to what came); one that cannot refuses them,
  // since dropping them would lose data.
  bool grown = false;
  for (;;) {
    Command item(Command::EITEM);
    if (!deserializer.BeginCommand(item))
      break;
    if (item.Type() == Command::EITEM && index == count) {
      grown = Resize(object, count < kFirstResizeStep ? count + kFirstResizeStep : 2 * count) || grown;
      count = Count(object);
    }
    if (item.Type() != Command::EITEM || index == count) {
      deserializer.EndCommand(item);
      if (item.Type() == Command::EITEM) {
        // A kind that cannot grow keeps the items it holds; the rest are
        // read past and dropped, and the line says how many.
        size_t dropped = 1;
        for (;;) {
          Command more(Command::EITEM);
          if (!deserializer.BeginCommand(more))
            break;
          const bool isItem = more.Type() == Command::EITEM;
          deserializer.EndCommand(more);
          if (!isItem)
            break;
          ++dropped;
        }
        deserializer.Error("more items than the %zu the array holds: the %zu beyond them are dropped", count,
                           dropped);
      }
      result = false;
      break;
    }
    result = DeserializeItem(deserializer, object, index) && result;
    result = deserializer.EndCommand(item) && result;
    ++index;
  }
  if (grown && Count(object) > index)
    Resize(object, index);
  return result;
}

} // namespace vix::reflect
