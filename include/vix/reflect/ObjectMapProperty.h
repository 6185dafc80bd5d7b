// Map properties: a keyed collection written as one item per element, each
// holding its key in an attribute named "key" and then its value, and read
// back by inserting every item found. Single elements can be addressed by key
// and by their rank among the elements with an equal key (the multi index).
#pragma once

#include "vix/reflect/Command.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/PropertyClass.h"

namespace vix::reflect {

class IObjectMapProperty
    : public rtti::RTTI<IObjectMapProperty, IObjectProperty, rtti::AbstractPolicy> {
public:
  virtual int ItemCount(const Object* object) const = 0;
  // Reads a key from the key source; with a value source, reads a value and
  // stores it as the element at the multi index (-1: a new element); without
  // one, removes that element.
  virtual bool DeserializeItem(IDeserializer* value_source, IDeserializer& key_source,
                               int multi_index, Object* object) const = 0;
  // Reads a key from the key source and writes that element's value.
  virtual bool SerializeItem(ISerializer& value_sink, IDeserializer& key_source, int multi_index,
                             const Object* object) const = 0;
  // Whether equal keys may coexist.
  virtual bool IsMultiMap(const Object* object) const = 0;

protected:
  // Opens an item command and its "key" attribute; false (with whatever was
  // opened closed again) when the input holds no item or a malformed one.
  // no_item tells the normal end of the items apart from a malformed item.
  static bool BeginItem(IDeserializer& deserializer, Command& item, Command& key, bool& no_item);
  // Writes the item and key commands around the key, then the value.
  static bool BeginItem(ISerializer& serializer, Command& item, Command& key);
};

// Maps whose values are objects.
class IObjectMapPropertyObject
    : public rtti::RTTI<IObjectMapPropertyObject, IObjectMapProperty, rtti::AbstractPolicy> {
public:
  virtual const Object* GetItemObject(IDeserializer& key_source, int multi_index,
                                      const Object* object) const = 0;
  virtual Object* AccessItemObject(IDeserializer& key_source, int multi_index,
                                   Object* object) const = 0;
};

template <typename K, typename V>
class IObjectMapPropertyType
    : public PropertyClassRTTI<IObjectMapPropertyType<K, V>, IObjectMapProperty> {
public:
  using ItemFunction = bool (*)(BidirectionalSerializer& bidi, const K& key, const V& value);

  virtual bool GetKey(const Object* object, int index, K& out) const = 0;
  virtual bool ReadElement(const Object* object, const K& key, V& out) const = 0;
  virtual bool ReadElement(const Object* object, const K& key, int multi_index, V& out) const = 0;
  // Inserts (multi index -1), replaces or (value null) removes an element.
  // False only when an insert is refused: a single-key table already holding
  // the key.
  virtual bool WriteElement(Object* object, const K* key, int multi_index, const V* value) const = 0;
  // Whether a value read from data is stored. A value declined here is given
  // back to the reader (IDeserializer::Discard: an object it made for it is
  // destroyed) and the reading goes on without failing; the map says why.
  virtual bool AcceptsReadValue(Object* /*object*/, const K& /*key*/, const V& /*value*/) const {
    return true;
  }
  // Calls the item function for every element in order when writing.
  virtual bool MapSerialization(ItemFunction function, BidirectionalSerializer& bidi,
                                const Object* object) const = 0;

  bool Serialize(ISerializer& serializer, const Object* object) const override {
    BidirectionalSerializer bidi(serializer);
    MapSerialization(&WriteItem, bidi, object);
    return bidi.Succeeded();
  }

  // Adds every item to what the collection already holds. An item whose key
  // or value cannot be read, or that a single-key table refuses, is not stored
  // (an object made for its value is given up) and fails the property;
  // reading goes on with the next item. A malformed item ends the reading.
  bool Deserialize(IDeserializer& deserializer, Object* object) const override {
    BidirectionalSerializer bidi(deserializer);
    for (;;) {
      K key = FreshValue<K>();
      V value = FreshValue<V>();
      bool transferred = false;
      const bool item = ReadItem(bidi, key, value, transferred);
      if (item && transferred && !AcceptsReadValue(object, key, value)) {
        DiscardReadValue(deserializer, value);
        continue;
      }
      if (item && transferred && this->WriteElement(object, &key, -1, &value))
        continue;
      DiscardReadValue(deserializer, value);
      if (!item)
        break;
      bidi.Fail();
    }
    return bidi.Succeeded();
  }

  bool DeserializeItem(IDeserializer* value_source, IDeserializer& key_source, int multi_index,
                       Object* object) const override {
    K key = FreshValue<K>();
    BidirectionalSerializer key_bidi(key_source);
    TransferValue<K>(key, key_bidi);
    if (!key_bidi.Succeeded())
      return false;
    if (value_source == nullptr)
      return this->WriteElement(object, &key, multi_index, nullptr);
    V value = FreshValue<V>();
    BidirectionalSerializer value_bidi(*value_source);
    TransferValue<V>(value, value_bidi);
    if (!value_bidi.Succeeded())
      return false;
    if (!AcceptsReadValue(object, key, value)) {
      DiscardReadValue(*value_source, value);
      return false;
    }
    return this->WriteElement(object, &key, multi_index, &value);
  }

  bool SerializeItem(ISerializer& value_sink, IDeserializer& key_source, int multi_index,
                     const Object* object) const override {
    K key = FreshValue<K>();
    BidirectionalSerializer key_bidi(key_source);
    TransferValue<K>(key, key_bidi);
    V value = FreshValue<V>();
    if (!key_bidi.Succeeded() || !ReadElement(object, key, multi_index, value))
      return false;
    BidirectionalSerializer value_bidi(value_sink);
    TransferValue<V>(value, value_bidi);
    return value_bidi.Succeeded();
  }

  // Writes one element: item, "key" attribute with the key, the value.
  static bool WriteItem(BidirectionalSerializer& bidi, const K& key, const V& value) {
    ISerializer& serializer = *bidi.Serializer();
    Command item(Command::EITEM);
    Command attribute(Command::EATTRIBUTE, "key");
    bidi.Check(IObjectMapProperty::BeginItem(serializer, item, attribute));
    serializer.Hint("map_key");
    K key_copy = key;
    TransferValue<K>(key_copy, bidi);
    bidi.Check(serializer.EndCommand(attribute));
    serializer.Hint("map_value");
    V value_copy = value;
    TransferValue<V>(value_copy, bidi);
    bidi.Check(serializer.EndCommand(item));
    return bidi.Succeeded();
  }

  // Reads one item into key and value; false at the end of the items or on a
  // malformed item (which also fails the serializer). transferred tells
  // whether both the key and the value were read.
  static bool ReadItem(BidirectionalSerializer& bidi, K& key, V& value, bool& transferred) {
    IDeserializer& deserializer = *bidi.Deserializer();
    Command item;
    Command attribute;
    bool no_item = false;
    if (!IObjectMapProperty::BeginItem(deserializer, item, attribute, no_item)) {
      if (!no_item)
        bidi.Fail();
      return false;
    }
    BidirectionalSerializer key_bidi(deserializer);
    deserializer.Hint("map_key");
    TransferValue<K>(key, key_bidi);
    key_bidi.Check(deserializer.EndCommand(attribute));
    BidirectionalSerializer value_bidi(deserializer);
    deserializer.Hint("map_value");
    TransferValue<V>(value, value_bidi);
    value_bidi.Check(deserializer.EndCommand(item));
    transferred = key_bidi.Succeeded() && value_bidi.Succeeded();
    if (!transferred)
      bidi.Fail();
    return true;
  }
};

} // namespace vix::reflect
