// The cinematic camera's members, its script functions as script statements
// call them, the locator pose, the body and face points and the up-vector
// rule.
#include "cinecam_fixtures.h"
#include "component_harness.h"

#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/SimpleMovable.h"
#include "pkg/ent/entity.h"
#include "pkg/script/script.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using cinecamtest::CineScene;
using cinecamtest::ExpectNear;
using cinecamtest::Vec3;
using tolv::ent::CineCameraMovableInst;

// Drives the cinematic camera component directly and through compiled script statements, then
// reads its public members and the scene camera. The static pose and point helpers are checked on
// their own against entities placed in the scene. Setter calls build up a path: a From function
// starts the point lists anew, a To function appends to them, and the time and relative-entity
// calls follow once the path exists. Each test owns a fresh scene, but the script rows share one,
// so their order carries state from row to row.
TEST(CineCamera, MembersAtConstruction) {
  CineScene level;
  CineCameraMovableInst& cine = level.Cine();
  EXPECT_EQ(cine.GetData()->GetFamily(), comptest::P("camera"));
  EXPECT_EQ(cine.mCurEye, Vec3(0, 0, 0));
  EXPECT_EQ(cine.mCurTarget, Vec3(0, 0, 1));
  for (const Vec3* up : {&cine.mFromUp, &cine.mToUp, &cine.mCurUp})
    EXPECT_EQ(*up, Vec3(0, 1, 0));
  EXPECT_EQ(cine.mfTotalTime, 0.0f);
  EXPECT_EQ(cine.mfTimeLeft, 0.0f);
  EXPECT_EQ(cine.miSegment, 0);
  EXPECT_EQ(cine.mpRelativeEntity, nullptr);
  EXPECT_GE(cine.mEyePoints.capacity(), 16u);
  EXPECT_GE(cine.mTargetPoints.capacity(), 16u);
  EXPECT_GE(cine.mUpPoints.capacity(), 16u);
  EXPECT_FALSE(cine.mbPlaying);
  EXPECT_EQ(cine.miSynced, 0);
  EXPECT_EQ(cine.mfShakeAmplitude, 1.0f);
  EXPECT_EQ(cine.mfShakeTime, 0.0f);
  EXPECT_EQ(cine.mfShakeTimer, 0.0f);
  EXPECT_FALSE(cine.Notify(nullptr));
  // Idle: nothing is written.
  level.Camera().SetEye(Vec3(7, 7, 7));
  EXPECT_EQ(level.Frame(0.1f), "");
  EXPECT_EQ(level.Camera().GetEye(), Vec3(7, 7, 7));
}

