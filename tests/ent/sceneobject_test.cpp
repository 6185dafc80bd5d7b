// Scene objects, groups and DAG nodes.
#include "testing/ent_test_classes.h"
#include "testing/death.h"

#include "pkg/ent/manipinterface.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace enttest;
using vix::TVector3;
using vix::ent::DagNode;
using vix::ent::SceneDagObject;
using vix::ent::SceneGroup;

// Checks scene objects, groups and the DAG nodes that carry their transforms. The tests look up
// classes by name, build small hierarchies on the stack, change them through the group or the
// node, and compare child lists, parent links and positions. A group and its node hold parallel
// child lists, so the tests that edit a group look at both. Two helpers separate the position a
// node stores itself from the one its parents give it. Calls with a child that isn't there, or an
// object of the wrong type, are expected to end the process.
class SceneObjectTest : public ::testing::Test {
protected:
  // gtest calls this before each test of the fixture, so the initialisation has to tolerate being
  // repeated in one process.
  void SetUp() override { InitializeClassesOnce(); }

  // Takes the translation out of the node's full matrix, so a parent's transform shows in the
  // result.
  static TVector3<float> WorldPosition(const SceneDagObject& object) {
    vix::TMatrix4<float> world;
    object.GetDagNode().GetTransformNode().GetMatrix(world);
    return world.GetTranslation();
  }
  // Reads only the node's own transform. It equals the world position just when no parent moves
  // the node.
  static TVector3<float> LocalPosition(const SceneDagObject& object) {
    TVector3<float> position;
    object.GetDagNode().GetTransformNode().GetTransform()->GetPosition(position);
    return position;
  }
};

TEST_F(SceneObjectTest, ClassesAreRegisteredWithTheirFactoriesAndAnnotations) {
  // The two flags are independent: Ent3dDagNode can be created by its class but has no editor
  // annotations. One flag, placeable, covers all three annotations because they are expected to
  // appear together.
  struct Case {
    const char* name;
    bool factory;
    bool placeable;
  } cases[] = {{"Ent3dSceneObject", false, false},
               {"Ent3dSceneDagObject", true, true},
               {"Ent3dSceneGroup", true, true},
               {"Ent3dDagNode", true, false},
               {"Ent3dEntData", true, true},
               {"Ent3dArchetype", false, false}};
  for (const Case& c : cases) {
    // The lookup returns the general rtti class; the cast gives access to the factory and the
    // description.
    auto* clazz = static_cast<vix::object::ObjectClass*>(vix::rtti::Class::FindClass(c.name));
    ASSERT_NE(clazz, nullptr) << c.name;
    EXPECT_EQ(clazz->HasFactory(), c.factory) << c.name;
    auto& description = clazz->Description();
    // An annotation that was not set is expected to read as empty text. Wrapping both sides in
    // std::string semantics compares characters, not addresses.
    EXPECT_EQ(std::string(description.GetClassAnnotation("editor.3dxfinterface").c_str()),
              c.placeable ? "SceneDagObjectManipInterface" : "")
        << c.name;
    EXPECT_EQ(std::string(description.GetClassAnnotation("editor.3dpickable").c_str()),
              c.placeable ? "true" : "")
        << c.name;
    EXPECT_EQ(std::string(description.GetClassAnnotation("editor.3dxfable").c_str()),
              c.placeable ? "true" : "")
        << c.name;
  }
}

TEST_F(SceneObjectTest, GetNameIsScriptCallable) {
  SceneGroup group;
  group.SetName("hall");
  const vix::reflect::IObjectFunctor* functor =
      SceneGroup::GetClassStatic()->Description().FindFunctor("GetName");
  ASSERT_NE(functor, nullptr);
  // The invocation object belongs to the caller, hence the unique_ptr. It carries the arguments,
  // and GetName takes none.
  std::unique_ptr<vix::reflect::IInvokation> call(functor->CreateInvokation());
  EXPECT_EQ(call->GetNumParameters(), 0);
  vix::ResizableString text;
  {
    // The inner block destroys the serializer and then the stream before text is read, so anything
    // they write on destruction is already in it.
    vix::stream::ResizableStringOutputStream output(text);
    vix::reflect::serialize::XMLSerializer writer(output);
    vix::reflect::BidirectionalSerializer result(writer);
    functor->Invoke(&group, call.get(), &result);
    EXPECT_TRUE(result.Succeeded());
  }
  // The result arrives in serialized form, so the quotes are part of it: hall becomes six
  // characters.
  EXPECT_STREQ(text.c_str(), "\"hall\"");
}

