// Models through the renderer: the test drawable queues one renderable per
// cluster of every enabled mesh, and the renderer's model slot hands each to
// the rigid or skinned draw with the instance's material state.
#include "testing/light_testing.h"
#include "model_testing.h"
#include "testing/null_loader.h"
#include "testing/test_renderer.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/math/transform.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using modeltest::ModelTestMaterial;

// Stands in for a real device: it keeps a record of each indexed draw, so a test can inspect the
// draws once the queue has been worked through.
class ModelDrawTarget : public GfxTargetDummy {
public:
  // The matrix and colour are copies taken during the draw, because the target's stacks have moved
  // on by the time a test looks. The buffer is only a pointer, compared by identity with the
  // model's own, so the model must outlive the record.
  struct Draw {
    const VertexBufferBase* vb;
    vix::TMatrix4<float> model;
    vix::TVector4<float> color;
  };
  void DrawIndexedPrimitiveEML(VertexBufferBase& vb, IndexBufferBase&, EPrimitiveType, int, int) override {
    draws.push_back({&vb, RefMMatrix(), RefModColor()});
  }
  std::vector<Draw> draws;
};

// Two meshes of one sub-mesh each; "b" has two clusters.
std::string TwoMeshModel(bool skinned) {
  // The joint and bone lines are what make the loaded model report itself as skinned; the
  // fixture's constructor checks that against its flag. The meshes and clusters are the same in
  // both variants, so both give 1 + 2 = 3 renderables.
  std::string text = skinned ? "joint root -1\nbone 0 0\n" : "";
  text += R"(
material m ModelTestMaterial
mesh a
submesh m
cluster EVTXSTREAMFMT_V12N6C2T4
vertex 0 0 0 s:0 s:0 s:0 s:0 s:0 s:0
group EPRIM_POINTS 0
mesh b
submesh m
cluster EVTXSTREAMFMT_V12N6C2T4
vertex 0 0 0 s:0 s:0 s:0 s:0 s:0 s:0
group EPRIM_POINTS 0
cluster EVTXSTREAMFMT_V12N6C2T4
vertex 0 0 0 s:0 s:0 s:0 s:0 s:0 s:0
group EPRIM_POINTS 0
)";
  if (skinned)
    text += "joints root\n";
  return text;
}

// Wires one model instance to a drawable, a renderer and a recording target. Members are
// initialised in declaration order, which matters twice: shadersReachable comes first so that its
// call precedes every other member, and target precedes the renderer that is given its address.
struct ModelRenderFixture {
  // Before anything makes a material: the shaders have files to load.
  static bool ShadersReachable() {
    vixtest::EnsureNullLoaderTarget();
    // The result carries no information; it exists so that the call can run as a member
    // initialiser.
    return true;
  }

  explicit ModelRenderFixture(bool skinned) {
    EXPECT_TRUE(modeltest::LoadBytes(model, modeltest::BuildFromText(TwoMeshModel(skinned))));
    EXPECT_EQ(model.IsSkinned(), skinned);
    inst = std::make_unique<XgmModelInst>(&model);
    node.SetPosition(0, vix::TVector3<float>(1, 2, 3));
    drawable.mpInstance = inst.get();
    // The drawable takes the address of a pointer to the node, hence the separate source member,
    // which has to live as long as the drawable uses it.
    drawable.mpTransformSource = &source;
    drawable.mDrawableData = 77;
    // The unchecked cast relies on TwoMeshModel declaring a single material, of class
    // ModelTestMaterial.
    material = static_cast<ModelTestMaterial*>(model.GetMaterial(0));
  }
  // One active light with the given bit, as the frame's lights.
  void UseOneLight(uint32_t bit) {
    light->SetLightBit(bit);
    // The light goes straight into the active list, so no gathering against a camera frustum
    // decides whether it counts.
    manager.RefActiveLights().push_back(light.get());
    renderer.GetFrameInfo().mpLightManager = &manager;
  }

  bool shadersReachable = ShadersReachable();
  XgmModel model;
  std::unique_ptr<XgmModelInst> inst;
  vix::TransformNode node;
  vix::TransformNode* source = &node;
  vixtest::TestModelDrawable drawable;
  ModelDrawTarget target;
  vixtest::TestRenderer renderer{&target};
  ModelTestMaterial* material = nullptr;
  lighttest::HeadLightFixture light;
  LightManagerData managerData;
  LightManager manager{&managerData};
};

