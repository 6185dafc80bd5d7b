// The test renderer's slots, as the game's renderer draws: checked on a null
// target by what they bind and draw.
#include "render_test_support.h"
#include "testing/null_loader.h"
#include "testing/test_renderer.h"

#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/math/transform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vix::lev2;
using vixtest::DrawRecordingTarget;
using vixtest::TestRenderer;

TEST(TestRenderer, ABoxIsTheAxisPrimitiveUnderItsTransformInWhite) {
  vixtest::EnsureNullLoaderTarget(); // the glyph material's shader has files to load
  DrawRecordingTarget target;
  vixtest::PlainMaterial material;
  target.BindMaterial(&material); // without an environment 3D material the current one stays
  TestRenderer renderer(&target);
  vix::TransformNode node;
  node.SetPosition(0, vix::TVector3<float>(1, 2, 3));
  // The box holds a pointer to this pointer, not to the node, so both locals have to outlive
  // DrawQueue.
  vix::TransformNode* source = &node;
  CBoxRenderable* box = renderer.QueueBoxRenderable();
  box->mpTransformSource = &source;
  box->mColor = vix::TVector4<float>(1, 1, 1, 1);
  // A half-grey colour is put on the stack first. The box must draw in its own white and then
  // leave both the stack depth and this colour as they were.
  target.PushModColor(vix::TVector4<float>(0.5f, 0.5f, 0.5f, 0.5f));
  const int modDepth = target.GetModColorStackDepth();
  renderer.DrawQueue();
  ASSERT_EQ(target.draws.size(), 1u);
  const auto& draw = target.draws[0];
  EXPECT_EQ(draw.vb, &CGfxPrimitives::GetAxisVB());
  EXPECT_EQ(draw.modColor, vix::TVector4<float>(1, 1, 1, 1));
  // The expected matrix comes from the node itself, so the test checks that the transform reaches
  // the draw and not how it is composed.
  vix::TMatrix4<float> world;
  node.GetMatrix(world);
  EXPECT_EQ(draw.model, world);
  // Which material is expected depends on whether the environment has a default 3D material at
  // this point; both outcomes are covered.
  EXPECT_EQ(draw.material, GfxEnv::GetDefault3DMaterial() ? GfxEnv::GetDefault3DMaterial() : &material);
  EXPECT_EQ(target.GetModColorStackDepth(), modDepth);
  EXPECT_EQ(target.RefModColor(), vix::TVector4<float>(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(TestRenderer, GlyphQuadsDrawAsTrianglePairsThroughTheTexturedUIMaterialWithEachRenderablesTextureBlendingAndColour) {
  vixtest::EnsureNullLoaderTarget(); // the glyph material's shader has files to load
  DrawRecordingTarget target;
  TestRenderer renderer(&target);
  GfxMaterialUITextured& material = renderer.GetGlyphMaterial();
  EXPECT_EQ(material.GetTechniqueName(), "uitextured");
  struct GlyphCase {
    CTexture* texture;
    EBlending blending;
    vix::TVector4<float> color;
    int quads;
  };
  // The texture addresses are made up and only compared, never read. The cases differ in texture,
  // blending, colour and quad count, so state carried over from one renderable to the other would
  // show.
  const GlyphCase cases[] = {
      {reinterpret_cast<CTexture*>(uintptr_t(0x100)), EBLENDING_ADDITIVE, {0.25f, 0.5f, 0.75f, 1.0f}, 2},
      {reinterpret_cast<CTexture*>(uintptr_t(0x200)), EBLENDING_ALPHA, {1.0f, 0.0f, 0.5f, 0.5f}, 1},
  };
  for (const GlyphCase& c : cases) {
    CGlyphsRenderable* glyphs = renderer.QueueGlyphsRenderable();
    glyphs->mpTexture = c.texture;
    glyphs->meBlendingMode = c.blending;
    glyphs->mColor = c.color;
    for (int q = 0; q < c.quads; ++q) {
      // Corner k of quad q gets the x value q * 10 + k, so corner 3 of the second quad is 13 and
      // each drawn vertex can be traced to its source.
      SVtxV12C4T8 v[4];
      for (int k = 0; k < 4; ++k)
        v[k].mX = float(q * 10 + k);
      glyphs->AddQuad(v[0], v[1], v[2], v[3]);
    }
  }
  const int modDepth = target.GetModColorStackDepth();
  renderer.DrawQueue();
  // Equal keys: the later renderable draws first.
  ASSERT_EQ(target.draws.size(), 2u);
  // Each quad splits into the triangles 0, 1, 2 and 0, 2, 3, which makes six vertices from four
  // corners. The case with one quad uses only the first six entries.
  const float expected[12] = {0, 1, 2, 0, 2, 3, 10, 11, 12, 10, 12, 13};
  for (size_t i = 0; i < 2; ++i) {
    const GlyphCase& c = cases[1 - i];
    const auto& draw = target.draws[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(draw.type, EPRIM_TRIANGLES);
    EXPECT_EQ(draw.count, c.quads * 6);
    EXPECT_EQ(draw.material, &material);
    EXPECT_EQ(draw.texture, c.texture);
    EXPECT_EQ(draw.blending, c.blending);
    EXPECT_EQ(draw.modColor, c.color);
    // The size has to match before the loop below, which copies vertices out of these bytes by
    // offset.
    ASSERT_EQ(draw.bytes.size(), size_t(c.quads * 6) * sizeof(SVtxV12C4T8));
    for (int v = 0; v < c.quads * 6; ++v) {
      SVtxV12C4T8 vertex;
      // Copied into a real vertex because the recorded draw is raw bytes, which need not be
      // aligned for one.
      std::memcpy(&vertex, draw.bytes.data() + size_t(v) * sizeof(SVtxV12C4T8), sizeof(vertex));
      EXPECT_EQ(vertex.mX, expected[v]) << "vertex " << v;
    }
  }
  EXPECT_EQ(target.GetModColorStackDepth(), modDepth);
}

struct CallbackRecord {
  RenderDrawContext context;
  GfxTarget* target = nullptr;
  const CallbackRenderable* renderable = nullptr;
  int calls = 0;
};
// Global because mRenderCallback is a plain function pointer: the lambda that fills this record
// cannot capture anything.
CallbackRecord gCallback;

TEST(TestRenderer, ACallbackGetsAClearedContextNamingTheRendererAndTheTarget) {
  vixtest::EnsureNullLoaderTarget(); // the glyph material's shader has files to load
  DrawRecordingTarget target;
  TestRenderer renderer(&target);
  gCallback = {};
  // A non-zero imat is planted so that the later check for 0 passes only if the callback ran and
  // stored the context it was given.
  gCallback.context.imat = 9;
  CallbackRenderable* callback = renderer.QueueCallbackRenderable();
  callback->mRenderCallback = [](RenderDrawContext& ctx, GfxTarget* t, const CallbackRenderable* r) {
    gCallback.context = ctx;
    gCallback.target = t;
    gCallback.renderable = r;
    ++gCallback.calls;
  };
  // This one keeps its null callback. DrawQueue still reaches it and must skip the call, which
  // leaves the count at 1.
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