TEST_F(SceneObjectTest, ANewDagObjectHangsUnderTheSceneWithAnIdentityTransform) {
  SceneDagObject object;
  EXPECT_STREQ(object.GetParentName().c_str(), "scene");
  EXPECT_FALSE(object.GetName().IsSet());
  EXPECT_EQ(object.GetDagNode().GetOwner(), &object);
  // The parent name says "scene", yet the transform node has no parent. Being directly under the
  // scene is expressed by a null link.
  EXPECT_EQ(object.GetDagNode().GetTransformNode().GetParent(), nullptr);
  EXPECT_TRUE(object.GetDagNode().GetChildren().empty());
  EXPECT_EQ(object.GetDagNode().GetTransformNode().GetTransform()->GetMatrix(),
            vix::TMatrix4<float>());
  // A node built without arguments, unlike one inside a scene object, has no owner.
  DagNode factory_made;
  EXPECT_EQ(factory_made.GetOwner(), nullptr);
  EXPECT_EQ(factory_made.GetUserWord(), 0u);
}

TEST_F(SceneObjectTest, GroupsKeepTheirChildrenInOrderAndRemoveTheFirstOccurrence) {
  SceneGroup group;
  SceneDagObject a, b;
  group.AddChild(&a);
  group.AddChild(&b);
  // Adding the same child twice is allowed and makes a second entry: the list is now a, b, a.
  group.AddChild(&a);
  EXPECT_EQ(a.GetDagNode().GetTransformNode().GetParent(), &group.GetDagNode().GetTransformNode());
  // Only the first a goes, which leaves b, a. Removing the last one instead would leave a, b and
  // fail the index checks below.
  group.RemoveChild(&a);
  ASSERT_EQ(group.GetChildren().size(), 2u);
  EXPECT_EQ(group.GetChildren()[0], &b);
  EXPECT_EQ(group.GetChildren()[1], &a);
  // The node's list must lose the same entry as the group's, or the two would disagree about
  // order.
  ASSERT_EQ(group.GetDagNode().GetChildren().size(), 2u);
  EXPECT_EQ(group.GetDagNode().GetChildren()[0], &b.GetDagNode());
  EXPECT_EQ(group.GetDagNode().GetChildren()[1], &a.GetDagNode());
}

TEST_F(SceneObjectTest, RemovingAllChildrenPutsEachUnderTheScene) {
  SceneGroup group;
  SceneDagObject a, b;
  for (SceneDagObject* child : {&a, &b}) {
    // A new object already has "scene" as its parent name. Setting another name first makes the
    // later check prove that RemoveAllChildren wrote it.
    child->SetParentName(vix::AddPooledString("hall"));
    group.AddChild(child);
  }
  group.RemoveAllChildren();
  EXPECT_TRUE(group.GetChildren().empty());
  EXPECT_TRUE(group.GetDagNode().GetChildren().empty());
  for (SceneDagObject* child : {&a, &b}) {
    EXPECT_STREQ(child->GetParentName().c_str(), "scene");
    EXPECT_EQ(child->GetDagNode().GetTransformNode().GetParent(), nullptr);
  }
}

TEST_F(SceneObjectTest, ARemovedChildKeepsItsPlaceInTheWorldAndItsScale) {
  SceneGroup group;
  group.GetDagNode().GetTransformNode().GetTransform()->SetPosition(TVector3<float>(10, 0, 0));
  vix::TQuaternion<float> turn;
  // The vector holds the axis, here Y, and then the angle in radians: 1.5707963 is a quarter turn.
  turn.FromAxisAngle(vix::TVector4<float>(0, 1, 0, 1.5707963f));
  group.GetDagNode().GetTransformNode().GetTransform()->SetRotation(turn);
  SceneDagObject child;
  // The group is unscaled and the child has scale 2, so a removal that lost the child's own scale
  // would show up as 1.
  child.GetDagNode().GetTransformNode().GetTransform()->SetScale(2.0f);
  child.GetDagNode().GetTransformNode().GetTransform()->SetPosition(TVector3<float>(1, 2, 3));
  group.AddChild(&child);
  // Must be read while the child is still in the group, since removal cuts the link that this
  // position depends on.
  TVector3<float> world = WorldPosition(child);
  EXPECT_GT((world - TVector3<float>(1, 2, 3)).Mag(), 1.0f); // the group moved it
  group.RemoveChild(&child);
  TVector3<float> local = LocalPosition(child);
  // With no parent left, the local position has to take over the old world value. The tolerance
  // allows for float rounding when the matrix is turned back into position, rotation and scale.
  EXPECT_NEAR(local.GetX(), world.GetX(), 1e-4f);
  EXPECT_NEAR(local.GetY(), world.GetY(), 1e-4f);
  EXPECT_NEAR(local.GetZ(), world.GetZ(), 1e-4f);
  EXPECT_NEAR(child.GetDagNode().GetTransformNode().GetTransform()->GetScale(), 2.0f, 1e-4f);
  vix::TQuaternion<float> rotation;
  child.GetDagNode().GetTransformNode().GetTransform()->GetRotation(rotation);
  // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
  // The child had no turn of its own and ends up with the group's.
  EXPECT_NEAR(std::abs(rotation.Dot(turn)), 1.0f, 1e-4f);
}

