/*
 * Exposes the curve's vertices as a property and keeps the segment types, which are not
 * registered, in step with them.
 */
#include "vix/object/MultiCurve1D.h"

#include "vix/reflect/ObjectArrayProperty.h"

VIX_RTTI_IMPLEMENT(vix::MultiCurve1D, "MultiCurve1D");

namespace vix {

void MultiCurve1D::Describe() {
  using Vertices = vector<TVector2<float>>;
  GetClassStatic()->Description().AddProperty(
      "Verts", new reflect::DirectObjectVectorPropertyType<Vertices>(
                   static_cast<Vertices MultiCurve1D::*>(&MultiCurve1D::mVertices)));
}

bool MultiCurve1D::PostDeserialize(reflect::IDeserializer&) {
  int inumV = NumVertices();
  VIX_ASSERT(inumV>0);
  // Cleared so a repeated read does not append. Each neighbouring pair gets one segment: 4
  // vertices give 3.
  mSegmentTypes.clear();
  for (int i = 1; i < inumV; i++)
    mSegmentTypes.push_back(kLinearSegment);
  return true;
}

Object* MultiCurve1D::Clone() const {
  Object* copy = Object::Clone();
  // The property copy does not carry these.
  if (copy != nullptr)
    static_cast<MultiCurve1D*>(copy)->mSegmentTypes = mSegmentTypes;
  return copy;
}

} // namespace vix
