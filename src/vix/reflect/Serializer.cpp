#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/IProperty.h"
#include "vix/reflect/ISerializer.h"

#include "vix/kernel/debug.h"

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

bool IDeserializer::ReleaseObject(rtti::ICastable*) { return false; }
bool IDeserializer::HandedOut(const rtti::ICastable*) const { return false; }
bool IDeserializer::GiveBack(const rtti::ICastable*) { return false; }

void IDeserializer::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ErrorV(format, args);
  va_end(args);
}

void IDeserializer::ErrorV(const char* format, va_list args) {
  char message[512];
  std::vsnprintf(message, sizeof(message), format, args);
  ReportError(message);
}

void IDeserializer::ReportError(const char* message) { vixprintf("ERROR: %s\n", message); }

} // namespace vix::reflect
