// Bone masks, animation states and applying a state to a pose.
#include "anim_testing.h"
#include "testing/death.h"
#include "vix/lev2/gfx/anim/animstate.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using vix::AddPooledString;
using Mat = vix::TMatrix4<float>;

using animtest::Translation;

TEST(XgmAnimMask, IsFortyBytesWithEveryBitSetWhenNew) {
  // 160 joints with two bits each take 320 bits, which is 40 bytes or the ten 32-bit words read
  // below.
  EXPECT_EQ(sizeof(XgmAnimMask), 40u);
  XgmAnimMask mask;
  uint32_t words[10];
  std::memcpy(words, mask.GetBytes(), 40);
  for (uint32_t word : words)
    EXPECT_EQ(word, 0xffffffffu);
  mask.DisableAll();
  // Joint 159 is the last one the mask covers, so this reads the final two bits of byte 39.
  EXPECT_EQ(mask.GetBits(159), 0);
  mask.EnableAll();
  std::memcpy(words, mask.GetBytes(), 40);
  for (uint32_t word : words)
    EXPECT_EQ(word, 0xffffffffu);
  XgmAnimState state;
  EXPECT_EQ(sizeof(state), 56u); // pointer, mask, frame, weight (52 with 32-bit pointers)
}

TEST(XgmAnimMask, TwoBitsPerJointAtTheirPlace) {
  XgmAnimMask mask;
  mask.DisableAll();
  // Joint 5 lies in byte 1 at bit 2, so the value 1 is stored as 1 << 2 = 0x04.
  mask.Enable(5, 1);
  EXPECT_EQ(mask.GetBits(5), 1);
  EXPECT_EQ(mask.GetBytes()[1], 0x04); // byte 5/4, bit 2*(5%4)
  // Check asks whether the stored and the given value share a bit: 1 and 2 share none, 1 and 3
  // share one, and nothing can match 0.
  EXPECT_FALSE(mask.Check(5, 2));
  EXPECT_TRUE(mask.Check(5, 3));
  EXPECT_FALSE(mask.Check(5, 0));
  // Enable adds bits to those already set, 1 | 2 = 3, and must leave the neighbouring joints in
  // the same byte alone.
  mask.Enable(5, 2);
  EXPECT_EQ(mask.GetBits(5), 3);
  EXPECT_EQ(mask.GetBits(4), 0);
  EXPECT_EQ(mask.GetBits(6), 0);
  // Disable clears only the bits it is given, so 3 without 1 leaves 2. With the value 0 neither
  // call changes anything.
  mask.Disable(5, 1);
  EXPECT_EQ(mask.GetBits(5), 2);
  mask.Disable(5, 0);
  mask.Enable(5, 0);
  EXPECT_EQ(mask.GetBits(5), 2);
  XgmAnimMask copy;
  copy = mask;
  EXPECT_EQ(std::memcmp(copy.GetBytes(), mask.GetBytes(), 40), 0);
}

TEST(XgmAnimMask, ByNameOnASkeleton) {
  XgmSkeleton skeleton;
  animtest::BuildSkeleton(skeleton, {"root", "arm"}, {-1, 0});
  XgmAnimMask mask;
  mask.DisableAll();
  testing::internal::CaptureStdout();
  mask.Enable(skeleton, AddPooledString("arm"), 2);
  mask.Enable(skeleton, AddPooledString("leg"), 0); // value 0: no lookup, no message
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(mask.GetBits(1), 2);
  EXPECT_TRUE(mask.Check(skeleton, AddPooledString("arm"), 2));
  EXPECT_EQ(mask.GetBits(skeleton, AddPooledString("arm")), 2);
  mask.Disable(skeleton, AddPooledString("arm"), 2);
  EXPECT_EQ(mask.GetBits(1), 0);

  testing::internal::CaptureStdout();
  // An unknown name is not fatal. Each of the four calls prints the message once, and the two
  // queries answer false and 0.
  mask.Enable(skeleton, AddPooledString("leg"), 3);
  mask.Disable(skeleton, AddPooledString("leg"), 3);
  EXPECT_FALSE(mask.Check(skeleton, AddPooledString("leg"), 3));
  EXPECT_EQ(mask.GetBits(skeleton, AddPooledString("leg")), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(4, ' ').replace(0, 4, "") +
                                                        "Bone does not exist: leg!\nBone does not exist: leg!\n"
                                                        "Bone does not exist: leg!\nBone does not exist: leg!\n");
}

