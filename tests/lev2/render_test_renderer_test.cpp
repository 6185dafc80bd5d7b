// The test renderer's slots, as the game's renderer draws: checked on a null
// target by what they bind and draw.
#include "render_test_support.h"
#include "test_renderer.h"

#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/math/transform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vix::lev2;
using vixtest::DrawRecordingTarget;
using vixtest::TestRenderer;

TEST(TestRenderer, ABoxIsTheAxisPrimitiveUnderItsTransformInWhite) {
  DrawRecordingTarget target;
  vixtest::PlainMaterial material;
  target.BindMaterial(&material); // the environment has no 3D material yet: the current one stays
  TestRenderer renderer(&target, &material);
  vix::TransformNode node;
  node.SetPosition(0, vix::TVector3<float>(1, 2, 3));
  vix::TransformNode* source = &node;
  CBoxRenderable* box = renderer.QueueBoxRenderable();
  box->mpTransformSource = &source;
  box->mColor = vix::TVector4<float>(1, 1, 1, 1);
  target.PushModColor(vix::TVector4<float>(0.5f, 0.5f, 0.5f, 0.5f));
  const int modDepth = target.GetModColorStackDepth();
  renderer.DrawQueue();
  ASSERT_EQ(target.draws.size(), 1u);
  const auto& draw = target.draws[0];
  EXPECT_EQ(draw.vb, &CGfxPrimitives::GetAxisVB());
  EXPECT_EQ(draw.modColor, vix::TVector4<float>(1, 1, 1, 1));
  vix::TMatrix4<float> world;
  node.GetMatrix(world);
  EXPECT_EQ(draw.model, world);
  EXPECT_EQ(draw.material, GfxEnv::GetDefault3DMaterial() ? GfxEnv::GetDefault3DMaterial() : &material);
  EXPECT_EQ(target.GetModColorStackDepth(), modDepth);
  EXPECT_EQ(target.RefModColor(), vix::TVector4<float>(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(TestRenderer, GlyphQuadsDrawAsTrianglePairsWithTheRenderablesTextureBlendingAndColour) {
  DrawRecordingTarget target;
  vixtest::PlainMaterial material;
  TestRenderer renderer(&target, &material);
  CGlyphsRenderable* glyphs = renderer.QueueGlyphsRenderable();
  auto* texture = reinterpret_cast<CTexture*>(uintptr_t(0x100));
  glyphs->mpTexture = texture;
  glyphs->meBlendingMode = EBLENDING_ADDITIVE;
  glyphs->mColor = vix::TVector4<float>(0.25f, 0.5f, 0.75f, 1.0f);
  for (int q = 0; q < 2; ++q) {
    SVtxV12C4T8 v[4];
    for (int c = 0; c < 4; ++c)
      v[c].mX = float(q * 10 + c);
    glyphs->AddQuad(v[0], v[1], v[2], v[3]);
  }
  renderer.DrawQueue();
  ASSERT_EQ(target.draws.size(), 1u);
  const auto& draw = target.draws[0];
  EXPECT_EQ(draw.type, EPRIM_TRIANGLES);
  EXPECT_EQ(draw.count, 12);
  EXPECT_EQ(draw.material, &material);
  EXPECT_EQ(draw.modColor, vix::TVector4<float>(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(material.GetTexture(ETEXDEST_DIFFUSE).mpTexture, texture);
  EXPECT_EQ(material.RefRasterState().GetBlending(), EBLENDING_ADDITIVE);
  ASSERT_EQ(draw.bytes.size(), 12 * sizeof(SVtxV12C4T8));
  const float expected[12] = {0, 1, 2, 0, 2, 3, 10, 11, 12, 10, 12, 13};
  for (int i = 0; i < 12; ++i) {
    SVtxV12C4T8 v;
    std::memcpy(&v, draw.bytes.data() + i * sizeof(SVtxV12C4T8), sizeof(v));
    EXPECT_EQ(v.mX, expected[i]) << "vertex " << i;
  }
}

struct CallbackRecord {
  RenderDrawContext context;
  GfxTarget* target = nullptr;
  const CallbackRenderable* renderable = nullptr;
  int calls = 0;
};
CallbackRecord gCallback;

TEST(TestRenderer, ACallbackGetsAClearedContextNamingTheRendererAndTheTarget) {
  DrawRecordingTarget target;
  vixtest::PlainMaterial material;
  TestRenderer renderer(&target, &material);
  gCallback = {};
  gCallback.context.imat = 9;
  CallbackRenderable* callback = renderer.QueueCallbackRenderable();
  callback->mRenderCallback = [](RenderDrawContext& ctx, GfxTarget* t, const CallbackRenderable* r) {
    gCallback.context = ctx;
    gCallback.target = t;
    gCallback.renderable = r;
    ++gCallback.calls;
  };
  CallbackRenderable* silent = renderer.QueueCallbackRenderable();
  silent->mSortKey = 1;
  renderer.DrawQueue();
  EXPECT_EQ(gCallback.calls, 1) << "a null callback draws nothing";
  EXPECT_EQ(gCallback.target, &target);
  EXPECT_EQ(gCallback.renderable, callback);
  EXPECT_EQ(gCallback.context.mpRenderer, &renderer);
  EXPECT_EQ(gCallback.context.imat, 0);
  EXPECT_EQ(gCallback.context.ipass, 0);
  EXPECT_EQ(gCallback.context.mpLightMask, nullptr);
  EXPECT_EQ(gCallback.context.mpMaterialInstState, nullptr);
  EXPECT_TRUE(target.draws.empty());
}

} // namespace
