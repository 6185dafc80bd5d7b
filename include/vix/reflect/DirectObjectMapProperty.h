// The map property kinds: a container member (std::map, std::multimap or
// vix::vixlut), a collection exposed through member functions, and a map of
// objects exposed through member functions.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/kernel/vixlut.h"
#include "vix/reflect/ObjectMapProperty.h"

#include <iterator>
#include <map>

namespace vix::reflect {

namespace detail {

template <typename M> struct MapTraits;

template <typename K, typename V, typename C, typename A> struct MapTraits<std::map<K, V, C, A>> {
  static bool IsMulti(const std::map<K, V, C, A>&) { return false; }
  // A key already present is refused: the existing element stays, and the
  // reader gives up the value it read for the refused one.
  static bool Insert(std::map<K, V, C, A>& map, const K& key, const V& value) {
    return map.insert(std::make_pair(key, value)).second;
  }
  static void Erase(std::map<K, V, C, A>& map, typename std::map<K, V, C, A>::iterator it) {
    map.erase(it);
  }
};

template <typename K, typename V, typename C, typename A>
struct MapTraits<std::multimap<K, V, C, A>> {
  static bool IsMulti(const std::multimap<K, V, C, A>&) { return true; }
  // Goes after the elements with an equal key.
  static bool Insert(std::multimap<K, V, C, A>& map, const K& key, const V& value) {
    map.insert(std::make_pair(key, value));
    return true;
  }
  static void Erase(std::multimap<K, V, C, A>& map,
                    typename std::multimap<K, V, C, A>::iterator it) {
    map.erase(it);
  }
};

template <typename K, typename V> struct MapTraits<vixlut<K, V>> {
  static bool IsMulti(const vixlut<K, V>& map) {
    return map.GetKeyPolicy() == EKEYPOLICY_MULTILUT;
  }
  // A single-key table refuses a key it holds: the existing entry stays.
  static bool Insert(vixlut<K, V>& map, const K& key, const V& value) {
    if (map.GetKeyPolicy() != EKEYPOLICY_MULTILUT && map.find(key) != map.end())
      return false;
    map.insert(key, value);
    return true;
  }
  static void Erase(vixlut<K, V>& map, typename vixlut<K, V>::iterator it) { map.erase(it); }
};

} // namespace detail

template <typename M>
class DirectObjectMapPropertyType
    : public IObjectMapPropertyType<typename M::key_type, typename M::mapped_type> {
public:
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  using Base = IObjectMapPropertyType<K, V>;
  using Traits = detail::MapTraits<M>;

  explicit DirectObjectMapPropertyType(int position) : mMember(position) {}
  template <typename ClassType>
  explicit DirectObjectMapPropertyType(M ClassType::*member) : mMember(member) {}

  int ItemCount(const Object* object) const override { return int(Map(object).size()); }
  bool IsMultiMap(const Object* object) const override { return Traits::IsMulti(Map(object)); }

  bool GetKey(const Object* object, int idx, K& out) const override {
    const M& map = Map(object);
    VIX_ASSERT(idx < int(map.size()));
    auto it = map.begin();
    std::advance(it, idx);
    out = (*it).first;
    return true;
  }

  bool ReadElement(const Object* object, const K& key, V& out) const override {
    return ReadElement(object, key, 0, out);
  }

  bool ReadElement(const Object* object, const K& key, int multi_index, V& out) const override {
    const M& map = Map(object);
    auto it = FindNth(map, key, multi_index);
    if (it == map.end())
      return false;
    out = (*it).second;
    return true;
  }

  bool WriteElement(Object* object, const K* key, int multi_index, const V* value) const override {
    M& map = Map(object);
    if (multi_index == -1) {
      VIX_ASSERT(value);
      return Traits::Insert(map, *key, *value);
    }
    auto it = FindNth(map, *key, multi_index);
    if (it == map.end())
      return true;
    if (value != nullptr)
      (*it).second = *value;
    else
      Traits::Erase(map, it);
    return true;
  }

  // Removes the element with the key at the multi index, which must exist.
  void RemoveElement(Object* object, const K& key, int multi_index) const {
    M& map = Map(object);
    auto it = map.lower_bound(key);
    for (int i = 0; i < multi_index && it != map.end(); ++i)
      ++it;
    VIX_ASSERT(it != map.end());
    VIX_ASSERT((*it).first == key);
    Traits::Erase(map, it);
  }

  bool MapSerialization(typename Base::ItemFunction function, BidirectionalSerializer& bidi,
                        const Object* object) const override {
    if (!bidi.Serializing())
      return true;
    const M& map = Map(object);
    int multi_index = 0;
    bool first = true;
    const K* previous = nullptr;
    for (auto it = map.begin(); it != map.end(); ++it) {
      if (!first)
        multi_index = ((*it).first == *previous) ? multi_index + 1 : 0;
      first = false;
      previous = &(*it).first;
      bidi.Serializer()->Hint("MultiIndex", multi_index);
      function(bidi, (*it).first, (*it).second);
    }
    return true;
  }

private:
  template <typename Container>
  static auto FindNth(Container& map, const K& key, int multi_index) -> decltype(map.begin()) {
    if (multi_index < 0)
      return map.end();
    auto it = map.lower_bound(key);
    for (int i = 0; it != map.end(); ++i, ++it) {
      if (!((*it).first == key))
        return map.end();
      if (i == multi_index)
        return it;
    }
    return map.end();
  }

  M& Map(Object* object) const { return *static_cast<M*>(mMember.Locate(object)); }
  const M& Map(const Object* object) const { return *static_cast<const M*>(mMember.Locate(object)); }

  MemberLocator mMember;
};

// A collection exposed through member functions of the reflected class.
// ItemCount, IsMultiMap, GetKey and the first ReadElement are supplied by a
// class deriving from it.
template <typename K, typename V>
class AccessorObjectMapPropertyType : public IObjectMapPropertyType<K, V> {
public:
  using Base = IObjectMapPropertyType<K, V>;

