// Skeletons, poses, blending, chaining and bounds.
#include "anim_testing.h"
#include "testing/death.h"
#include "vix/lev2/gfx/anim/skeleton.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using vix::AddPooledString;
using Mat = vix::TMatrix4<float>;

using animtest::Translation;

// Allows an absolute error of 1e-5 per element, since matrices built from rotations and products
// carry rounding that an exact comparison would reject. The row and column are printed with a
// failure.
void ExpectNear(const Mat& a, const Mat& b, float eps = 1e-5f) {
  for (int iy = 0; iy < 4; ++iy)
    for (int ix = 0; ix < 4; ++ix)
      EXPECT_NEAR(a.GetElemYX(iy, ix), b.GetElemYX(iy, ix), eps) << iy << "," << ix;
}

TEST(XgmSkeleton, JointsNamesParentsAndBones) {
  XgmSkeleton skeleton;
  EXPECT_EQ(skeleton.GetRootIndex(), -1);
  // The helper adds one bone for each joint whose parent is not negative, so three joints give the
  // two bones 0-1 and 1-2. It also moves the root index from -1 to the first bone's parent, 0.
  animtest::BuildSkeleton(skeleton, {"root", "spine", "head"}, {-1, 0, 1});
  EXPECT_EQ(skeleton.GetNumJoints(), 3);
  EXPECT_EQ(skeleton.GetJointIndex(AddPooledString("spine")), 1);
  EXPECT_EQ(skeleton.GetJointIndex(AddPooledString("tail")), -1);
  EXPECT_EQ(skeleton.GetJointParent(2), 1);
  EXPECT_EQ(skeleton.GetNumBones(), 2);
  EXPECT_EQ(skeleton.GetBone(1).miChild, 2);
  EXPECT_EQ(skeleton.GetRootIndex(), 0);
  EXPECT_EQ(skeleton.RefBindMatrix(2), Mat());
  EXPECT_EQ(skeleton.RefInverseBindMatrix(2), Mat());
}

TEST(XgmSkeletonDeathTest, ADuplicateJointNameStops) {
  XgmSkeleton skeleton;
  skeleton.SetNumJoints(2);
  skeleton.AddJoint(0, -1, AddPooledString("a"));
  // The name table holds one entry per key, so a second joint named "a" has to stop even though
  // its index is free. The statement runs in a child process, which leaves this skeleton with its
  // one joint.
  EXPECT_DEATH(skeleton.AddJoint(1, 0, AddPooledString("a")),
               vixtest::AssertMessage("lut is a singlekey lut and can not have multiple items with the same key, "
                                      "use EKEYPOLICY_MULTILUT if you want a multilut"));
}

TEST(XgmSkeleton, DumpPrintsEveryPart) {
  XgmSkeleton skeleton;
  // The names run against alphabetical order, so the name map (a, then b) and the name vector in
  // joint order (b, then a) print differently and cannot be mixed up.
  animtest::BuildSkeleton(skeleton, {"b", "a"}, {-1, 0});
  // A translation sits in the last matrix row, so it shows as "1 2 3 1" at the end of the dump.
  // The inverse bind matrix keeps its identity: writing the bind matrix does not update it.
  skeleton.RefBindMatrix(1) = Translation(1, 2, 3);
  testing::internal::CaptureStdout();
  skeleton.Dump();
  std::string out = testing::internal::GetCapturedStdout();
  // The address is not compared.
  ASSERT_EQ(out.rfind("SkelDump this<", 0), 0u);
  // Cuts the output after the first line, which holds the address that changes from run to run.
  out = out.substr(out.find(">\n") + 2);
  const std::string id = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";
  EXPECT_EQ(out, " numjoints<2>\n rootindex<0>\n"
                 " jointnamemap<0> <a>:<1>\n jointnamemap<1> <b>:<0>\n"
                 " jointnamevect<0> <b>\n jointnamevect<1> <a>\n"
                 " bone<0> p<0> c<1>\n"
                 "   topmat< " + id + ">\n   bindmat< " + id + ">\n"
                 "  joint<0>\n   parent<-1>\n   flags<00000000>\n   mat< " + id + ">\n   irmat< " + id + ">\n"
                 "  joint<1>\n   parent<0>\n   flags<00000000>\n   mat< 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 >\n"
                 "   irmat< " + id + ">\n");
}

