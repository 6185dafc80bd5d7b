// The navigatable's operations for other components and scripts: placing on
// the mesh, probing a walk, the surface normal, the clamp switch and the
// triangle a script may set.
#include "common/events/surface_events.h"
#include "motion_fixtures.h"

#include <gtest/gtest.h>

using namespace motiontest;
using tolv::ent::NavigatableData;
using tolv::ent::NavigatableInst;

namespace {

TEST(Navigatable, DataAndStartingState) {
  InitializeOnce();
  NavigatableData data;
  EXPECT_STREQ(NavigatableData::GetClassStatic()->Name().c_str(), "NavigatableData");
  EXPECT_STREQ(data.GetFamily().c_str(), "navigate");
  EXPECT_TRUE(data.mbDefaultClampFace);
  // Flipped before the instance is created, so the check below shows that the instance takes its
  // clamp from the data.
  data.mbDefaultClampFace = false;
  std::unique_ptr<NavigatableInst> nav(static_cast<NavigatableInst*>(data.CreateComponent(nullptr)));
  EXPECT_FALSE(nav->IsClampFace());
  EXPECT_EQ(nav->GetNavTri(), -1);
  EXPECT_FALSE(nav->GetWalkState().mbGrounded);
  EXPECT_EQ(nav->GetSurfaceNormal(), Vec3(0, 1, 0)); // not placed
  const auto& description = NavigatableInst::GetClassStatic()->Description();
  // The count and the four names together pin the list: an added or renamed functor fails here.
  EXPECT_EQ(description.Functors().size(), 4u);
  for (const char* name : {"SetNavTri", "GetNavTri", "SetClampFace", "IsClampFace"})
    EXPECT_NE(description.FindFunctor(name), nullptr) << name;
}

// A subclass of the clamp event switches the clamp too.
class GripEvent : public vix::rtti::RTTI<GripEvent, tolv::ent::event::ClampFaceEvent> {};

// The clamp starts on, goes off with the first event and on again with the subclass, so each
// handled event has a visible effect. Notify answers true only for the two clamp events.
TEST(Navigatable, OnlyTheClampEventIsHandled) {
  InitializeOnce();
  NavigatableData data;
  std::unique_ptr<NavigatableInst> nav(static_cast<NavigatableInst*>(data.CreateComponent(nullptr)));
  tolv::ent::event::ClampFaceEvent off(false);
  EXPECT_TRUE(nav->Notify(&off));
  EXPECT_FALSE(nav->IsClampFace());
  GripEvent grip;
  grip.SetEnable(true);
  EXPECT_TRUE(nav->Notify(&grip));
  EXPECT_TRUE(nav->IsClampFace());
  tolv::ent::event::FloorCollisionEvent floor;
  EXPECT_FALSE(nav->Notify(&floor));
}

TEST(Navigatable, PlaceOnMesh) {
  struct Case {
    const char* name;
    bool gravity, clamp;
    Vec3 p;
    int triangle;
    Vec3 placed;
    const char* events;
  };
  // The mesh has a plane at height 0 under (13, 4), triangle 2, and one at height 5 under (3, 8),
  // triangle 1. Clamping therefore takes y from 3 down to 0, and from -1 up to 5. Gravity wins
  // over the clamp: the second case has both set and keeps y = 3, but sends the fall event.
  const Case cases[] = {
      {"outside every triangle", false, true, {50, 3, 50}, -1, {50, 3, 50}, ""},
      {"under gravity: left where it is, falling", true, true, {13, 3, 4}, 2, {13, 3, 4}, "FallCollisionEvent;"},
      {"clamped onto the plane", false, true, {13, 3, 4}, 2, {13, 0, 4}, ""},
      {"clamped from below", false, true, {3, -1, 8}, 1, {3, 5, 8}, ""},
      {"without clamp: left where it is", false, false, {13, 3, 4}, 2, {13, 3, 4}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionScene scene;
    // The defaults have to be set before Start, which composes the instances that read them.
    scene.MovableData().mbDefaultApplyGravity = c.gravity;
    scene.NavData().mbDefaultClampFace = c.clamp;
    scene.Start();
    // Drops the events of the start itself, so the last check sees just those of PlaceOnMesh.
    scene.TakeEvents();
    Vec3 p = c.p;
    EXPECT_EQ(scene.Nav()->PlaceOnMesh(p), c.triangle);
    EXPECT_EQ(p, c.placed);
    EXPECT_EQ(scene.Nav()->GetNavTri(), c.triangle);
    EXPECT_EQ(scene.TakeEvents(), c.events);
  }
}

TEST(Navigatable, PlaceOnMeshWithoutAMeshChangesNothing) {
  MotionScene scene;
  // With the object called "world" renamed, the navigatable finds no mesh.
  scene.Rename("world", "stage");
  scene.Start();
  Vec3 p(13, 3, 4);
  EXPECT_EQ(scene.Nav()->PlaceOnMesh(p), -1);
  EXPECT_EQ(p, Vec3(13, 3, 4));
}

TEST(Navigatable, ProbeWalkLeavesTheEntityAlone) {
  MotionScene scene;
  scene.Start();
  auto* nav = scene.Nav();
  auto* movable = scene.Movable();
  // A copy, not a reference: a probe that changed the walk state would otherwise change both sides
  // of the comparison.
  const tolv::ent::NavWalkState before = nav->GetWalkState();
  struct Case {
    const char* name;
    Vec3 target;
    bool grounded, stopAtWall;
    float budget;
    Vec3 end;
    int triangle;
  };
  // The walk starts at (13, 0, 4) on triangle 2. The ledge at x = 10 rises by 5: a budget of 10
  // covers it and the probe ends on top at y = 5, while a budget of 0 holds it at x = 10 on the
  // same triangle.
  const Case cases[] = {
      {"up the ledge", {5, 0, 4}, true, false, 10, {5, 5, 4}, 0},
      {"up the ledge with no budget: deflected along it", {5, 0, 4}, true, false, 0, {10, 0, 4}, 2},
      {"in the air across the drop", {25, 0, 4}, false, true, 10, {25, 0, 4}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -7, so a probe that leaves the triangle unwritten fails the check.
    int triangle = -7;
    navtest::ExpectNear(nav->ProbeWalk(c.target, c.grounded, c.stopAtWall, &triangle, c.budget), c.end, 1e-4f);
    EXPECT_EQ(triangle, c.triangle);
    // The triangle is optional, and asking again gives the same end because the first probe left
    // nothing behind.
    navtest::ExpectNear(nav->ProbeWalk(c.target, c.grounded, c.stopAtWall, nullptr, c.budget), c.end, 1e-4f);
    EXPECT_EQ(nav->GetNavTri(), 2);
    EXPECT_EQ(nav->GetWalkState().mPosition, before.mPosition);
    EXPECT_EQ(nav->GetWalkState().mDisplacement, before.mDisplacement);
    EXPECT_EQ(movable->GetPosition(), Vec3(13, 0, 4));
  }
  // Not placed: the target itself.
  nav->SetNavTri(-1);
  // A probe from no triangle does not write the result either, so callers must set it beforehand.
  int untouched = 9;
  EXPECT_EQ(nav->ProbeWalk(Vec3(5, 0, 4), true, false, &untouched, 10), Vec3(5, 0, 4));
  EXPECT_EQ(untouched, 9);
}

TEST(Navigatable, AnEntityWithoutAMovable) {
  MotionScene scene;
  scene.Start();
  auto* post = scene.Nav("post");
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->GetNavTri(), -1); // nothing placed it
  // Placed by a script, it still probes to the target and is never updated.
  post->SetNavTri(4);
  EXPECT_EQ(post->GetNavTri(), 4);
  EXPECT_EQ(post->ProbeWalk(Vec3(5, 0, 4), true, false, nullptr, 10), Vec3(5, 0, 4));
  // Moves the transform directly, past any component. The frame that follows must neither put it
  // back on the mesh nor send events.
  scene.Find("post")->GetDagNode().GetTransformNode().GetTransform()->SetPosition(Vec3(1, 2, 3));
  scene.Frame(0.1f);
  EXPECT_EQ(scene.TransformPosition("post"), Vec3(1, 2, 3));
  EXPECT_EQ(scene.TakeEvents("post"), "");
}

TEST(Navigatable, SurfaceNormalOfTheCurrentTriangle) {
  // A ramp: triangle 0 on the plane y = x, then flat ground.
  MotionScene scene("vertex 0 0 0\nvertex 0 0 10\nvertex 10 10 0\nvertex 10 10 10\n"
                    "tri 0 0 1 2\ntri 0 2 1 3\n");
  EXPECT_EQ(scene.Nav(), nullptr); // not composed yet
  // The start position has to be set before Start, which places the entity.
  scene.SetStart("hero", Vec3(3, 0, 2));
  scene.Start();
  ASSERT_EQ(scene.Nav()->GetNavTri(), 0);
  // One over the square root of two. The ramp's first two edges, (0, 0, 10) and (10, 10, 0), have
  // the cross product (-100, 100, 0), which normalises to (-h, h, 0).
  const float h = 0.70710678f;
  navtest::ExpectNear(scene.Nav()->GetSurfaceNormal(), Vec3(-h, h, 0), 1e-5f);
  // Clamped onto the ramp: (3, 0, 2) moved along the normal onto y = x.
  navtest::ExpectNear(scene.Movable()->GetPosition(), Vec3(1.5f, 1.5f, 2), 1e-5f);
  scene.Nav()->SetNavTri(-1);
  EXPECT_EQ(scene.Nav()->GetSurfaceNormal(), Vec3(0, 1, 0));
}

TEST(Navigatable, SetNavTriTakesOnlyGroundTrianglesOfTheMesh) {
  struct Case {
    const char* name;
    int set;
    int kept; // the triangle afterwards, from 2
    bool warned;
  };
  // Only -1 stands for "not placed"; -2 is refused like an index past the end. A refused value
  // leaves the triangle at 2 and prints a warning.
  const Case cases[] = {
      {"a ground triangle", 4, 4, false}, {"not placed", -1, -1, false},  {"a wall", 6, 2, true},
      {"past the end", 10, 2, true},      {"far past the end", 1 << 30, 2, true}, {"below -1", -2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each case, so that the kept triangle is always measured from 2.
    MotionScene scene;
    scene.Start();
    ASSERT_EQ(scene.Nav()->GetNavTri(), 2);
    // Captures around the one call, so output from the start cannot pass for its warning.
    testing::internal::CaptureStdout();
    scene.Nav()->SetNavTri(c.set);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(scene.Nav()->GetNavTri(), c.kept);
    // Searching backwards from position 0 can match only at the beginning, so this asks whether
    // the output starts with the prefix.
    EXPECT_EQ(printed.rfind("WARNING: ", 0) == 0, c.warned) << printed;
    // The walk goes on without stopping, whatever was asked.
    scene.Movable()->SetMotive(Vec3(10, 0, 0));
    scene.Frame(0.1f);
    scene.Frame(0.1f);
  }
  // Without a mesh only -1 is taken.
  MotionScene bare;
  bare.Rename("world", "stage");
  bare.Start();
  testing::internal::CaptureStdout();
  bare.Nav()->SetNavTri(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("WARNING: ", 0), 0u);
  EXPECT_EQ(bare.Nav()->GetNavTri(), -1);
}

TEST(Navigatable, ScriptStatements) {
  MotionScene scene;
  scene.Start();
  OneNameResolver resolver("nav", scene.Nav());
  // ASSERT_TRUE returns from the lambda alone: after a statement that does not compile, the test
  // goes on with the next one.
  auto run = [&](const char* statement) {
    vix::script::CompiledScript script;
    ASSERT_TRUE(vix::script::CompileScript(&resolver, statement, &script)) << statement;
    EXPECT_TRUE(script.Execute()) << statement;
  };
  // Nested calls: the clamp is on at the start, so Not hands false to SetClampFace.
  run("nav:SetClampFace(Script:Not(nav:IsClampFace()))");
  EXPECT_FALSE(scene.Nav()->IsClampFace());
  run("nav:SetNavTri(5)");
  EXPECT_EQ(scene.Nav()->GetNavTri(), 5);
  testing::internal::CaptureStdout();
  // Refused with a warning, yet the statement itself still executes successfully, and triangle 5
  // stays.
  run("nav:SetNavTri(8)");
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("WARNING: ", 0), 0u);
  EXPECT_EQ(scene.Nav()->GetNavTri(), 5);
}

} // namespace

// A type in an unnamed namespace is visible to the rest of its file, so it can be named from out
// here.
VIX_RTTI_IMPLEMENT(GripEvent, "MotionTestGripEvent");