TEST(XgmAnimMaskDeathTest, JointIndicesOutsideTheMaskStop) {
  XgmAnimMask mask;
  // Valid indices run from 0 to 159, so 160 and -1 are the first ones outside at either end.
  // Reading is checked like writing.
  EXPECT_DEATH(mask.Enable(160, 3), vixtest::AssertCondition("CHECK_BONE(iboneindex)"));
  EXPECT_DEATH(mask.Enable(-1, 3), vixtest::AssertCondition("CHECK_BONE(iboneindex)"));
  EXPECT_DEATH(mask.GetBits(200), vixtest::AssertCondition("CHECK_BONE(iboneindex)"));
}

TEST(XgmAnimState, BindAnimRewindsAndKeepsMaskAndWeight) {
  XgmAnimState state;
  EXPECT_EQ(state.GetAnim(), nullptr);
  EXPECT_EQ(state.mFrame, 0.0f);
  EXPECT_EQ(state.mWeight, 1.0f);
  EXPECT_EQ(state.mMask.GetBits(0), 3);
  XgmAnim anim;
  anim.SetNumFrames(4);
  // Frame, weight and mask are moved off their defaults first, so the checks can tell a value that
  // was kept from one that was reset.
  state.mFrame = 2.5f;
  state.mWeight = 0.25f;
  state.mMask.Disable(3, 1);
  state.BindAnim(&anim);
  EXPECT_EQ(state.GetAnim(), &anim);
  EXPECT_EQ(state.mFrame, 0.0f);
  EXPECT_EQ(state.mWeight, 0.25f);
  EXPECT_EQ(state.mMask.GetBits(3), 2);
  EXPECT_EQ(state.GetNumFrames(), 4);
}