TEST(XgmSkelPose, AnEmptySkeletonGivesOneIdentityMatrix) {
  XgmSkeleton skeleton;
  XgmSkelPose pose(skeleton);
  // Even without joints the pose keeps one matrix and one blend record, so index 0 is valid.
  EXPECT_EQ(pose.GetNumMatrices(), 1);
  EXPECT_EQ(pose.RefJointMatrix(0), Mat());
  EXPECT_EQ(pose.RefBlend(0).miNumAnims, 0);
  EXPECT_EQ(pose.GetBoundingSphere().w, 1.0f);
}

TEST(XgmSkelPose, BindPoseChainsTheBindMatricesUnderTheTopMatrix) {
  XgmSkeleton skeleton;
  animtest::BuildSkeleton(skeleton, {"root", "spine", "head"}, {-1, 0, 1});
  skeleton.RefBindMatrix(0) = Translation(1, 0, 0);
  skeleton.RefBindMatrix(1) = Translation(0, 2, 0);
  Mat turn;
  turn.SetRotateZ(float(M_PI / 2)); // turns +x into +y
  // The left factor acts first: the head is turned in place and then moved 3 along z. In the
  // opposite order the turn would also rotate the offset.
  skeleton.RefBindMatrix(2) = turn * Translation(0, 0, 3);
  skeleton.RefTopMatrix() = Translation(0, 0, 10);
  XgmSkelPose pose(skeleton);
  pose.BindPose();
  pose.ApplyBlends();
  // The top matrix is applied after the root's bind matrix: (1, 0, 0) plus (0, 0, 10). The spine
  // then adds 2 in y to this result.
  ExpectNear(pose.RefJointMatrix(0), Translation(1, 0, 10));
  ExpectNear(pose.RefJointMatrix(1), Translation(1, 2, 10));
  Mat head = turn;
  // The head's own offset of 3 along z lands on the spine's (1, 2, 10), giving (1, 2, 13). The
  // spine has no rotation, so the head's turn comes through unchanged.
  head.SetTranslation(1, 2, 13);
  ExpectNear(pose.RefJointMatrix(2), head);
  // The root's translation does not widen the box.
  const auto& box = pose.GetBoundingBox();
  // Only spine and head count. Had the root at (1, 0, 10) been included, the minimum y would be 0
  // instead of 2.
  EXPECT_EQ(box.Min(), vix::TVector3<float>(1, 2, 10));
  EXPECT_EQ(box.Max(), vix::TVector3<float>(1, 2, 13));
  // The box runs from z = 10 to z = 13 and has no extent in x and y, so the sphere's centre is at
  // 11.5 and its radius is half of 3.
  EXPECT_FLOAT_EQ(pose.GetBoundingSphere().z, 11.5f);
  EXPECT_FLOAT_EQ(pose.GetBoundingSphere().w, 1.5f);
  EXPECT_FLOAT_EQ(box.Plane(0).GetD(), -1.0f);
  // World pose: each model-space matrix times the world matrix.
  XgmWorldPose world(skeleton, pose, Translation(0, 0, -10));
  ASSERT_EQ(world.GetNumMatrices(), 3);
  ExpectNear(world.RefMatrix(1), Translation(1, 2, 0));
}

TEST(XgmSkelPose, ARootOfMinusOneLeavesMatricesAndInvertedBounds) {
  XgmSkeleton skeleton;
  // Set up by hand, because BuildSkeleton would set the root index as soon as there is a bone, and
  // this case needs it to stay -1.
  skeleton.SetNumJoints(2);
  skeleton.AddJoint(0, -1, AddPooledString("a"));
  skeleton.AddJoint(1, 0, AddPooledString("b"));
  skeleton.AddBone({0, 1});
  skeleton.RefBindMatrix(1) = Translation(0, 5, 0);
  XgmSkelPose pose(skeleton);
  pose.BindPose();
  pose.ApplyBlends();
  EXPECT_EQ(pose.RefJointMatrix(1), Translation(0, 5, 0));
  // No joint has widened the box, so it keeps its start values with the minimum above the maximum.
  // Code that reads the bounds must expect this for a skeleton without a root index.
  EXPECT_EQ(pose.GetBoundingBox().Min(), vix::TVector3<float>(FLT_MAX, FLT_MAX, FLT_MAX));
  EXPECT_EQ(pose.GetBoundingBox().Max(), vix::TVector3<float>(-FLT_MAX, -FLT_MAX, -FLT_MAX));
  EXPECT_EQ(pose.GetBoundingSphere().x, 0.0f);
  // The centre is 0 because the two limits cancel, while their difference overflows float and
  // makes the radius infinite.
  EXPECT_TRUE(std::isinf(pose.GetBoundingSphere().w));
}

