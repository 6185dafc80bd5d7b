#include "vix/reflect/IDeserializer.h"
#include "vix/reflect/IObjectProperty.h"
#include "vix/reflect/IProperty.h"
#include "vix/reflect/ISerializer.h"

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

bool IDeserializer::ReleaseObject(rtti::ICastable*) { return false; }

} // namespace vix::reflect
