/*
 * Builds the hierarchy of placed scene objects. A SceneGroup keeps a list of child objects while
 * its DagNode keeps a parallel list of nodes and links their transforms, so both lists must change
 * together. Parents are also recorded by name, which is what SceneData::ResolveObjects reads to
 * rebuild the groups after loading.
 */
#include "pkg/ent/sceneobject.h"

#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyObject.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::ent {

using reflect::DirectObjectPropertyType;

namespace {

// Erases the first occurrence, keeping the others in order; an absent child
// stops the program.
template <typename T> void EraseFirst(vector<T*>& children, T* child) {
  // With children a, b, a, removing a stops at index 0 and leaves b, a.
  size_t index = 0;
  while (index < children.size() && children[index] != child)
    ++index;
  // Checked before the erase, because an absent child leaves index equal to the size and erasing
  // there is undefined.
  VIX_ASSERT_MSG(index < children.size(), "it != mChildren.end()");
  children.erase(children.begin() + ptrdiff_t(index));
}

} // namespace

///////////////////////////////////////////////////////////////////////////////

void DagNode::Describe() {
  GetClassStatic()->Description().AddProperty(
      "TransformNode", new DirectObjectPropertyType<TransformNode>(&DagNode::mTransformNode));
}

// Copies the child pointers, not the children; their transforms are not relinked to the new node.
DagNode::DagNode(const DagNode& other)
    : RTTIType(), mpOwner(other.mpOwner), mChildren(other.mChildren),
      mTransformNode(other.mTransformNode), muUserWord(other.muUserWord) {}

void DagNode::AddChild(DagNode* child) {
  VIX_ASSERT(child != nullptr);
  mChildren.push_back(child);
  // The child's own transform is left as it is and now counts relative to this node. The link is
  // the address of a member, so this node must not move in memory while it has children.
  child->mTransformNode.SetParentLink(&mTransformNode);
}

void DagNode::RemoveChild(DagNode* child) {
  EraseFirst(mChildren, child);
  Detach(child->mTransformNode);
}

// Unlinks a node while keeping its place in the world: a child at x = 1 under an unrotated,
// unscaled parent at x = 10 ends up at x = 11. A node without a parent is left untouched.
void DagNode::Detach(TransformNode& node) {
  if (node.GetParent() == nullptr)
    return;
  // The world matrix carries the scales of the whole chain: the rotation is
  // read from its normalised rows, so a scaled node keeps its orientation.
  TMatrix4<float> world;
  // Read before the link is cleared, since afterwards the parents no longer contribute to the
  // matrix.
  node.GetMatrix(world);
  node.SetParentLink(nullptr);
  // Only position and rotation are written back; the scale inherited from the parents is not.
  ITransform3D* transform = node.GetTransform();
  transform->SetPosition(world.GetTranslation());
  TMatrix4<float> rotation;
  rotation.SetToRotationOf(world);
  TQuaternion<float> turn;
  turn.FromMatrix(rotation);
  transform->SetRotation(turn);
}

///////////////////////////////////////////////////////////////////////////////

void SceneObject::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Name", new DirectObjectPropertyType<PoolString>(&SceneObject::mName));
  description.AddFunctor("GetName", reflect::MakeObjectFunctor(&SceneObject::GetName));
}

// Changes the name alone. SceneData keys its map by name, so a listed object is renamed through
// RenameSceneObject, which moves the key and updates the children's parent names.
void SceneObject::SetName(const char* name) { mName = AddPooledString(name); }

///////////////////////////////////////////////////////////////////////////////

void AnnotatePlaceable(object::ObjectClass* clazz) {
  auto& description = clazz->Description();
  description.AnnotateClass("editor.3dpickable", "true");
  description.AnnotateClass("editor.3dxfable", "true");
  description.AnnotateClass("editor.3dxfinterface", "SceneDagObjectManipInterface");
}

// The parent name that means top level: ResolveObjects looks for no group when it finds it.
PoolString SceneDagObject::SceneParentName() {
  return AddPooledLiteral("scene");
}

void SceneDagObject::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Parent",
                          new DirectObjectPropertyType<PoolString>(&SceneDagObject::mParentName));
  description.AddProperty("DagNode",
                          new reflect::AccessorObjectPropertyObject(&SceneDagObject::AccessDagNode));
  AnnotatePlaceable(GetClassStatic());
}

SceneDagObject::SceneDagObject() : mDagNode(this), mParentName(SceneParentName()) {}

///////////////////////////////////////////////////////////////////////////////

void SceneGroup::Describe() { AnnotatePlaceable(GetClassStatic()); }

void SceneGroup::AddChild(SceneDagObject* child) {
  VIX_ASSERT(child != nullptr);
  // The child's parent name is not set here; ResolveObjects calls this for children that already
  // name the group.
  mChildren.push_back(child);
  GetDagNode().AddChild(&child->GetDagNode());
}

void SceneGroup::RemoveChild(SceneDagObject* child) {
  EraseFirst(mChildren, child);
  GetDagNode().RemoveChild(&child->GetDagNode());
  // Back to the top-level name, or the next ResolveObjects would put the child into this group
  // again.
  child->SetParentName(SceneParentName());
}

void SceneGroup::RemoveAllChildren() {
  // RemoveChild shrinks the list being walked, so the first child is taken until none is left.
  while (!mChildren.empty())
    RemoveChild(mChildren[0]);
}

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::DagNode, "Ent3dDagNode");
VIX_RTTI_IMPLEMENT(vix::ent::SceneObject, "Ent3dSceneObject");
VIX_RTTI_IMPLEMENT(vix::ent::SceneDagObject, "Ent3dSceneDagObject");
VIX_RTTI_IMPLEMENT(vix::ent::SceneGroup, "Ent3dSceneGroup");