TEST(XgmSkelPose, ChildBeforeParentChainsWithTheLocalParent) {
  XgmSkeleton skeleton;
  skeleton.SetNumJoints(3);
  for (int i = 0; i < 3; ++i)
    skeleton.AddJoint(i, i - 1, AddPooledString(std::string(1, char('p' + i)).c_str()));
  // Bones are chained in list order. Here joint 2 is joined to joint 1 while that still holds its
  // local x = 1, giving 1 + 1 = 2 instead of 3; only then does joint 1 become 2. Bones therefore
  // have to be added parent first for a correct chain.
  skeleton.AddBone({1, 2});
  skeleton.AddBone({0, 1});
  skeleton.SetRootIndex(0);
  for (int i = 0; i < 3; ++i)
    skeleton.RefBindMatrix(i) = Translation(1, 0, 0);
  XgmSkelPose pose(skeleton);
  pose.BindPose();
  pose.ApplyBlends();
  EXPECT_EQ(pose.RefJointMatrix(2), Translation(2, 0, 0));
  EXPECT_EQ(pose.RefJointMatrix(1), Translation(2, 0, 0));
}

// Composing single samples by mask value.
TEST(XgmSkelPose, OneSampleComposesByMaskValue) {
  const DecompMatrix s = animtest::Decomp(0, 0, std::sqrt(0.5f), std::sqrt(0.5f), 1, 2, 3, 2);
  Mat rot = s.mRot.ToMatrix();
  Mat scale;
  scale.SetScale(2.0f);
  struct Row {
    int mask;
    Mat expected;
  };
  const Mat before = Translation(9, 9, 9);
  // Bit 1 sets the position, bit 2 sets rotation and scale together, and 3 sets both. Parts that
  // are not set become identity, except with mask 0, which leaves the matrix alone.
  const Row rows[] = {{3, scale * rot * Translation(1, 2, 3)}, {2, scale * rot}, {1, Translation(1, 2, 3)}, {0, before}};
  for (const Row& row : rows) {
    // Starts from a matrix that is not identity, so that "left alone" and "reset to identity" give
    // different results for mask 0.
    Mat out = before;
    XgmSkelPose::ComposeSample(out, s, row.mask);
    ExpectNear(out, row.expected);
  }
}

TEST(XgmSkelPose, TwoSamplesBlendRotationPositionAndScale) {
  XgmJointBlend blend;
  const float h = std::sqrt(0.5f);
  // Equal weights on the identity and a quarter turn about z: the scales 1 and 3 meet at 2, the
  // positions at (1, 2, 3).
  blend.AddBlend(animtest::Decomp(0, 0, 0, 1, 0, 0, 0, 1), 0.5f, 3);
  blend.AddBlend(animtest::Decomp(0, 0, h, h, 2, 4, 6, 3), 0.5f, 3);
  Mat out;
  XgmSkelPose::ComposeBlend(out, blend);
  Mat scale;
  scale.SetScale(2.0f);
  // The expected rotation is the plain average of the quaternion components, (0, 0, h/2, (1 +
  // h)/2). Its length is about 0.92, not 1.
  const Mat expected = scale * vix::TQuaternion<float>(0, 0, h / 2, (1 + h) / 2).ToMatrix() * Translation(1, 2, 3);
  ExpectNear(out, expected);
}

