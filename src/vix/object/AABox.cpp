/*
 * Exposes the two corners of a box as properties and rebuilds the planes derived from them after a
 * read or a clone.
 */
#include "vix/object/AABox.h"

#include "vix/reflect/ObjectPropertyType.h"

VIX_RTTI_IMPLEMENT(vix::AABox, "AABox");

namespace vix {

void AABox::Describe() {
  using Corner = TVector3<float> AABox::*;
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Min", new reflect::DirectObjectPropertyType<TVector3<float>>(
                                     static_cast<Corner>(&AABox::mMin)));
  description.AddProperty("Max", new reflect::DirectObjectPropertyType<TVector3<float>>(
                                     static_cast<Corner>(&AABox::mMax)));
}

bool AABox::PostDeserialize(reflect::IDeserializer&) {
  ComputePlanes();
  return true;
}

Object* AABox::Clone() const {
  Object* copy = Object::Clone();
  // Object::Clone copies properties without calling PostDeserialize, so the planes have to be
  // computed here.
  if (copy != nullptr)
    static_cast<AABox*>(copy)->ComputePlanes();
  return copy;
}

} // namespace vix
