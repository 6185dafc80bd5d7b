// The player-follow vishack on one entity: the display point's glide toward
// the character's true position, the release within one step, the drawn
// position it overrides, and the cases without a step or a simple movable.
#include "common/components/control/PlayerFollowVishack.h"
#include "common/components/control/SimpleMovable.h"
#include "component_harness.h"

#include <gtest/gtest.h>

namespace {

using tolv::ent::PlayerFollowVishackComponentData;
using tolv::ent::PlayerFollowVishackComponentInst;
using tolv::ent::SimpleMovableData;
using tolv::ent::SimpleMovableInst;
using Vec3 = vix::TVector3<float>;

class VishackTest : public ::testing::Test {
protected:
  VishackTest() : mHarness("follower") {}

  // The character with a simple movable standing at p and its vishack.
  void Build(const Vec3& p, bool movable = true) {
    if (movable) {
      mpMovable = mHarness.Add<SimpleMovableInst>(mMovableData);
      mpMovable->Warp(p);
    }
    mpVishack = mHarness.Add<PlayerFollowVishackComponentInst>(mVishackData);
    SetDrawn(p);
  }
  Vec3 Drawn() {
    Vec3 out;
    mHarness.GetEntity().GetDagNode().GetTransformNode().GetTransform()->GetPosition(out);
    return out;
  }
  void SetDrawn(const Vec3& p) { mHarness.GetEntity().GetDagNode().GetTransformNode().GetTransform()->SetPosition(p); }

  comptest::EntityHarness mHarness;
  SimpleMovableData mMovableData;
  PlayerFollowVishackComponentData mVishackData;
  SimpleMovableInst* mpMovable = nullptr;
  PlayerFollowVishackComponentInst* mpVishack = nullptr;
};

TEST_F(VishackTest, ClassFamilyAndStart) {
  EXPECT_STREQ(PlayerFollowVishackComponentData::GetClassStatic()->Name().c_str(), "PlayerFollowVishackComponentData");
  EXPECT_STREQ(PlayerFollowVishackComponentInst::GetClassStatic()->Name().c_str(), "PlayerFollowVishackComponentInst");
  EXPECT_STREQ(mVishackData.GetFamily().c_str(), "vishack");
  Build(Vec3(1, 2, 3));
  EXPECT_FALSE(mpVishack->mbWarping);
  EXPECT_EQ(mpVishack->mDisplayPoint, Vec3(0, 0, 0));
  EXPECT_EQ(mpVishack->data, &mVishackData);
  mpVishack->StartWarp(Vec3(5, 5, 5));
  mpVishack->Start(&mHarness.GetScene(), vix::TMatrix4<float>());
  EXPECT_FALSE(mpVishack->IsWarping());
}

// A warp of 3000 units along x at 1/30 second: the display point moves 50
// units an update; the 60th update finds 50 units or less left, releases
// and still draws the character 50 short of its place.
TEST_F(VishackTest, GlidesFiftyUnitsAFrameAndReleasesWithinOneStep) {
  Build(Vec3(3000, 0, 0));
  mpVishack->StartWarp(Vec3(0, 0, 0));
  const float dt = 1.0f / 30.0f;
  for (int update = 1; update <= 59; ++update) {
    mpVishack->Update(dt);
    ASSERT_TRUE(mpVishack->IsWarping()) << update;
    // Drawn where the point stood before this update's step.
    EXPECT_NEAR(Drawn().x, 50.0f * float(update - 1), 0.01f) << update;
    EXPECT_NEAR(mpVishack->GetDisplayPoint().x, 50.0f * float(update), 0.01f) << update;
    EXPECT_EQ(Drawn().y, 0.0f);
    EXPECT_EQ(Drawn().z, 0.0f);
  }
  mpVishack->Update(dt);
  EXPECT_FALSE(mpVishack->IsWarping());
  EXPECT_NEAR(Drawn().x, 2950.0f, 0.01f);
  // Released: the drawn position is left to the navigatable again.
  SetDrawn(Vec3(3000, 0, 0));
  mpVishack->Update(dt);
  EXPECT_EQ(Drawn(), Vec3(3000, 0, 0));
}

TEST_F(VishackTest, GlidesAlongTheDiagonalAtTheSameSpeed) {
  Build(Vec3(300, 400, 0)); // 500 away
  mpVishack->StartWarp(Vec3(0, 0, 0));
  mpVishack->Update(0.1f); // 150 along (0.6, 0.8)
  EXPECT_NEAR(mpVishack->GetDisplayPoint().x, 90.0f, 1e-3f);
  EXPECT_NEAR(mpVishack->GetDisplayPoint().y, 120.0f, 1e-3f);
  EXPECT_TRUE(mpVishack->IsWarping());
}

TEST_F(VishackTest, AWarpOntoTheSamePointReleasesOnTheFirstUpdate) {
  Build(Vec3(10, 20, 30));
  mpVishack->StartWarp(Vec3(10, 20, 30));
  SetDrawn(Vec3(0, 0, 0));
  mpVishack->Update(1.0f / 30.0f);
  EXPECT_FALSE(mpVishack->IsWarping());
  EXPECT_EQ(Drawn(), Vec3(10, 20, 30));
}

TEST_F(VishackTest, AZeroStepHoldsThePointAndKeepsWarping) {
  Build(Vec3(100, 0, 0));
  mpVishack->StartWarp(Vec3(0, 0, 0));
  for (int i = 0; i < 3; ++i)
    mpVishack->Update(0.0f);
  EXPECT_TRUE(mpVishack->IsWarping());
  EXPECT_EQ(mpVishack->GetDisplayPoint(), Vec3(0, 0, 0));
  EXPECT_EQ(Drawn(), Vec3(0, 0, 0));
}

TEST_F(VishackTest, WithoutASimpleMovableTheWarpEndsAtOnceAndNothingIsDrawnDifferently) {
  Build(Vec3(7, 8, 9), false);
  mpVishack->StartWarp(Vec3(0, 0, 0));
  mpVishack->Update(1.0f / 30.0f);
  EXPECT_FALSE(mpVishack->IsWarping());
  EXPECT_EQ(Drawn(), Vec3(7, 8, 9));
}

TEST_F(VishackTest, TheSceneUpdateUsesTheScenesStep) {
  Build(Vec3(1000, 0, 0));
  mpVishack->StartWarp(Vec3(0, 0, 0));
  mHarness.GetScene().mfDeltaTime = 0.2f;
  static_cast<vix::ent::ComponentInst*>(mpVishack)->Update(&mHarness.GetScene());
  EXPECT_NEAR(mpVishack->GetDisplayPoint().x, 300.0f, 1e-3f);
}

} // namespace
