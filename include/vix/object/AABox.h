// The reflected axis-aligned box: its two corners are the properties "Min" and
// "Max"; the bounding planes are rebuilt from them whenever the box is loaded
// or cloned.
#pragma once

#include "vix/math/box.h"
#include "vix/object/Object.h"

namespace vix {

class AABox : public rtti::RTTI<AABox, Object>, public AABoxShape {
public:
  static void Describe();

  // Corners at the origin and every plane zero.
  AABox() = default;

  // Recomputes the planes from the corners just read.
  bool PostDeserialize(reflect::IDeserializer& deserializer) override;
  // A copy of the corners, with the planes computed from them (cloning
  // copies properties only).
  Object* Clone() const override;
};

} // namespace vix
