// Drawing models: the rigid draw of a sub-mesh, the skinned draw of one
// cluster and the skinned draw at several placements, seen from a target that
// records its indexed draws and a material that counts its pass calls.
#include "model_testing.h"
#include "testing/death.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using modeltest::ModelTestMaterial;
using vix::TMatrix4;
using vix::TVector4;

// Stands in for a real device: each indexed draw is recorded together with the model matrix and
// modulation colour in force at that moment, so tests can check the order and the state of the
// draws.
class IndexedDrawTarget : public GfxTargetDummy {
public:
  struct Draw {
    const VertexBufferBase* vb;
    const IndexBufferBase* ib;
    EPrimitiveType type;
    TMatrix4<float> model;
    TVector4<float> color;
  };
  void DrawIndexedPrimitiveEML(VertexBufferBase& vb, IndexBufferBase& ib, EPrimitiveType type, int, int) override {
    // Matrix and colour are stored by value because the model pops both stacks again after
    // drawing. The two integer arguments are not recorded.
    draws.push_back({&vb, &ib, type, RefMMatrix(), RefModColor()});
  }
  std::vector<Draw> draws;
};

// The sub-mesh "skin" has three clusters with 2, 1 and 1 primitive groups, 4 in all. Just the
// middle cluster binds joints, "arm" and then "root", and the inverse bind of "arm" moves by -1 in
// y. The sub-mesh "none" has no material.
const char* const kThreeClusters = R"(
joint root -1
joint arm 0
inverse 1 0 0 0  0 1 0 0  0 0 1 0  0 -1 0 1
bone 0 1
bonespercluster 2
material skin ModelTestMaterial
mesh body
submesh skin
cluster EVTXSTREAMFMT_V12N6C2T4
vertex 0 0 0 s:0 s:0 s:0 s:0 s:0 s:0
group EPRIM_POINTS 0
group EPRIM_LINES 0 0
cluster EVTXSTREAMFMT_V12N6C2T4
vertex 0 0 0 s:0 s:0 s:0 s:0 s:0 s:0
group EPRIM_POINTS 0
joints arm root
cluster EVTXSTREAMFMT_V12N6C2T4
vertex 0 0 0 s:0 s:0 s:0 s:0 s:0 s:0
group EPRIM_TRIANGLES 0 0 0
submesh none
)";

class ModelDraw : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(kThreeClusters)));
    material = static_cast<ModelTestMaterial*>(model.GetMaterial(0));
    sel.mpMesh = model.GetMesh(0);
    sel.mpSubMesh = sel.mpMesh->GetSubMesh(0);
    // The middle cluster is the one with joint bindings. RenderSkinned draws this cluster alone,
    // while the other two draws go through the whole sub-mesh.
    sel.mpCluster = &sel.mpSubMesh->RefCluster(1);
    // Differs from the identity, so a draw made without the placement would show up in the
    // recorded matrix.
    world.SetTranslation(5.0f, 6.0f, 7.0f);
  }
  // Every matrix and colour pushed during a draw has to be popped again, also when the draw ends
  // early; otherwise later draws would inherit them.
  void ExpectStacksBalanced() {
    EXPECT_EQ(target.GetMStackDepth(), 0);
    EXPECT_EQ(target.GetModColorStackDepth(), 0);
  }
  // The counters add up over the material's life, so this holds after exactly one draw call in a
  // test. However many clusters are drawn, they share one block and one pass.
  void ExpectOneBlock() {
    EXPECT_EQ(material->miBeginBlocks, 1);
    EXPECT_EQ(material->miBeginPasses, 1);
    EXPECT_EQ(material->miEndPasses, 1);
    EXPECT_EQ(material->miEndBlocks, 1);
  }

  XgmModel model;
  ModelTestMaterial* material = nullptr;
  IndexedDrawTarget target;
  RenderDrawContext ctx;
  XgmClusterSelection sel;
  TMatrix4<float> world;
  TVector4<float> color{0.5f, 0.25f, 1.0f, 1.0f};
};

