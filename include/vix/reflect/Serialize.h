// The one code path for writing and reading a value: Serialize<T>(in, out, bs)
// writes *in when the bidirectional serializer holds a writer and reads into
// *out when it holds a reader. A failed transfer clears the serializer's
// result and leaves *out unchanged.
#pragma once

#include "vix/reflect/BidirectionalSerializer.h"
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/ISerializer.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/string_tags.h"
#include "vix/rtti/RTTI.h"

#include <string>
#include <type_traits>

namespace vix {
class Object;
}
namespace vix::event {
class Event;
}
namespace vix::object {
class ObjectClass;
}
namespace vix::asset {
class AssetClass;
}
namespace vix::file {
class Path;
}

namespace vix::reflect {

template <typename T> void Serialize(const T* in, T* out, BidirectionalSerializer& bidi);

template <> void Serialize<bool>(const bool* in, bool* out, BidirectionalSerializer& bidi);
template <> void Serialize<char>(const char* in, char* out, BidirectionalSerializer& bidi);
template <> void Serialize<short>(const short* in, short* out, BidirectionalSerializer& bidi);
template <> void Serialize<int>(const int* in, int* out, BidirectionalSerializer& bidi);
template <> void Serialize<long>(const long* in, long* out, BidirectionalSerializer& bidi);
template <> void Serialize<float>(const float* in, float* out, BidirectionalSerializer& bidi);
template <> void Serialize<double>(const double* in, double* out, BidirectionalSerializer& bidi);

// Texts: a standard string is written up to its first NUL; a tag as its
// characters. A tag read from data that is longer than the tag fails the read.
template <> void Serialize<std::string>(const std::string* in, std::string* out,
                                        BidirectionalSerializer& bidi);
// A pooled string is read into at most 2048 characters and interned in the
// current context's pool; a ConstString is read as a pooled string and points
// at the pooled text.
template <> void Serialize<PoolString>(const PoolString* in, PoolString* out,
                                       BidirectionalSerializer& bidi);
template <> void Serialize<ConstString>(const ConstString* in, ConstString* out,
                                        BidirectionalSerializer& bidi);
// A path travels as its text; a text read from data that is longer than a
// path holds fails the read.
template <>
void Serialize<file::Path>(const file::Path* in, file::Path* out, BidirectionalSerializer& bidi);
template <> void Serialize<Char4>(const Char4* in, Char4* out, BidirectionalSerializer& bidi);
template <> void Serialize<Char8>(const Char8* in, Char8* out, BidirectionalSerializer& bidi);

// Writes or reads an object held by value; the const form only writes.
void SerializeObjectValue(BidirectionalSerializer& bidi, Object& object);
void SerializeObjectValue(BidirectionalSerializer& bidi, const Object& object);
template <> void Serialize<Object>(const Object* in, Object* out, BidirectionalSerializer& bidi);

// Reports a reference read from data whose object is not of the pointer's
// class, and gives the object back (IDeserializer::Discard): one the reader
// made for this reference is destroyed.
void RejectReference(IDeserializer& deserializer, rtti::ICastable* reference,
                     const rtti::Class* target);

// Gives back a value that was read but is not stored (IDeserializer::Discard):
// an object the reader made for it is destroyed; other values need nothing.
template <typename V> void DiscardReadValue(IDeserializer& deserializer, V& value) {
  using Pointee = std::remove_cv_t<std::remove_pointer_t<V>>;
  if constexpr (std::is_pointer_v<V> && std::is_base_of_v<rtti::ICastable, Pointee>) {
    auto* object = const_cast<Pointee*>(value);
    if (object != nullptr && deserializer.Discard(object)) {
      delete object;
      value = nullptr;
    }
  }
}

// An object reference, read back as a typed pointer. A reference to an object
// of another class is a data error: the read fails, the pointer is left as it
// was and an object made for the reference is destroyed.
template <typename T>
void SerializeObjectPointer(T* const* in, T** out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    bidi.Check(bidi.Serializer()->Serialize(static_cast<const rtti::ICastable*>(*in)));
    return;
  }
  rtti::ICastable* reference = nullptr;
  if (!bidi.Deserializer()->Deserialize(reference)) {
    // An object the reader made for a reference it could not finish (its
    // closing tag is missing) is given up like a rejected one.
    if (reference != nullptr && bidi.Deserializer()->Discard(reference))
      delete reference;
    bidi.Fail();
    return;
  }
  using Target = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<Target, rtti::ICastable>) {
    *out = reference;
  } else {
    if (reference != nullptr && Target::GetClassStatic()->Cast(reference) == nullptr) {
      RejectReference(*bidi.Deserializer(), reference, Target::GetClassStatic());
      bidi.Fail();
      return;
    }
    *out = static_cast<Target*>(reference);
  }
}

#define VIX_REFLECT_DECLARE_POINTER_SERIALIZE(Type)                                                \
  template <> void Serialize<Type*>(Type* const* in, Type** out, BidirectionalSerializer& bidi);   \
  template <>                                                                                      \
  void Serialize<const Type*>(const Type* const* in, const Type** out, BidirectionalSerializer& bidi)

#define VIX_REFLECT_DEFINE_POINTER_SERIALIZE(Type)                                                 \
  template <> void Serialize<Type*>(Type* const* in, Type** out, BidirectionalSerializer& bidi) {  \
    SerializeObjectPointer<Type>(in, out, bidi);                                                   \
  }                                                                                                \
  template <>                                                                                      \
  void Serialize<const Type*>(const Type* const* in, const Type** out,                             \
                              BidirectionalSerializer& bidi) {                                     \
    SerializeObjectPointer<const Type>(in, out, bidi);                                             \
  }

VIX_REFLECT_DECLARE_POINTER_SERIALIZE(rtti::ICastable);
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(Object);
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(event::Event);
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(rtti::Class);
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(object::ObjectClass);
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(asset::AssetClass);

} // namespace vix::reflect
