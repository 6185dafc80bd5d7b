// Scene objects: named reflected objects of a scene description, those with
// a place in the scene's transform hierarchy, groups of them, and the
// hierarchy node itself.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/transform.h"
#include "vix/object/Object.h"

#include <cstdint>

namespace vix::ent {

class SceneDagObject;

// A node of the scene's hierarchy: a transform node with links to the
// object that holds it and to its child nodes (borrowed).
class DagNode : public rtti::RTTI<DagNode, Object> {
public:
  static void Describe();

  explicit DagNode(SceneDagObject* owner = nullptr) : mpOwner(owner) {}
  // The owner, the child list, a new transform object with the same matrix
  // and parent link, and the further word.
  DagNode(const DagNode& other);
  DagNode& operator=(const DagNode&) = delete;

  // Appends the child and makes its transform relative to this node's.
  void AddChild(DagNode* child);
  // Removes the first occurrence, keeping the child's place in the world; an
  // absent child stops the program.
  void RemoveChild(DagNode* child);

  SceneDagObject* GetOwner() const { return mpOwner; }
  const vector<DagNode*>& GetChildren() const { return mChildren; }
  TransformNode& GetTransformNode() { return mTransformNode; }
  const TransformNode& GetTransformNode() const { return mTransformNode; }
  uint32_t GetUserWord() const { return muUserWord; }
  void SetUserWord(uint32_t word) { muUserWord = word; }

private:
  // Unlinks the node from its parent keeping its world position and
  // rotation; its own scale stays.
  static void Detach(TransformNode& node);

  SceneDagObject* mpOwner;
  vector<DagNode*> mChildren;
  TransformNode mTransformNode;
  uint32_t muUserWord = 0;
};

class SceneObject : public rtti::RTTI<SceneObject, Object, rtti::AbstractPolicy> {
public:
  static void Describe();

  void SetName(const PoolString& name) { mName = name; }
  // Pools the text first.
  void SetName(const char* name);
  PoolString GetName() const { return mName; }

private:
  PoolString mName;
};

class SceneDagObject : public rtti::RTTI<SceneDagObject, SceneObject> {
public:
  static void Describe();

  SceneDagObject();
  SceneDagObject(const SceneDagObject&) = delete;
  SceneDagObject& operator=(const SceneDagObject&) = delete;

  DagNode& GetDagNode() { return mDagNode; }
  const DagNode& GetDagNode() const { return mDagNode; }
  // "scene" means: directly under the scene, in no group.
  void SetParentName(const PoolString& name) { mParentName = name; }
  const PoolString& GetParentName() const { return mParentName; }

  // The pooled text "scene".
  static PoolString SceneParentName();

private:
  Object* AccessDagNode() { return &mDagNode; }

  DagNode mDagNode;
  PoolString mParentName;
};

// Gathers scene DAG objects (borrowed; the scene description holds them).
class SceneGroup : public rtti::RTTI<SceneGroup, SceneDagObject> {
public:
  static void Describe();

  // Appends the child and its node; no duplicate test, parent name unchanged.
  void AddChild(SceneDagObject* child);
  // Removes the first occurrence (an absent child stops the program), its
  // node keeping its place in the world; the child's parent name becomes
  // "scene".
  void RemoveChild(SceneDagObject* child);
  void RemoveAllChildren();

  const vector<SceneDagObject*>& GetChildren() const { return mChildren; }

private:
  vector<SceneDagObject*> mChildren;
};

// Adds the class annotations shared by the placeable classes.
void AnnotatePlaceable(object::ObjectClass* clazz);

} // namespace vix::ent
