/*
 * Moves single values between objects and a serializer through one call that works in either
 * direction, chosen by asking the BidirectionalSerializer whether it is writing. Scalars share one
 * helper, Object values are transferred in place, and the pointer types get their specializations
 * from a macro. A failure in the scalar helper is recorded on the BidirectionalSerializer rather
 * than returned, so callers ask it for the outcome.
 */
#include "vix/reflect/Serialize.h"

#include "vix/asset/AssetClass.h"
#include "vix/object/Event.h"
#include "vix/object/Object.h"
#include "vix/object/ObjectClass.h"

namespace vix::reflect {
namespace {

// Writing uses only in and reading only out, so a caller may pass one address for both. The read
// goes to a local first: when it fails, *out keeps the value it had.
template <typename T> void SerializeScalar(const T* in, T* out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    bidi.Check(bidi.Serializer()->Serialize(*in));
    return;
  }
  T value{};
  if (bidi.Deserializer()->Deserialize(value))
    *out = value;
  else
    bidi.Fail();
}

} // namespace

// Reports a reference of the wrong class and disposes of it. The object is deleted only when
// Discard returns true; IDeserializer's default returns false, which leaves it alive.
void RejectReference(IDeserializer& deserializer, rtti::ICastable* reference,
                     const rtti::Class* target) {
  const char* target_name = target->Name().IsSet() ? target->Name().c_str() : "?";
  const char* read_name = reference->GetClass() && reference->GetClass()->Name().IsSet()
                              ? reference->GetClass()->Name().c_str()
                              : "?";
  deserializer.Error("a reference to a %s can't be read into a %s pointer", read_name, target_name);
  if (deserializer.Discard(reference))
    delete reference;
}

BidirectionalSerializer& BidirectionalSerializer::operator|(int& value) {
  Serialize<int>(&value, &value, *this);
  return *this;
}

template <> void Serialize<bool>(const bool* in, bool* out, BidirectionalSerializer& bidi) {
  SerializeScalar(in, out, bidi);
}
template <> void Serialize<char>(const char* in, char* out, BidirectionalSerializer& bidi) {
  SerializeScalar(in, out, bidi);
}
template <> void Serialize<short>(const short* in, short* out, BidirectionalSerializer& bidi) {
  SerializeScalar(in, out, bidi);
}
template <> void Serialize<int>(const int* in, int* out, BidirectionalSerializer& bidi) {
  SerializeScalar(in, out, bidi);
}
template <> void Serialize<long>(const long* in, long* out, BidirectionalSerializer& bidi) {
  SerializeScalar(in, out, bidi);
}
template <> void Serialize<float>(const float* in, float* out, BidirectionalSerializer& bidi) {
  SerializeScalar(in, out, bidi);
}
template <> void Serialize<double>(const double* in, double* out, BidirectionalSerializer& bidi) {
  SerializeScalar(in, out, bidi);
}

template <> void Serialize<Object>(const Object* in, Object* out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing())
    SerializeObjectValue(bidi, *in);
  else
    SerializeObjectValue(bidi, *out);
}

VIX_REFLECT_DEFINE_POINTER_SERIALIZE(rtti::ICastable)
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(Object)
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(event::Event)
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(rtti::Class)
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(object::ObjectClass)
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(asset::AssetClass)

} // namespace vix::reflect