TEST(XgmSkelPose, APositionOnlySampleTakesTheOtherSamplesRotation) {
  XgmJointBlend blend;
  const float h = std::sqrt(0.5f);
  // Mask 1 lets only the position count, so this sample's half turn and scale 5 must not show. The
  // positions still blend by weight: 0.25 * 0 + 0.75 * 4 = 3.
  blend.AddBlend(animtest::Decomp(1, 0, 0, 0, 0, 0, 0, 5), 0.25f, 1);
  blend.AddBlend(animtest::Decomp(0, 0, h, h, 4, 0, 0, 3), 0.75f, 3);
  Mat out;
  XgmSkelPose::ComposeBlend(out, blend);
  Mat scale;
  scale.SetScale(3.0f);
  ExpectNear(out, scale * vix::TQuaternion<float>(0, 0, h, h).ToMatrix() * Translation(3, 0, 0));

  // Neither sample sets rotation: identity and scale 1; a weight beyond 1 is clamped by the lerp.
  XgmJointBlend positions;
  // The weights add up to 1 and pass the sum check. Without the clamp x would be 8 * 1.005 = 8.04.
  positions.AddBlend(animtest::Decomp(0, 0, 1, 0, 0, 0, 0, 5), -0.005f, 1);
  positions.AddBlend(animtest::Decomp(0, 0, 1, 0, 8, 0, 0, 5), 1.005f, 1);
  XgmSkelPose::ComposeBlend(out, positions);
  ExpectNear(out, Translation(8, 0, 0));
}

TEST(XgmSkelPose, OneMaskOneSampleGetsTranslationOnlyThroughThePose) {
  XgmSkeleton skeleton;
  animtest::BuildSkeleton(skeleton, {"a"}, {-1});
  skeleton.RefBindMatrix(0) = Translation(7, 7, 7);
  XgmSkelPose pose(skeleton);
  pose.BindPose();
  // Mask 1 drops the half turn about y and the scale 4. The sample replaces the bind matrix
  // instead of adding to it, so nothing of (7, 7, 7) remains.
  pose.RefBlend(0).AddBlend(animtest::Decomp(0, 1, 0, 0, 1, 2, 3, 4), 1.0f, 1);
  pose.ApplyBlends();
  EXPECT_EQ(pose.RefJointMatrix(0), Translation(1, 2, 3));
  // The next BindPose clears the pending samples.
  pose.BindPose();
  EXPECT_EQ(pose.RefBlend(0).miNumAnims, 0);
  pose.ApplyBlends();
  EXPECT_EQ(pose.RefJointMatrix(0), Translation(7, 7, 7));
}

using XgmSkelPoseDeathTest = testing::Test;

TEST_F(XgmSkelPoseDeathTest, WeightsThatDoNotAddUpToOneStop) {
  XgmJointBlend blend;
  // 0.7 + 0.2 misses 1 by 0.1, ten times the allowed 0.01.
  blend.AddBlend(DecompMatrix(), 0.7f, 3);
  blend.AddBlend(DecompMatrix(), 0.2f, 3);
  Mat out;
  EXPECT_DEATH(XgmSkelPose::ComposeBlend(out, blend),
               vixtest::AssertCondition("std::fabs(AnimWeight[0]+AnimWeight[1]-1.0f) < CReal(0.01f)"));
}

TEST_F(XgmSkelPoseDeathTest, AThirdSampleStops) {
  XgmJointBlend blend;
  blend.AddBlend(DecompMatrix(), 0.5f, 3);
  blend.AddBlend(DecompMatrix(), 0.5f, 3);
  // A record has room for two samples. The third must stop before it is written past the end of
  // the arrays.
  EXPECT_DEATH(blend.AddBlend(DecompMatrix(), 0.5f, 3), vixtest::AssertCondition("miNumAnims < kmaxblendanims"));
}

TEST_F(XgmSkelPoseDeathTest, ARecordWithAnOddCountStops) {
  XgmJointBlend blend;
  // Writes the count directly, because AddBlend would already stop at a third sample and
  // ComposeBlend's own check would not be reached.
  blend.miNumAnims = 3;
  Mat out;
  EXPECT_DEATH(XgmSkelPose::ComposeBlend(out, blend), vixtest::AssertCondition("false"));
}

} // namespace
