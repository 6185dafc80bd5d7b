/*
 * Defines how the reflection serializer handles pointers to this package's types, by sending each
 * one to SerializeCheckedPointer.
 */
#include "pkg/ent/reflect.h"

namespace vix::reflect {

// Each use defines two specialisations, since a pointer to const is a distinct type to the
// template: ent::Entity gives Serialize<ent::Entity*> and Serialize<const ent::Entity*>.
#define VIX_ENT_DEFINE_POINTER_BINDING(Type)                                                       \
  template <> void Serialize<Type*>(Type* const* in, Type** out, BidirectionalSerializer& bidi) {  \
    SerializeCheckedPointer<Type>(in, out, bidi);                                                  \
  }                                                                                                \
  template <>                                                                                      \
  void Serialize<const Type*>(const Type* const* in, const Type** out,                             \
                              BidirectionalSerializer& bidi) {                                     \
    SerializeCheckedPointer<const Type>(in, out, bidi);                                            \
  }

// The macro expands to complete function definitions, hence no semicolons. A further type needs
// its own line here, and listing a type twice would be a redefinition error.
VIX_ENT_DEFINE_POINTER_BINDING(ent::Entity)
VIX_ENT_DEFINE_POINTER_BINDING(ent::Archetype)
VIX_ENT_DEFINE_POINTER_BINDING(ent::ComponentInst)
VIX_ENT_DEFINE_POINTER_BINDING(ent::EntData)
VIX_ENT_DEFINE_POINTER_BINDING(ent::ComponentData)
VIX_ENT_DEFINE_POINTER_BINDING(ent::ComponentDataClass)
VIX_ENT_DEFINE_POINTER_BINDING(ent::EditorPropMapData)
VIX_ENT_DEFINE_POINTER_BINDING(ent::SceneDagObjectManipInterface)

} // namespace vix::reflect