TEST_F(SceneObjectTest, RemovingAnAbsentChildStops) {
  SceneGroup group;
  SceneDagObject stranger;
  // EXPECT_DEATH runs the statement in a child process, so the objects here stay unchanged and the
  // test can go on to the bare nodes.
  EXPECT_DEATH(group.RemoveChild(&stranger), vixtest::AssertMessage("it != mChildren.end()"));
  DagNode node;
  DagNode other;
  EXPECT_DEATH(node.RemoveChild(&other), vixtest::AssertMessage("it != mChildren.end()"));
}

TEST_F(SceneObjectTest, ACopiedNodeHasItsOwnTransformWithTheSameMatrixAndLinks) {
  SceneGroup group;
  SceneDagObject child;
  child.GetDagNode().GetTransformNode().GetTransform()->SetPosition(TVector3<float>(4, 5, 6));
  child.GetDagNode().SetUserWord(77);
  SceneDagObject grandchild;
  child.GetDagNode().AddChild(&grandchild.GetDagNode());
  group.AddChild(&child);
  // Copying takes over the owner, children, user word and parent link, but gives the copy a
  // separate transform object.
  DagNode copy(child.GetDagNode());
  EXPECT_EQ(copy.GetOwner(), &child);
  EXPECT_EQ(copy.GetChildren().size(), 1u);
  EXPECT_EQ(copy.GetUserWord(), 77u);
  EXPECT_EQ(copy.GetTransformNode().GetParent(), &group.GetDagNode().GetTransformNode());
  EXPECT_NE(copy.GetTransformNode().GetTransform(), child.GetDagNode().GetTransformNode().GetTransform());
  // Moving the copy to the origin must leave the child at (4, 5, 6); a shared transform would move
  // both.
  copy.GetTransformNode().GetTransform()->SetPosition(TVector3<float>(0, 0, 0));
  EXPECT_EQ(LocalPosition(child), TVector3<float>(4, 5, 6));
}

TEST_F(SceneObjectTest, TheManipulationInterfaceReadsAndWritesTheNodesTransform) {
  auto* clazz = vix::rtti::Class::FindClass("SceneDagObjectManipInterface");
  ASSERT_NE(clazz, nullptr);
  EXPECT_TRUE(clazz->IsSubclassOf(vix::rtti::Class::FindClass("IManipInterface")));
  std::unique_ptr<vix::lev2::IManipInterface> manip(
      static_cast<vix::lev2::IManipInterface*>(clazz->CreateObject()));
  ASSERT_NE(manip, nullptr);
  vix::ent::EntData object;
  vix::TransformNode target;
  // The target is a free node with no owner. SetTransform carries its values into the object's
  // node, so the two stay separate.
  target.GetTransform()->SetPosition(TVector3<float>(7, 8, 9));
  manip->SetTransform(&object, target);
  EXPECT_EQ(LocalPosition(object), TVector3<float>(7, 8, 9));
  // Compares addresses: the interface hands out the object's own node, so edits through it act on
  // the object directly.
  EXPECT_EQ(&manip->GetTransform(&object), &object.GetDagNode().GetTransformNode());
  manip->Attach(&object);
  manip->Detach(&object);
  // An object that is not a SceneDagObject; both calls check the type with a cast and stop when it
  // fails.
  PingEvent other;
  EXPECT_DEATH(manip->GetTransform(&other),
               vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)"));
  EXPECT_DEATH(manip->SetTransform(&other, target),
               vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)"));
}

} // namespace
