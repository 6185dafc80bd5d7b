// The reflected multi-segment curve: its vertices are the property "Verts";
// the segments are not saved and are rebuilt, all straight, when the curve is
// loaded.
#pragma once

#include "vix/math/curve.h"
#include "vix/object/Object.h"

namespace vix {

class MultiCurve1D : public rtti::RTTI<MultiCurve1D, Object>, public MultiCurve1DShape {
public:
  static void Describe();

  // No segments and no vertices.
  MultiCurve1D() = default;
  ~MultiCurve1D() override = default;

  // One straight segment between each pair of vertices just read; a curve
  // read without vertices stops the program.
  bool PostDeserialize(reflect::IDeserializer& deserializer) override;
  // A copy of the vertices and of the segments (cloning copies properties only).
  Object* Clone() const override;
};

} // namespace vix