TEST(CineCamera, LocatorPoseComesFromTheScenePlacement) {
  CineScene level;
  struct Case {
    const char* name;
    Vec3 eye, target, up;
  };
  // The target lies 50000 units from the eye along the locator's view axis: loc_b looks along +x,
  // so 1000 + 50000 = 51000. loc_d looks straight up, giving 100 + 50000 = 50100 in y, and its up
  // vector is then -z, because +y would be parallel to the view.
  const Case cases[] = {
      {"loc_a", Vec3(0, 100, 0), Vec3(0, 100, 50000), Vec3(0, 1, 0)},
      {"loc_b", Vec3(1000, 100, 0), Vec3(51000, 100, 0), Vec3(0, 1, 0)},
      {"loc_d", Vec3(0, 100, 1000), Vec3(0, 50100, 1000), Vec3(0, 0, -1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vix::ent::Entity* locator = level.Find(c.name);
    // The running entity moved away: the pose stays that of the placement.
    locator->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(vix::TMatrix4<float>());
    Vec3 eye, target, up;
    // The assertion is fatal because the three output vectors are compared right after it and mean
    // nothing if no pose was written.
    ASSERT_TRUE(CineCameraMovableInst::LocatorPose(locator, eye, target, up));
    EXPECT_EQ(eye, c.eye);
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(up, c.up);
  }
}

TEST(CineCamera, BodyAndFacePoints) {
  CineScene level;
  // The simple movable's position, not the transform's.
  level.Find("hero")->GetTypedComponent<tolv::ent::SimpleMovableInst>()->SetPosition(Vec3(200, 0, 400));
  struct Case {
    const char* name;
    Vec3 body, face;
  };
  // The face point is 25 above the body point: 95 becomes 120 for the hero and 105 becomes 130 for
  // the statue. loc_c yields its bare position for both, and a null entity yields the origin
  // instead of being dereferenced. The hero's z of 400 comes from the SetPosition call above.
  const Case cases[] = {
      {"hero", Vec3(200, 95, 400), Vec3(200, 120, 400)},
      {"statue", Vec3(-500, 105, -500), Vec3(-500, 130, -500)},
      {"loc_c", Vec3(1000, 100, 1000), Vec3(1000, 100, 1000)},
      {nullptr, Vec3(0, 0, 0), Vec3(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "null");
    vix::ent::Entity* entity = c.name != nullptr ? level.Find(c.name) : nullptr;
    EXPECT_EQ(CineCameraMovableInst::BodyPoint(entity), c.body);
    EXPECT_EQ(CineCameraMovableInst::FacePoint(entity), c.face);
  }
  // Another primitive name than "body" is not aimed at.
  auto* statue = level.Find("statue");
  auto* collision = statue->GetTypedComponent<tolv::ent::DynamicCollisionInst>();
  ASSERT_NE(collision, nullptr);
  EXPECT_NE(collision->FindPrimitive(comptest::P("body")), nullptr);
}

// Maps the names used in the statements to objects of the test scene: "cine" is the camera
// component and the listed names are entities, so that hero:Self() can be passed as an argument. A
// new entity name in a statement has to be added to the list in Resolve.
class CineNames : public vix::script::IntrinsicNameResolver {
public:
  explicit CineNames(CineScene& level) : mLevel(level) {}
  vix::Object* Resolve(vix::PieceString name) override {
    if (name == vix::PieceString("cine"))
      return &mLevel.Cine();
    for (const char* entity : {"hero", "statue", "loc_a", "loc_b", "loc_c", "loc_d"})
      if (name == vix::PieceString(entity))
        return mLevel.Find(entity);
    // Names that belong to neither group keep the base resolver's behaviour.
    return IntrinsicNameResolver::Resolve(name);
  }

private:
  // Held by reference, so the scene has to be declared before the resolver and outlive it.
  CineScene& mLevel;
};

TEST(CineCamera, ScriptStatementsCallTheFunctions) {
  CineScene level;
  // The comparison is exact and in name order, so adding, removing or renaming a script function
  // means editing this list.
  EXPECT_EQ(comptest::FunctionNames(CineCameraMovableInst::GetClassStatic()),
            (std::vector<std::string>{"Cut", "SetEntityRelative", "SetFrom", "SetFromBody", "SetFromFace",
                                      "SetFromLocator", "SetFromToTime", "SetTo", "SetToBody", "SetToFace",
                                      "SetToLocator", "StartCameraShake", "StartSyncedCameraPath",
                                      "StartTimedCameraShake", "StopCameraShake"}));
  CineNames names(level);
  struct Case {
    const char* statement;
    std::function<void(CineCameraMovableInst&)> check;
  };
  // The rows run in order on the same component, and later ones rely on earlier ones. SetTo finds
  // the one point left by SetFrom and makes it two; SetFromBody then starts again at one.
  // Reordering the rows changes the expected sizes and times.
  const Case cases[] = {
      {"cine:SetFrom(1 2 3, 4 5 6, 0 0 0)",
       [](CineCameraMovableInst& c) {
         EXPECT_EQ(c.mFromEye, Vec3(1, 2, 3));
         EXPECT_EQ(c.mFromTarget, Vec3(4, 5, 6));
         EXPECT_EQ(c.mFromUp, Vec3(0, 1, 0)) << "an all-zero up is replaced";
         EXPECT_EQ(c.mEyePoints.size(), 1u);
       }},
      {"cine:SetTo(7 8 9, 1 1 1, 0 0 -1)",
       [](CineCameraMovableInst& c) {
         EXPECT_EQ(c.mToEye, Vec3(7, 8, 9));
         EXPECT_EQ(c.mToUp, Vec3(0, 0, -1));
         EXPECT_EQ(c.mEyePoints.size(), 2u);
       }},
      {"cine:SetFromBody(0 500 0, hero:Self(), 0 1e-30 0)",
       [](CineCameraMovableInst& c) {
         // The z of 300 is the hero's placement in the fixture, with the body point 95 above its
         // position.
         EXPECT_EQ(c.mFromTarget, Vec3(200, 95, 300));
         EXPECT_EQ(c.mFromUp, Vec3(0, 1e-30f, 0)) << "only all three exactly zero is replaced";
         EXPECT_EQ(c.mEyePoints.size(), 1u);
       }},
      {"cine:SetToBody(0 600 0, statue:Self(), 1 0 0)",
       [](CineCameraMovableInst& c) { EXPECT_EQ(c.mToTarget, Vec3(-500, 105, -500)); }},
      {"cine:SetFromFace(0 500 0, hero:Self(), 0 1 0)",
       [](CineCameraMovableInst& c) { EXPECT_EQ(c.mFromTarget, Vec3(200, 120, 300)); }},
      {"cine:SetToFace(0 500 0, statue:Self(), 0 1 0)",
       [](CineCameraMovableInst& c) { EXPECT_EQ(c.mToTarget, Vec3(-500, 130, -500)); }},
      {"cine:SetFromLocator(loc_a:Self(), 1.5)",
       [](CineCameraMovableInst& c) {
         EXPECT_EQ(c.mFromEye, Vec3(0, 100, 0));
         // Guards the index below it. A fatal assertion inside a lambda leaves only that lambda,
         // so the following rows still run.
         ASSERT_EQ(c.mPointTimes.size(), 1u);
         EXPECT_EQ(c.mPointTimes[0], 1.5f);
       }},
      {"cine:SetToLocator(loc_b:Self(), 3.5)",
       [](CineCameraMovableInst& c) {
         EXPECT_EQ(c.mToEye, Vec3(1000, 100, 0));
         ASSERT_EQ(c.mPointTimes.size(), 2u);
         EXPECT_EQ(c.mPointTimes[1], 3.5f);
       }},
      {"cine:StartSyncedCameraPath(1)",
       [](CineCameraMovableInst& c) {
         EXPECT_EQ(c.miSynced, 1);
         // The total is the span between the two locator times, 3.5 - 1.5 = 2.0. A synced path
         // also takes that span as its length, not the 1000 units between the two eyes.
         EXPECT_EQ(c.mfTotalTime, 2.0f);
         EXPECT_EQ(c.mfPathLength, 2.0f);
         EXPECT_TRUE(c.mbPlaying);
       }},
      {"cine:SetEntityRelative(hero:Self())",
       [](CineCameraMovableInst& c) { EXPECT_NE(c.mpRelativeEntity, nullptr); }},
      {"cine:SetFromToTime(4)", [](CineCameraMovableInst& c) { EXPECT_EQ(c.mfTotalTime, 4.0f); }},
      {"cine:StartTimedCameraShake(2, 0.5)",
       [](CineCameraMovableInst& c) {
         EXPECT_EQ(c.mfShakeAmplitude, 2.0f);
         EXPECT_EQ(c.mfShakeTime, 0.5f);
       }},
      {"cine:StartCameraShake(3)",
       [](CineCameraMovableInst& c) {
         EXPECT_EQ(c.mfShakeAmplitude, 3.0f);
         // A time of -1 marks a shake without an end, whereas 0, as after StopCameraShake, means
         // that none is running.
         EXPECT_EQ(c.mfShakeTime, -1.0f);
       }},
      {"cine:StopCameraShake()",
       [](CineCameraMovableInst& c) {
         EXPECT_EQ(c.mfShakeAmplitude, 0.0f);
         EXPECT_EQ(c.mfShakeTime, 0.0f);
       }},
      {"cine:Cut(loc_c:Self())",
       [](CineCameraMovableInst& c) {
         EXPECT_EQ(c.mCurEye, Vec3(1000, 100, 1000));
         // The hero was attached by the SetEntityRelative row, so this shows that a cut drops the
         // relative entity.
         EXPECT_EQ(c.mpRelativeEntity, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    vix::script::CompiledScript script;
    // Fatal, since a statement that failed to compile leaves nothing to execute or check.
    ASSERT_TRUE(vix::script::CompileScript(&names, c.statement, &script));
    EXPECT_TRUE(script.Execute());
    c.check(level.Cine());
  }
}

TEST(CineCamera, ALocatorFunctionWithoutALocatorAddsNothing) {
  CineScene level;
  CineCameraMovableInst& cine = level.Cine();
  cine.SetFromLocator(level.Find("loc_a"), 0.0f);
  // The null From call must not even clear the path begun by the line before: one point, one time
  // and loc_a's eye all survive.
  cine.SetFromLocator(nullptr, 1.0f);
  cine.SetToLocator(nullptr, 2.0f);
  EXPECT_EQ(cine.mEyePoints.size(), 1u);
  EXPECT_EQ(cine.mPointTimes.size(), 1u);
  EXPECT_EQ(cine.mFromEye, Vec3(0, 100, 0));
}

TEST(CineCamera, ResetForgetsThePath) {
  CineScene level;
  CineCameraMovableInst& cine = level.Cine();
  cine.SetFromLocator(level.Find("loc_a"), 0.0f);
  cine.SetToLocator(level.Find("loc_b"), 1.0f);
  cine.SetToLocator(level.Find("loc_c"), 2.0f);
  // Set by hand, without StartSyncedCameraPath, so that Reset has a nonzero value to clear.
  cine.miSynced = 1;
  cine.SetFromToTime(2.0f);
  // Comes after the path functions because starting a new path forgets the relative entity.
  cine.SetEntityRelative(level.Find("hero"));
  // Runs 0.5 of the 2 seconds, so Reset is called in the middle of the path rather than after its
  // end.
  level.Frame(0.5f);
  cine.Reset();
  EXPECT_EQ(cine.mfTimeLeft, 0.0f);
  EXPECT_EQ(cine.mfPathLength, 0.0f);
  EXPECT_TRUE(cine.mEyePoints.empty());
  EXPECT_TRUE(cine.mSegmentLengths.empty());
  EXPECT_TRUE(cine.mPointTimes.empty());
  EXPECT_EQ(cine.mEyePath.NumCVs(), 0);
  EXPECT_EQ(cine.mTargetPath.NumCVs(), 0);
  EXPECT_EQ(cine.mUpPath.NumCVs(), 0);
  EXPECT_EQ(cine.mpRelativeEntity, nullptr);
  EXPECT_EQ(cine.miSynced, 0);
  EXPECT_TRUE(cine.mbPlaying) << "only the world controller stops the playing";
}

} // namespace