TEST_F(ModelDraw, TheRigidDrawDrawsEveryGroupOfEveryClusterOfTheSubMesh) {
  model.RenderRigid(color, world, &target, &ctx, &sel);
  ASSERT_EQ(target.draws.size(), 4u);
  const XgmSubMesh& submesh = *sel.mpSubMesh;
  // Draws 0 and 1 are the two groups of cluster 0, draw 2 is cluster 1 and draw 3 is cluster 2.
  EXPECT_EQ(target.draws[0].ib, submesh.RefCluster(0).RefPrimGroup(0).GetIndexBuffer());
  EXPECT_EQ(target.draws[1].type, EPRIM_LINES);
  EXPECT_EQ(target.draws[2].vb, submesh.RefCluster(1).GetVertexBuffer());
  EXPECT_EQ(target.draws[3].type, EPRIM_TRIANGLES);
  EXPECT_EQ(target.draws[3].model, world);
  EXPECT_EQ(target.draws[3].color, color);
  EXPECT_EQ(target.GetCurMaterial(), material);
  ExpectOneBlock();
  ExpectStacksBalanced();
}

TEST_F(ModelDraw, ADeclinedPassDrawsNothingButEndsThePassAndTheBlock) {
  material->mbDecline = true;
  model.RenderRigid(color, world, &target, &ctx, &sel);
  // No instance is passed: the declined pass ends the call before a pose is needed.
  model.RenderSkinned(nullptr, color, world, &target, &ctx, &sel);
  model.RenderMultipleSkinned(nullptr, color, &world, 1, &target, &ctx, &sel);
  EXPECT_TRUE(target.draws.empty());
  // Each of the three calls begins one pass and ends it, although nothing is drawn in between.
  EXPECT_EQ(material->miBeginPasses, 3);
  EXPECT_EQ(material->miEndPasses, 3);
  EXPECT_EQ(material->miEndBlocks, 3);
  EXPECT_EQ(material->miBinds, 0);
  ExpectStacksBalanced();
}

TEST_F(ModelDraw, ASubMeshWithoutMaterialDrawsNothing) {
  // Index 1 goes with the second sub-mesh selected below, and it is the highest valid one, as the
  // mesh has two sub-meshes.
  ctx.imat = 1;
  sel.mpSubMesh = sel.mpMesh->GetSubMesh(1);
  XgmModelInst inst(&model);
  model.RenderRigid(color, world, &target, &ctx, &sel);
  model.RenderSkinned(&inst, color, world, &target, &ctx, &sel);
  model.RenderMultipleSkinned(&inst, color, &world, 1, &target, &ctx, &sel);
  EXPECT_TRUE(target.draws.empty());
  // Unlike a declined pass, a missing material means that no block is begun at all.
  EXPECT_EQ(material->miBeginBlocks, 0);
  ExpectStacksBalanced();
}

TEST_F(ModelDraw, TheSkinnedDrawHandsInverseBindTimesPosePerBinding) {
  material->mbGiveApplicator = true;
  XgmModelInst inst(&model);
  // Joint 1 is "arm", the first binding of the selected cluster.
  inst.RefLocalPose().RefJointMatrix(1).SetTranslation(0.0f, 3.0f, 0.0f);
  model.RenderSkinned(&inst, color, world, &target, &ctx, &sel);
  ASSERT_EQ(target.draws.size(), 1u);
  EXPECT_EQ(target.draws[0].vb, sel.mpCluster->GetVertexBuffer());
  EXPECT_EQ(target.draws[0].model, world);
  ASSERT_EQ(material->mApplicator.applied.size(), 1u);
  const auto& block = material->mApplicator.applied[0];
  // The block has one matrix per binding of the cluster, in binding order and not in skeleton
  // order.
  ASSERT_EQ(block.size(), 2u);
  // Binding 0 is "arm": its inverse bind (-1 in y) applies before the pose (+3).
  EXPECT_FLOAT_EQ(block[0].GetTranslation().y, 2.0f);
  // Binding 1 is "root", which has neither an inverse bind nor a pose of its own here, so its
  // product is the identity.
  EXPECT_EQ(block[1], TMatrix4<float>());
  EXPECT_EQ(material->miBinds, 1);
  EXPECT_EQ(material->miUnbinds, 1);
  ExpectOneBlock();
  ExpectStacksBalanced();
}

