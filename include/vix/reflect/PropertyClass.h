// Class objects of the property templates and the value helpers shared by
// every property kind: the fresh value of a type, the transfer of one value
// and the place of a data member inside a reflected object.
#pragma once

#include "vix/object/Object.h"
#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/Serialize.h"
#include "vix/reflect/SerializeMath.h"
#include "vix/rtti/Class.h"

#include <cstring>
#include <type_traits>

namespace vix::reflect {

// Gives a property template its own class object, without name or factory,
// whose parent is the class object of Base. One class object exists per
// instantiation in the whole program.
template <typename ClassType, typename Base> class PropertyClassRTTI : public Base {
public:
  using RTTIClassObjectType = rtti::Class;
  static rtti::Class* GetClassStatic() { return &sClassObject; }
  rtti::Class* GetClass() const override { return &sClassObject; }

protected:
  using Base::Base;

private:
  static inline rtti::Class sClassObject{Base::GetClassStatic(), nullptr};
};

// A value of T as properties make it before reading or writing: zero for the
// numbers and enumerations, null for pointers and pooled strings, zero
// vectors, identity matrices and fresh transform nodes.
template <typename T> T FreshValue() { return T{}; }

template <typename T> struct EnumTraits; // specialised by VIX_REFLECT_ENUM_TABLE
template <typename T> void SerializeEnumValue(T& value, BidirectionalSerializer& bidi);

// Passes one value through the bidirectional serializer with the transfer
// routine of its type: object pointers as object references (checked against
// the pointer's class when read), enumerations as their names, everything else
// through Serialize<T>.
template <typename T> void TransferValue(T& value, BidirectionalSerializer& bidi) {
  if constexpr (std::is_pointer_v<T> &&
                std::is_base_of_v<rtti::ICastable, std::remove_cv_t<std::remove_pointer_t<T>>>) {
    SerializeObjectPointer<std::remove_pointer_t<T>>(&value, &value, bidi);
  } else if constexpr (std::is_enum_v<T>) {
    SerializeEnumValue<T>(value, bidi);
  } else {
    Serialize<T>(&value, &value, bidi);
  }
}

// Where a data member lives inside a reflected object: either a byte position
// counted from the object's Serializable part, or a pointer to member of a
// class derived from Object.
class MemberLocator {
public:
  explicit MemberLocator(int position) : miPosition(position) {}

  template <typename ClassType, typename MemberType>
  explicit MemberLocator(MemberType ClassType::*member) : miPosition(0) {
    static_assert(std::is_base_of_v<Object, ClassType>, "members of reflected objects only");
    static_assert(sizeof(member) <= sizeof(mMember), "pointer to member too large");
    std::memcpy(mMember, &member, sizeof(member));
    mResolve = &Resolve<ClassType, MemberType>;
  }

  int Position() const { return miPosition; }

  void* Locate(Object* object) const {
    if (mResolve != nullptr)
      return mResolve(mMember, object);
    return reinterpret_cast<char*>(static_cast<Serializable*>(object)) + miPosition;
  }
  const void* Locate(const Object* object) const { return Locate(const_cast<Object*>(object)); }

private:
  template <typename ClassType, typename MemberType>
  static void* Resolve(const unsigned char* bytes, Object* object) {
    MemberType ClassType::*member;
    std::memcpy(&member, bytes, sizeof(member));
    return &(static_cast<ClassType*>(object)->*member);
  }

  int miPosition;
  unsigned char mMember[16] = {};
  void* (*mResolve)(const unsigned char*, Object*) = nullptr;
};

template <typename F> struct MemberFunctionClass;
template <typename R, typename C, typename... A> struct MemberFunctionClass<R (C::*)(A...)> {
  using type = C;
};
template <typename R, typename C, typename... A> struct MemberFunctionClass<R (C::*)(A...) const> {
  using type = C;
};

// A member function of a reflected class, called on an Object with the
// arguments of Signature. Its own result is converted to the signature's, or
// dropped when the signature returns nothing. May be empty (built from null).
template <typename Signature> class BoundMember;

template <typename R, typename... Args> class BoundMember<R(Args...)> {
public:
  BoundMember() = default;
  template <typename F> BoundMember(F function) {
    if constexpr (!std::is_null_pointer_v<F>) {
      static_assert(sizeof(function) <= sizeof(mBytes), "pointer to member function too large");
      if (function == nullptr)
        return;
      std::memcpy(mBytes, &function, sizeof(function));
      mThunk = &Call<F>;
    }
  }

  explicit operator bool() const { return mThunk != nullptr; }

  R operator()(const Object* object, Args... args) const {
    return mThunk(mBytes, const_cast<Object*>(object), static_cast<Args>(args)...);
  }

private:
  template <typename F> static R Call(const unsigned char* bytes, Object* object, Args... args) {
    F function;
    std::memcpy(&function, bytes, sizeof(function));
    using ClassType = typename MemberFunctionClass<F>::type;
    ClassType* self = static_cast<ClassType*>(object);
    if constexpr (std::is_void_v<R>)
      (self->*function)(static_cast<Args>(args)...);
    else
      return static_cast<R>((self->*function)(static_cast<Args>(args)...));
  }

  unsigned char mBytes[16] = {};
  R (*mThunk)(const unsigned char*, Object*, Args...) = nullptr;
};

} // namespace vix::reflect