// A pose of three joints and an animation that drives "hip" by a channel and
// "hip" and "knee" by its static pose; "tail" is not in the skeleton.
class ApplyAnimStateTest : public testing::Test {
protected:
  void SetUp() override {
    animtest::BuildSkeleton(mSkeleton, {"root", "hip", "knee"}, {-1, 0, 1});
    // "hip" moves along x in its channel (1, 2, 3) but along y in its static pose (9), so a test
    // can see which of the two was used. "knee" has only the static pose, and "root" has neither.
    ASSERT_TRUE(animtest::LoadBytes(mAnim, animtest::BuildFromText(R"(
frames 3
channel XgmDecompAnimChannel - hip Joint
sample 0 0 0 1 1 0 0 1
sample 0 0 0 1 2 0 0 1
sample 0 0 0 1 3 0 0 1
channel XgmDecompAnimChannel - tail Joint
sample 0 0 0 1 0 0 0 1  0 0 0 1 0 0 0 1  0 0 0 1 0 0 0 1
pose hip 0 0 0 1 0 9 0 1
pose knee 0 0 1 0 0 0 5 2
pose tail 0 0 0 1 0 0 0 1
)")));
  }

  XgmSkeleton mSkeleton;
  // Animation states keep a pointer to this animation, so it has to outlive them.
  XgmAnim mAnim;
};

TEST_F(ApplyAnimStateTest, ANewStateAddsNothing) {
  XgmSkelPose pose(mSkeleton);
  pose.BindPose();
  // No animation is bound, so GetAnim() is null here and the call has to leave the pose as it is.
  XgmAnimState state;
  pose.ApplyAnimState(&state);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(pose.RefBlend(i).miNumAnims, 0);
}

TEST_F(ApplyAnimStateTest, OneSamplePerJointFromTheChannelOrTheStaticPose) {
  XgmSkelPose pose(mSkeleton);
  pose.BindPose();
  XgmAnimState state;
  state.BindAnim(&mAnim);
  state.mFrame = 2.9f; // samples frame 2
  state.mWeight = 0.5f;
  // The capture shows that "tail", which the skeleton lacks, is skipped without a message.
  testing::internal::CaptureStdout();
  pose.ApplyAnimState(&state);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(pose.RefBlend(0).miNumAnims, 0);
  ASSERT_EQ(pose.RefBlend(1).miNumAnims, 1);
  // x = 3 is the channel's third sample. The static pose would have given x = 0 and y = 9, so the
  // channel wins when a joint has both.
  EXPECT_FLOAT_EQ(pose.RefBlend(1).mPoses[0].mTrans.x, 3.0f);
  EXPECT_FLOAT_EQ(pose.RefBlend(1).AnimWeight[0], 0.5f);
  EXPECT_EQ(pose.RefBlend(1).mMasks[0], 3);
  ASSERT_EQ(pose.RefBlend(2).miNumAnims, 1);
  EXPECT_FLOAT_EQ(pose.RefBlend(2).mPoses[0].mTrans.z, 5.0f);

  // A second state at frame 0 with the other half of the weight: blended.
  XgmAnimState second;
  // Binding leaves this state at frame 0, where x is 1. Half of 1 and half of the first state's 3
  // make 2, and the two weights add up to 1 as the blend demands.
  second.BindAnim(&mAnim);
  second.mWeight = 0.5f;
  pose.ApplyAnimState(&second);
  pose.ApplyBlends();
  EXPECT_FLOAT_EQ(pose.RefJointMatrix(1).GetTranslation().x, 2.0f);
}

TEST_F(ApplyAnimStateTest, MaskValuesChooseWhatASampleSets) {
  XgmSkelPose pose(mSkeleton);
  pose.BindPose();
  XgmAnimState state;
  state.BindAnim(&mAnim);
  state.mMask.DisableAll();
  state.mMask.Enable(2, 1); // knee: position only
  pose.ApplyAnimState(&state);
  EXPECT_EQ(pose.RefBlend(1).miNumAnims, 0);
  ASSERT_EQ(pose.RefBlend(2).miNumAnims, 1);
  EXPECT_EQ(pose.RefBlend(2).mMasks[0], 1);
  // Chained: knee gets the static position only, identity rotation and scale 1.
  pose.ApplyBlends();
  // The static pose of "knee" also has a half turn and scale 2, which mask value 1 keeps out. Its
  // parents hold identity, so chaining adds nothing.
  EXPECT_EQ(pose.RefJointMatrix(2), Translation(0, 0, 5));
}

using ApplyAnimStateDeathTest = ApplyAnimStateTest;

TEST_F(ApplyAnimStateDeathTest, FramesOutsideTheSamplesStop) {
  // The channel has samples 0 to 2. The fraction is dropped, so 2.9 is still valid in the test
  // above while 3.0 is already outside; negative frames end in the same assertion.
  for (float frame : {3.0f, 7.5f, -1.0f, -2.5f}) {
    XgmSkelPose pose(mSkeleton);
    pose.BindPose();
    XgmAnimState state;
    state.BindAnim(&mAnim);
    state.mFrame = frame;
    EXPECT_DEATH(pose.ApplyAnimState(&state), vixtest::AssertCondition("index < miAddIndex")) << frame;
  }
}

TEST_F(ApplyAnimStateDeathTest, AJointBeyondTheMaskStops) {
  XgmSkeleton wide;
  std::vector<std::string> names(161);
  std::vector<int> parents(161);
  for (int i = 0; i < 161; ++i) {
    names[size_t(i)] = "j" + std::to_string(i);
    parents[size_t(i)] = i - 1;
  }
  // Puts the only name shared with the animation at index 160, one past the last joint a mask can
  // hold. The stop comes from the mask lookup, not from the skeleton, which accepts 161 joints.
  names[160] = "knee";
  animtest::BuildSkeleton(wide, names, parents);
  XgmSkelPose pose(wide);
  pose.BindPose();
  XgmAnimState state;
  state.BindAnim(&mAnim);
  EXPECT_DEATH(pose.ApplyAnimState(&state), vixtest::AssertCondition("CHECK_BONE(iboneindex)"));
}

// The texture-coordinate item copies the matrix of the state's frame.
TEST(XgmMaterialInstItemUvXf, CopiesTheCurrentFramesMatrix) {
  XgmMatrixAnimChannel channel;
  channel.ReserveFrames(2);
  channel.AddFrame(Translation(1, 0, 0));
  channel.AddFrame(Translation(2, 0, 0));
  XgmAnimState state;
  // The item takes only the frame from the state, so no animation needs to be bound. Frame 1.7
  // picks matrix 1, the second one.
  state.mFrame = 1.7f;
  XgmMaterialInstItem_UvXf item(&state, &channel);
  EXPECT_EQ(item.GetMatrix(), Mat());
  item.Set();
  EXPECT_EQ(item.GetMatrix(), Translation(2, 0, 0));
  // The item keeps the state's address and reads the frame at each Set(), so changing the state is
  // enough. Two matrices were added, which makes index 2 the first invalid one.
  state.mFrame = 2.0f;
  EXPECT_DEATH(item.Set(), vixtest::AssertCondition("index < miAddIndex"));
}

} // namespace