TEST(ModelRender, TheDrawableQueuesOneFilledRenderablePerClusterOfEveryEnabledMesh) {
  ModelRenderFixture f(false);
  const vix::TVector4<float> modColor(0.5f, 0.5f, 0.5f, 1.0f);
  // Pushed before queueing, since the renderable is expected to carry the colour current at that
  // moment.
  f.target.PushModColor(modColor);
  f.drawable.QueueToRenderer(&f.renderer);
  ASSERT_EQ(f.renderer.GetQueueSize(), 3);
  // The head of the queue is the last renderable queued: mesh "b", cluster 1.
  const auto* last = static_cast<const CModelRenderable*>(f.renderer.GetQueueList().GetHead()->mpRenderable);
  XgmMesh* meshB = f.model.GetMesh(1);
  EXPECT_EQ(last->mpMesh, meshB);
  EXPECT_EQ(last->mpSubMesh, meshB->GetSubMesh(0));
  EXPECT_EQ(last->mpCluster, &meshB->GetSubMesh(0)->RefCluster(1));
  EXPECT_EQ(last->mpModelInst, f.inst.get());
  EXPECT_EQ(last->mpTransformSource, &f.source);
  EXPECT_EQ(last->mDrawableData, 77u);
  EXPECT_EQ(last->mModColor, modColor);
  EXPECT_EQ(last->mLightMask, 0u);
  EXPECT_EQ(last->GetSortKey(f.renderer), 4u);
  // Nothing was drawn, so the queue is emptied by hand; otherwise the next count would include
  // these three.
  f.renderer.ResetQueue();

  // Mesh 1 is "b" with its two clusters, so 3 - 2 = 1 renderable remains.
  f.inst->DisableMesh(1);
  f.drawable.QueueToRenderer(&f.renderer);
  EXPECT_EQ(f.renderer.GetQueueSize(), 1);
  f.renderer.ResetQueue();
  f.target.PopModColor();
}

TEST(ModelRender, ARigidModelDrawsInWhiteAtItsWorldMatrixWithTheMaterialStateAndItsLights) {
  ModelRenderFixture f(false);
  f.UseOneLight(1);
  f.inst->DisableMesh(1);
  f.drawable.QueueToRenderer(&f.renderer);
  f.renderer.DrawQueue();
  ASSERT_EQ(f.target.draws.size(), 1u);
  vix::TMatrix4<float> world;
  f.node.GetMatrix(world);
  EXPECT_EQ(f.target.draws[0].model, world);
  EXPECT_EQ(f.target.draws[0].color, vix::TVector4<float>(1, 1, 1, 1));
  EXPECT_EQ(f.target.draws[0].vb, f.model.GetMesh(0)->GetSubMesh(0)->RefCluster(0).GetVertexBuffer());
  EXPECT_EQ(f.material->mLastContext.mpMaterialInstState, &f.inst->RefMaterialState());
  EXPECT_EQ(f.material->mLastContext.mpRenderer, &f.renderer);
  EXPECT_NE(f.material->mLastContext.mpLightMask, nullptr);
  EXPECT_EQ(f.material->mLastLights.GetMask(), 1u);
  EXPECT_EQ(f.material->mLastLights.GetManager(), &f.manager);
  EXPECT_EQ(f.material->mLastContext.imat, 0);
  // The world matrix pushed for the draw must have been popped again.
  EXPECT_EQ(f.target.GetMStackDepth(), 0);
}

TEST(ModelRender, ASkinnedModelDrawsEachClusterWithTheRenderablesLightMask) {
  ModelRenderFixture f(true);
  // The bit is itself the mask value: one light with bit 4 gives mask 4, neither a count of 1 nor
  // a shifted index.
  f.UseOneLight(4);
  f.drawable.QueueToRenderer(&f.renderer);
  f.renderer.DrawQueue();
  ASSERT_EQ(f.target.draws.size(), 3u);
  // Queued last, drawn first: mesh "b"'s second cluster.
  EXPECT_EQ(f.target.draws[0].vb, f.model.GetMesh(1)->GetSubMesh(0)->RefCluster(1).GetVertexBuffer());
  // The material remembers only its latest draw, so the context and light checks below describe
  // this one, mesh "a".
  EXPECT_EQ(f.target.draws[2].vb, f.model.GetMesh(0)->GetSubMesh(0)->RefCluster(0).GetVertexBuffer());
  EXPECT_NE(f.material->mLastContext.mpLightMask, nullptr);
  EXPECT_EQ(f.material->mLastLights.GetMask(), 4u);
  EXPECT_EQ(f.material->mLastLights.GetManager(), &f.manager);
  EXPECT_EQ(f.material->mLastContext.mpMaterialInstState, &f.inst->RefMaterialState());
}

} // namespace