TEST_F(ModelDraw, ASkinnedDrawWithoutApplicatorStillDraws) {
  XgmModelInst inst(&model);
  model.RenderSkinned(&inst, color, world, &target, &ctx, &sel);
  EXPECT_EQ(target.draws.size(), 1u);
  // Without an applicator the matrices are handed to nobody, but the geometry is still drawn.
  EXPECT_TRUE(material->mApplicator.applied.empty());
}

TEST_F(ModelDraw, TheSeveralPlacementDrawAppliesAndDrawsEachClusterPerPlacement) {
  material->mbGiveApplicator = true;
  XgmModelInst inst(&model);
  TMatrix4<float> worlds[2];
  worlds[1].SetTranslation(0.0f, 0.0f, 9.0f);
  model.RenderMultipleSkinned(&inst, color, worlds, 2, &target, &ctx, &sel);
  // Three clusters (two groups in the first) at two placements.
  ASSERT_EQ(target.draws.size(), 8u);
  // Placements are the inner loop: both groups of cluster 0 are drawn at the first placement
  // (draws 0 and 1), then at the second (2 and 3), before cluster 1 follows.
  EXPECT_EQ(target.draws[0].model, worlds[0]);
  EXPECT_EQ(target.draws[2].model, worlds[1]);
  EXPECT_EQ(target.draws[3].model, worlds[1]);
  EXPECT_EQ(target.draws[7].color, color);
  // Matrices are applied once per cluster and placement, 3 * 2 = 6 times, and not once per group.
  EXPECT_EQ(material->mApplicator.applied.size(), 6u);
  EXPECT_EQ(material->mApplicator.applied[2].size(), 2u);
  // Entry 2 is cluster 1 at the first placement. The pose is left at its default, so the inverse
  // bind of "arm" alone remains, -1 in y.
  EXPECT_FLOAT_EQ(material->mApplicator.applied[2][0].GetTranslation().y, -1.0f);
  EXPECT_EQ(material->miBinds, 1);
  EXPECT_EQ(material->miUnbinds, 1);
  ExpectOneBlock();
  ExpectStacksBalanced();
}

using ModelDrawDeathTest = ModelDraw;

TEST_F(ModelDrawDeathTest, IndicesAndBlockSizesAreChecked) {
  XgmModelInst inst(&model);
  RenderDrawContext badmat;
  badmat.imat = 2;
  EXPECT_DEATH(model.RenderRigid(color, world, &target, &badmat, &sel), vixtest::AssertCondition("imat<inumclusset"));
  EXPECT_DEATH(model.RenderMultipleSkinned(&inst, color, &world, 1, &target, &badmat, &sel),
               vixtest::AssertCondition("imat<inumclusset"));
  RenderDrawContext badpass;
  // The material has a single pass, so index 1 is already out of range.
  badpass.ipass = 1;
  EXPECT_DEATH(model.RenderRigid(color, world, &target, &badpass, &sel), vixtest::AssertCondition("ipass<inumpasses"));
  EXPECT_DEATH(model.RenderSkinned(&inst, color, world, &target, &badpass, &sel),
               vixtest::AssertCondition("ipass<inumpasses"));
  // Comes last because the model keeps this value for the rest of the test.
  model.SetBonesPerCluster(33);
  EXPECT_DEATH(model.RenderSkinned(&inst, color, world, &target, &ctx, &sel),
               vixtest::AssertCondition("miBonesPerCluster<=kMatrixBlockSize"));
}

// A cluster with more bindings than the block holds stops both skinned draws
// instead of writing past the block.
TEST_F(ModelDrawDeathTest, AClusterWithMoreBindingsThanTheBlockStops) {
  XgmModelInst inst(&model);
  XgmCluster& cluster = *sel.mpCluster;
  // Both arrays describe the same bindings and have to keep the same length. The model's bones per
  // cluster stays at 2, so the earlier size check passes and the binding count is what stops the
  // draw.
  cluster.mJoints.resize(33);
  cluster.mJointSkelIndices.resize(33, 0);
  const std::string expected = vixtest::AssertCondition("inumbindings<=kMatrixBlockSize");
  EXPECT_DEATH(model.RenderSkinned(&inst, color, world, &target, &ctx, &sel), expected);
  // The first cluster has no bindings and passes the check; the draw stops when it reaches the
  // enlarged second one.
  EXPECT_DEATH(model.RenderMultipleSkinned(&inst, color, &world, 1, &target, &ctx, &sel), expected);
}

} // namespace