  // reader (const K&, int multi index, V& out) returning bool; writer (const
  // K&, int multi index, const V&); eraser (const K&, int multi index);
  // serializer (item function, BidirectionalSerializer&).
  template <typename Reader, typename Writer, typename Eraser, typename Serializer>
  AccessorObjectMapPropertyType(Reader reader, Writer writer, Eraser eraser, Serializer serializer)
      : mReader(reader), mWriter(writer), mEraser(eraser), mSerializer(serializer) {}

  using Base::ReadElement;
  bool ReadElement(const Object* object, const K& key, int multi_index, V& out) const override {
    return mReader(object, key, multi_index, out);
  }
  bool WriteElement(Object* object, const K* key, int multi_index, const V* value) const override {
    if (value != nullptr)
      mWriter(object, *key, multi_index, *value);
    else
      mEraser(object, *key, multi_index);
    return true;
  }
  bool MapSerialization(typename Base::ItemFunction function, BidirectionalSerializer& bidi,
                        const Object* object) const override {
    mSerializer(object, function, bidi);
    return bidi.Succeeded();
  }

private:
  BoundMember<bool(const K&, int, V&)> mReader;
  BoundMember<void(const K&, int, const V&)> mWriter;
  BoundMember<void(const K&, int)> mEraser;
  BoundMember<void(typename Base::ItemFunction, BidirectionalSerializer&)> mSerializer;
};

// A map of whole objects exposed through member functions: each element is
// written as its key and the object command of Object::Write, and read back
// into the object that access gives (a new element for multi index -1).
// ItemCount and IsMultiMap are supplied by a class deriving from it.
template <typename K> class AccessorObjectMapPropertyObject : public IObjectMapPropertyObject {
public:
  using ObjectItemFunction = bool (*)(BidirectionalSerializer& bidi, const K& key,
                                      const Object* value);

  // get (const K&, int) returning const Object*; access (const K&, int)
  // returning Object* (multi index -1: a new element's object); erase (const
  // K&, int); serializer (object item function, BidirectionalSerializer&).
  template <typename Getter, typename Accessor, typename Eraser, typename Serializer>
  AccessorObjectMapPropertyObject(Getter get, Accessor access, Eraser erase, Serializer serializer)
      : mGet(get), mAccess(access), mErase(erase), mSerializer(serializer) {}

  bool Serialize(ISerializer& serializer, const Object* object) const override {
    BidirectionalSerializer bidi(serializer);
    mSerializer(object, &WriteObjectItem, bidi);
    return bidi.Succeeded();
  }

  bool Deserialize(IDeserializer& deserializer, Object* object) const override {
    for (;;) {
      Command item;
      Command attribute;
      bool no_item = false;
      if (!BeginItem(deserializer, item, attribute, no_item))
        return no_item;
      K key = FreshValue<K>();
      BidirectionalSerializer bidi(deserializer);
      TransferValue<K>(key, bidi);
      if (!bidi.Succeeded() || !deserializer.EndCommand(attribute))
        return false;
      Object* element = mAccess(object, key, -1);
      if (element == nullptr || !ReadObject(deserializer, *element))
        return false;
      if (!deserializer.EndCommand(item))
        return false;
    }
  }

  bool DeserializeItem(IDeserializer* value_source, IDeserializer& key_source, int multi_index,
                       Object* object) const override {
    K key = FreshValue<K>();
    if (!ReadKey(key_source, key))
      return false;
    if (value_source == nullptr) {
      mErase(object, key, multi_index);
      return true;
    }
    Object* element = mAccess(object, key, multi_index);
    return element != nullptr && ReadObject(*value_source, *element);
  }

  bool SerializeItem(ISerializer& value_sink, IDeserializer& key_source, int multi_index,
                     const Object* object) const override {
    K key = FreshValue<K>();
    if (!ReadKey(key_source, key))
      return false;
    const Object* element = mGet(object, key, multi_index);
    return element != nullptr && element->Write(value_sink);
  }

  const Object* GetItemObject(IDeserializer& key_source, int multi_index,
                              const Object* object) const override {
    K key = FreshValue<K>();
    return ReadKey(key_source, key) ? mGet(object, key, multi_index) : nullptr;
  }

  Object* AccessItemObject(IDeserializer& key_source, int multi_index,
                           Object* object) const override {
    K key = FreshValue<K>();
    if (!ReadKey(key_source, key) || mGet(object, key, multi_index) == nullptr)
      return nullptr;
    return mAccess(object, key, multi_index);
  }

  static bool WriteObjectItem(BidirectionalSerializer& bidi, const K& key, const Object* value) {
    ISerializer& serializer = *bidi.Serializer();
    Command item(Command::EITEM);
    Command attribute(Command::EATTRIBUTE, "key");
    bidi.Check(BeginItem(serializer, item, attribute));
    K key_copy = key;
    TransferValue<K>(key_copy, bidi);
    bidi.Check(serializer.EndCommand(attribute));
    bidi.Check(value != nullptr && value->Write(serializer));
    bidi.Check(serializer.EndCommand(item));
    return bidi.Succeeded();
  }

private:
  // Reads the object command that Object::Write made into the element (its
  // class or a parent class of it).
  static bool ReadObject(IDeserializer& source, Object& element) {
    BidirectionalSerializer bidi(source);
    SerializeObjectValue(bidi, element);
    return bidi.Succeeded();
  }

  static bool ReadKey(IDeserializer& source, K& key) {
    BidirectionalSerializer bidi(source);
    TransferValue<K>(key, bidi);
    return bidi.Succeeded();
  }

  BoundMember<const Object*(const K&, int)> mGet;
  BoundMember<Object*(const K&, int)> mAccess;
  BoundMember<void(const K&, int)> mErase;
  BoundMember<void(ObjectItemFunction, BidirectionalSerializer&)> mSerializer;
};

} // namespace vix::reflect
