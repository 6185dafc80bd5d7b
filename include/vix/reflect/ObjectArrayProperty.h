// Array properties: a numbered sequence of values written as a "size"
// attribute followed by one item per element, and read back by resizing the
// sequence first and then reading the items in order.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/PropertyClass.h"

#include <cstddef>

namespace vix::reflect {

class IObjectArrayProperty
    : public rtti::RTTI<IObjectArrayProperty, IObjectProperty, rtti::AbstractPolicy> {
public:
  // Reading never makes a sequence larger than this before its items have
  // come: a larger stored size is reached step by step (doubling) as the items
  // arrive, and when they stop first the sequence keeps the size it reached.
  static constexpr size_t kFirstResizeStep = 1024;

  // Reads the "size" attribute, resizes and reads the items (as many as the
  // sequence then holds). Items beyond the stored size are read too where
  // the sequence can grow (it is trimmed to the items that came); a kind that
  // cannot grow keeps what it holds and drops the rest with an error saying
  // how many, so no item is ever dropped without a word. Fewer items than
  // the stored size: the sequence holds those present (a fixed one keeps
  // fresh values after them), with an error.
  bool Deserialize(IDeserializer& deserializer, Object* object) const override;
  bool Serialize(ISerializer& serializer, const Object* object) const override;

  virtual bool DeserializeItem(IDeserializer& deserializer, Object* object, size_t index) const = 0;
  virtual bool SerializeItem(ISerializer& serializer, const Object* object, size_t index) const = 0;
  virtual size_t Count(const Object* object) const = 0;
  // Makes the sequence hold size elements if the kind can; true when it does.
  virtual bool Resize(Object* object, size_t size) const = 0;
};

// Arrays whose elements are objects reached through their owner.
class IObjectArrayPropertyObject
    : public rtti::RTTI<IObjectArrayPropertyObject, IObjectArrayProperty, rtti::AbstractPolicy> {
public:
  virtual Object* GetObject(Object* object, size_t index) const = 0;
  virtual const Object* GetObject(const Object* object, size_t index) const = 0;
};

// Elements of type T. Has no class object of its own: every array kind
// answers that of IObjectArrayProperty.
template <typename T> class IObjectArrayPropertyType : public IObjectArrayProperty {
public:
  virtual void Get(T& out, const Object* object, size_t index) const = 0;
  virtual void Set(const T& value, Object* object, size_t index) const = 0;

  bool DeserializeItem(IDeserializer& deserializer, Object* object, size_t index) const override {
    T value = FreshValue<T>();
    BidirectionalSerializer bidi(deserializer);
    TransferValue<T>(value, bidi);
    if (bidi.Succeeded())
      Set(value, object, index);
    return bidi.Succeeded();
  }

  bool SerializeItem(ISerializer& serializer, const Object* object, size_t index) const override {
    T value = FreshValue<T>();
    Get(value, object, index);
    BidirectionalSerializer bidi(serializer);
    TransferValue<T>(value, bidi);
    return bidi.Succeeded();
  }
};

// A fixed-size array member T[count].
template <typename T> class DirectObjectArrayPropertyType : public IObjectArrayPropertyType<T> {
public:
  // The position of the first element, counted from the object's Serializable part.
  DirectObjectArrayPropertyType(int position, size_t count) : mMember(position), mCount(count) {}
  template <typename ClassType, size_t kCount>
  explicit DirectObjectArrayPropertyType(T (ClassType::*member)[kCount])
      : mMember(member), mCount(kCount) {}

  size_t Count(const Object*) const override { return mCount; }
  bool Resize(Object*, size_t size) const override { return size == mCount; }
  void Get(T& out, const Object* object, size_t index) const override {
    out = static_cast<const T*>(mMember.Locate(object))[index];
  }
  void Set(const T& value, Object* object, size_t index) const override {
    static_cast<T*>(mMember.Locate(object))[index] = value;
  }

private:
  MemberLocator mMember;
  size_t mCount;
};

// A sequence exposed through member functions of the reflected class.
template <typename T> class AccessorObjectArrayPropertyType : public IObjectArrayPropertyType<T> {
public:
  // getter (T& out, size_t index), setter (const T& value, size_t index),
  // counter () returning size_t, resizer (size_t size) or null.
  template <typename Getter, typename Setter, typename Counter, typename Resizer>
  AccessorObjectArrayPropertyType(Getter getter, Setter setter, Counter counter, Resizer resizer)
      : mGetter(getter), mSetter(setter), mCounter(counter), mResizer(resizer) {}

  size_t Count(const Object* object) const override { return mCounter(object); }
  bool Resize(Object* object, size_t size) const override {
    if (!mResizer)
      return size == Count(object);
    mResizer(object, size);
    return true;
  }
  void Get(T& out, const Object* object, size_t index) const override {
    mGetter(object, out, index);
  }
  void Set(const T& value, Object* object, size_t index) const override {
    mSetter(object, value, index);
  }

private:
  BoundMember<void(T&, size_t)> mGetter;
  BoundMember<void(const T&, size_t)> mSetter;
  BoundMember<size_t()> mCounter;
  BoundMember<void(size_t)> mResizer;
};

// A vix::vector<T> member.
template <typename V>
class DirectObjectVectorPropertyType : public IObjectArrayPropertyType<typename V::value_type> {
public:
  using T = typename V::value_type;

  explicit DirectObjectVectorPropertyType(int position) : mMember(position) {}
  template <typename ClassType>
  explicit DirectObjectVectorPropertyType(V ClassType::*member) : mMember(member) {}

  size_t Count(const Object* object) const override { return Vector(object).size(); }
  // New elements are fresh values; a smaller size drops the elements past it.
  bool Resize(Object* object, size_t size) const override {
    Vector(object).resize(size, FreshValue<T>());
    return Count(object) == size;
  }
  void Get(T& out, const Object* object, size_t index) const override {
    out = Vector(object)[index];
  }
  void Set(const T& value, Object* object, size_t index) const override {
    Vector(object)[index] = value;
  }

private:
  V& Vector(Object* object) const { return *static_cast<V*>(mMember.Locate(object)); }
  const V& Vector(const Object* object) const {
    return *static_cast<const V*>(mMember.Locate(object));
  }

  MemberLocator mMember;
};

} // namespace vix::reflect
