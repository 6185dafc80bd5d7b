/*
 * Reads and writes an object's transform through a manipulator interface, here for scene objects
 * with a dag node.
 */
#include "pkg/ent/manipinterface.h"

#include "pkg/ent/sceneobject.h"

namespace vix::lev2 {

void IManipInterface::Attach(Object*) {}
void IManipInterface::Detach(Object*) {}

} // namespace vix::lev2

namespace vix::ent {

// The reference points into the object itself, so it shows later SetTransform calls and is good
// only while the object lives.
const TransformNode& SceneDagObjectManipInterface::GetTransform(Object* object) {
  return rtti::downcast<SceneDagObject*>(object)->GetDagNode().GetTransformNode();
}

void SceneDagObjectManipInterface::SetTransform(Object* object, const TransformNode& node) {
  rtti::downcast<SceneDagObject*>(object)->GetDagNode().GetTransformNode() = node;
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::lev2::IManipInterface, "IManipInterface");
VIX_RTTI_IMPLEMENT(vix::ent::SceneDagObjectManipInterface, "SceneDagObjectManipInterface");
