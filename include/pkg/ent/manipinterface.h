// Editor manipulation interfaces: how an editor reads and writes the
// transform of the object it moves. The class annotation
// "editor.3dxfinterface" of a placeable class names the interface class.
#pragma once

#include "vix/math/transform.h"
#include "vix/object/Object.h"

namespace vix::lev2 {

class IManipInterface : public rtti::RTTI<IManipInterface, Object, rtti::AbstractPolicy> {
public:
  virtual const TransformNode& GetTransform(Object* object) = 0;
  virtual void SetTransform(Object* object, const TransformNode& node) = 0;
  virtual void Attach(Object* object);
  virtual void Detach(Object* object);
};

} // namespace vix::lev2

namespace vix::ent {

// Reads and writes the transform of a scene DAG object's node; any other
// object stops the program.
class SceneDagObjectManipInterface
    : public rtti::RTTI<SceneDagObjectManipInterface, lev2::IManipInterface> {
public:
  const TransformNode& GetTransform(Object* object) override;
  void SetTransform(Object* object, const TransformNode& node) override;
};

} // namespace vix::ent
