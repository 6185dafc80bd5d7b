// Single-value properties: the typed interface and its two kinds, a data
// member reached by its place in the object and a getter/setter pair.
#pragma once

#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/PropertyClass.h"

#include <type_traits>

namespace vix::reflect {

template <typename T>
class IObjectPropertyType : public PropertyClassRTTI<IObjectPropertyType<T>, IObjectProperty> {
public:
  // Copies the object's current value into out.
  virtual void Get(T& out, const Object* object) const = 0;
  // Stores the value into the object.
  virtual void Set(const T& value, Object* object) const = 0;

  // Reads a fresh value and stores it only when the read succeeded and
  // nothing of the property's content is left behind it (a value cut short
  // keeps the one the object had).
  bool Deserialize(IDeserializer& deserializer, Object* object) const override {
    T value = FreshValue<T>();
    BidirectionalSerializer bidi(deserializer);
    TransferValue<T>(value, bidi);
    // A reference that was read stays stored: the object made for it is
    // owned through it.
    if constexpr (!std::is_pointer_v<T>) {
      if (bidi.Succeeded() && !deserializer.ValueEnds())
        bidi.Fail();
    }
    if (!bidi.Succeeded())
      return false;
    if constexpr (std::is_pointer_v<T> &&
                  std::is_base_of_v<rtti::ICastable, std::remove_cv_t<std::remove_pointer_t<T>>>) {
      // A property that names what it holds lets go of the object it held
      // when it holds another now: the reader frees it if it was its own.
      if (this->GetOwnership() == Ownership::kNames) {
        T previous = FreshValue<T>();
        Get(previous, object);
        Set(value, object);
        T now = FreshValue<T>();
        Get(now, object);
        if (previous != nullptr && previous != now)
          deserializer.LetGo(previous);
        return true;
      }
    }
    Set(value, object);
    return true;
  }

  bool Serialize(ISerializer& serializer, const Object* object) const override {
    T value = FreshValue<T>();
    Get(value, object);
    BidirectionalSerializer bidi(serializer);
    TransferValue<T>(value, bidi);
    return bidi.Succeeded();
  }
};

template <typename T>
class DirectObjectPropertyType
    : public PropertyClassRTTI<DirectObjectPropertyType<T>, IObjectPropertyType<T>> {
public:
  // The byte position of the T member, counted from the object's Serializable part.
  explicit DirectObjectPropertyType(int position) : mMember(position) {}
  template <typename ClassType>
  explicit DirectObjectPropertyType(T ClassType::*member) : mMember(member) {}

  void Get(T& out, const Object* object) const override {
    out = *static_cast<const T*>(mMember.Locate(object));
  }
  void Set(const T& value, Object* object) const override {
    *static_cast<T*>(mMember.Locate(object)) = value;
  }

private:
  MemberLocator mMember;
};

// Has no class object of its own: GetClass answers that of IObjectPropertyType<T>.
template <typename T> class AccessorObjectPropertyType : public IObjectPropertyType<T> {
public:
  // getter: a member function of the reflected class taking (T& out);
  // setter: one taking (const T& value). Their results are ignored.
  template <typename Getter, typename Setter>
  AccessorObjectPropertyType(Getter getter, Setter setter) : mGetter(getter), mSetter(setter) {}

  void Get(T& out, const Object* object) const override { mGetter(object, out); }
  // Without a setter the property is read-only: a value read for it is dropped.
  void Set(const T& value, Object* object) const override {
    if (mSetter)
      mSetter(object, value);
  }

private:
  BoundMember<void(T&)> mGetter;
  BoundMember<void(const T&)> mSetter;
};

} // namespace vix::reflect
