// Model instances: the mesh mask over the mesh table's name order, and the
// pose bound on the model's skeleton.
#include "model_testing.h"
#include "testing/death.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace vix::lev2;
using vix::AddPooledString;

// A model of `count` meshes named m00, m01, ... (name order = index order).
void AddMeshes(XgmModel& model, int count) {
  for (int i = 0; i < count; ++i) {
    auto* mesh = new XgmMesh();
    char name[16];
    std::snprintf(name, sizeof(name), "m%02d", i);
    mesh->SetMeshName(AddPooledString(name));
    model.AddMesh(mesh);
  }
}

TEST(ModelInst, ANewInstanceShowsEveryMeshOfItsModel) {
  XgmModel model;
  AddMeshes(model, 5);
  XgmModelInst inst(&model);
  for (int k = 0; k < 5; ++k)
    EXPECT_TRUE(inst.IsMeshEnabled(k)) << k;
  for (int k : {5, 127, 128, -1})
    EXPECT_FALSE(inst.IsMeshEnabled(k)) << k;
  EXPECT_TRUE(inst.IsAnyMeshEnabled());
  EXPECT_EQ(inst.GetXgmModel(), &model);
}

TEST(ModelInst, MaskOperationsByIndexAndByName) {
  XgmModel model;
  AddMeshes(model, 12);
  XgmModelInst inst(&model);
  inst.DisableAllMeshes();
  EXPECT_FALSE(inst.IsAnyMeshEnabled());
  inst.EnableMesh(3);
  inst.EnableMesh(9);
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(inst.IsMeshEnabled(k), k == 3 || k == 9) << k;
  inst.DisableMeshByName(AddPooledString("m09"));
  EXPECT_FALSE(inst.IsMeshEnabledByName(AddPooledString("m09")));
  EXPECT_TRUE(inst.IsMeshEnabledByName(AddPooledString("m03")));
  // Names the model lacks change nothing and are never enabled.
  inst.EnableMeshByName(AddPooledString("absent"));
  inst.DisableMeshByName(AddPooledString("absent"));
  EXPECT_FALSE(inst.IsMeshEnabledByName(AddPooledString("absent")));
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(inst.IsMeshEnabled(k), k == 3) << k;
  inst.EnableMeshByName(AddPooledString("m11"));
  EXPECT_TRUE(inst.IsMeshEnabled(11));
  inst.EnableAllMeshes();
  inst.DisableMesh(0);
  EXPECT_FALSE(inst.IsMeshEnabled(0));
  EXPECT_TRUE(inst.IsMeshEnabled(1));
  // The last of the 128 bits can be switched (beyond the mesh count, it shows nothing).
  inst.DisableMesh(127);
  inst.EnableMesh(127);
}

TEST(ModelInst, AOneMeshModelAlwaysHasAMeshEnabled) {
  XgmModel model;
  AddMeshes(model, 1);
  XgmModelInst inst(&model);
  inst.DisableAllMeshes();
  EXPECT_FALSE(inst.IsMeshEnabled(0));
  EXPECT_TRUE(inst.IsAnyMeshEnabled());
}

TEST(ModelInst, ThePoseIsTheBindPoseOfTheModelsSkeleton) {
  XgmModel model;
  ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(R"(
joint root -1
bind 1 0 0 0  0 1 0 0  0 0 1 0  0 0 3 1
joint tip 0
bind 1 0 0 0  0 1 0 0  0 0 1 0  1 0 0 1
bone 0 1
)")));
  XgmModelInst inst(&model);
  EXPECT_EQ(inst.GetNumJoints(), 2);
  EXPECT_EQ(&inst.RefLocalPose().GetSkeleton(), &model.RefSkel());
  ASSERT_EQ(inst.RefLocalPose().GetNumMatrices(), 2);
  // Chained along the bone: the tip sits at its bind offset from the root.
  const vix::TVector3<float> tip = inst.RefLocalPose().RefJointMatrix(1).GetTranslation();
  EXPECT_FLOAT_EQ(tip.x, 1.0f);
  EXPECT_FLOAT_EQ(tip.z, 3.0f);
}

TEST(ModelInst, ASkeletonWithoutJointsCountsOneJoint) {
  XgmModel model;
  XgmModelInst inst(&model);
  EXPECT_EQ(inst.GetNumJoints(), 1);
}

TEST(ModelInstDeathTest, MeshIndicesOutsideTheMaskStop) {
  XgmModel model;
  AddMeshes(model, 2);
  XgmModelInst inst(&model);
  const std::string expected = vixtest::AssertCondition("icharindex<knummaskbytes");
  for (int index : {128, 1000, -1, -8, -1000}) {
    SCOPED_TRACE(index);
    EXPECT_DEATH(inst.EnableMesh(index), expected);
    EXPECT_DEATH(inst.DisableMesh(index), expected);
  }
}

TEST(ModelInstDeathTest, ANullModelStops) {
  EXPECT_DEATH(XgmModelInst inst(nullptr), vixtest::AssertCondition("Model!=0"));
}

} // namespace
