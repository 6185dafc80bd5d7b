/*
 * Supplies the shared base behaviour of the serializer interfaces. Properties are transferred by
 * handing the serializer back to the property, while the optional reader hooks get neutral
 * defaults. A reader also keeps a chain of frames for the properties being read, linked through
 * the frames that PropertyScope holds, and RefuseBackReference uses the innermost one to name the
 * holder. Error text is formatted here and ends in ReportError, which a reader can override.
 */
#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/IProperty.h"
#include "vix/reflect/ISerializer.h"

#include "vix/kernel/debug.h"
#include "vix/object/Object.h"
#include "vix/rtti/Class.h"

#include <cstdarg>
#include <cstdio>

namespace vix::reflect {

bool ISerializer::Serialize(const IObjectProperty* property, const Object* object) {
  return property->Serialize(*this, object);
}

bool ISerializer::Serialize(const IProperty* property) { return property->Serialize(*this); }

bool IDeserializer::Deserialize(const IObjectProperty* property, Object* object) {
  return property->Deserialize(*this, object);
}

bool IDeserializer::Deserialize(IProperty* property) { return property->Deserialize(*this); }

void IDeserializer::Hint(const PieceString&) {}

bool IDeserializer::ValueEnds() { return true; }

bool IDeserializer::ResumesAfter(const Command&) { return false; }

// Returning false means that the caller does not get to delete the object; RejectReference deletes
// only on true.
bool IDeserializer::Discard(rtti::ICastable*) { return false; }
void IDeserializer::GiveUp(rtti::ICastable*) {}
bool IDeserializer::Forget(rtti::ICastable*) { return true; }
void IDeserializer::LetGo(const rtti::ICastable*) {}
void IDeserializer::Adopt(rtti::ICastable*) {}

// The frame lives in its PropertyScope and is linked, not copied, so it must be left before it is
// destroyed; nested scopes unwind in reverse order.
void IDeserializer::EnterProperty(PropertyFrame& frame) {
  frame.previous = mpProperty;
  mpProperty = &frame;
}

// Leaving a frame that is not the innermost changes nothing.
void IDeserializer::LeaveProperty(PropertyFrame& frame) {
  if (mpProperty == &frame)
    mpProperty = frame.previous;
}

IDeserializer::PropertyScope::PropertyScope(IDeserializer& deserializer, Object* holder,
                                            const IObjectProperty* property, const char* name)
    : mDeserializer(deserializer) {
  mFrame.holder = static_cast<const rtti::ICastable*>(holder);
  mFrame.property = property;
  mFrame.name = name != nullptr ? name : "";
  mFrame.ownership = property != nullptr ? property->GetOwnership() : Ownership::kNone;
  mDeserializer.EnterProperty(mFrame);
}

IDeserializer::PropertyScope::~PropertyScope() { mDeserializer.LeaveProperty(mFrame); }

void IDeserializer::RefuseBackReference(bool already) {
  PropertyFrame& frame = CurrentProperty();
  frame.refused = true;
  const rtti::Class* clazz = frame.holder != nullptr ? frame.holder->GetClass() : nullptr;
  const char* holder = clazz != nullptr && clazz->Name().IsSet() ? clazz->Name().c_str() : "?";
  Error("%s: the \"%s\" of a %s owns what it holds: a back reference to %s is refused, and it "
        "keeps what it had",
        *mSourceName != 0 ? mSourceName : "<no file>", frame.name, holder,
        already ? "an object it holds already" : "an object held elsewhere");
}

void IDeserializer::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ErrorV(format, args);
  va_end(args);
}

void IDeserializer::ErrorV(const char* format, va_list args) {
  // A longer message is cut to 511 characters and its terminating zero.
  char message[512];
  std::vsnprintf(message, sizeof(message), format, args);
  ReportError(message);
}

void IDeserializer::ReportError(const char* message) { vixprintf("ERROR: %s\n", message); }

} // namespace vix::reflect
