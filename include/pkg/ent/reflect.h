// Pointer bindings of the entity classes: an object reference written in
// full (or as a back reference) and read back with the checked downcast, so
// a reference to an object of another class stops the program
// ("MakePointer<TargetType>::Apply(result)").
#pragma once

#include "pkg/ent/archetype.h"
#include "pkg/ent/component.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/manipinterface.h"
#include "vix/reflect/Serialize.h"

namespace vix::reflect {

// Writes the object as a reference; reads a reference and downcasts it with
// the stopping check.
template <typename T>
void SerializeCheckedPointer(T* const* in, T** out, BidirectionalSerializer& bidi) {
  if (bidi.Serializing()) {
    bidi.Check(bidi.Serializer()->Serialize(static_cast<const rtti::ICastable*>(*in)));
    return;
  }
  rtti::ICastable* reference = nullptr;
  if (!bidi.Deserializer()->Deserialize(reference)) {
    bidi.Fail();
    return;
  }
  *out = rtti::downcast<T*>(reference);
}

#define VIX_ENT_DECLARE_POINTER_BINDING(Type) VIX_REFLECT_DECLARE_POINTER_SERIALIZE(Type)

VIX_ENT_DECLARE_POINTER_BINDING(ent::Entity);
VIX_ENT_DECLARE_POINTER_BINDING(ent::Archetype);
VIX_ENT_DECLARE_POINTER_BINDING(ent::ComponentInst);
VIX_ENT_DECLARE_POINTER_BINDING(ent::EntData);
VIX_ENT_DECLARE_POINTER_BINDING(ent::ComponentData);
VIX_ENT_DECLARE_POINTER_BINDING(ent::ComponentDataClass);
VIX_ENT_DECLARE_POINTER_BINDING(ent::EditorPropMapData);
VIX_ENT_DECLARE_POINTER_BINDING(ent::SceneDagObjectManipInterface);

} // namespace vix::reflect
