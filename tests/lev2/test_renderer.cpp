/*
 * Turns renderables into draws on the renderer's target: boxes and glyph quads are drawn here,
 * while a callback renderable is handed a context and does its own work. Colours and matrices go
 * through the target's stacks, and each push has its pop in the same method, so nothing leaks into
 * the next renderable.
 */
#include "test_renderer.h"

#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vixtest {

using namespace vix::lev2;

TestRenderer::TestRenderer(GfxTarget* target)
    : Renderer(target), mGlyphMaterial(std::make_unique<GfxMaterialUITextured>(target, "uitextured")) {}

// Defined where GfxMaterialUITextured is a complete type; the header only forward-declares it, and
// unique_ptr could not delete it there.
TestRenderer::~TestRenderer() = default;

void TestRenderer::RenderBox(const CBoxRenderable& renderable) const {
  GfxTarget* target = GetTarget();
  target->BindMaterial(GfxEnv::GetDefault3DMaterial());
  target->PushModColor(vix::TVector4<float>(1, 1, 1, 1));
  target->PushMMatrix(renderable.GetWorldMatrix());
  CGfxPrimitives::RenderAxis(target);
  target->PopMMatrix();
  target->PopModColor();
}

void TestRenderer::RenderGlyphs(const CGlyphsRenderable& renderable) const {
  GfxTarget* target = GetTarget();
  mGlyphMaterial->SetTexture(ETEXDEST_DIFFUSE, TextureContext(renderable.mpTexture, 1.0f, 1.0f));
  mGlyphMaterial->RefRasterState().SetBlending(static_cast<EBlending>(renderable.meBlendingMode));
  target->BindMaterial(mGlyphMaterial.get());
  target->PushModColor(renderable.GetColor());
  DynamicVertexBuffer<SVtxV12C4T8>& vb = target->RefUIBatchBuffer();
  vb.Reset();
  // Four stored corners become two triangles, 0-1-2 and 0-2-3, so 3 quads read 12 vertices and
  // write 18.
  target->VtxBuf_Lock(vb, 0, renderable.miNumQuads * 6);
  for (int q = 0; q < renderable.miNumQuads; ++q) {
    const SVtxV12C4T8* v = &renderable.mVerts[q * 4];
    for (int corner : {0, 1, 2, 0, 2, 3})
      vb.AddVertex(v[corner]);
  }
  target->VtxBuf_UnLock(vb);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, renderable.miNumQuads * 6);
  // The batch buffer belongs to the target, so it is left empty for its next user.
  vb.Reset();
  target->PopModColor();
}

void TestRenderer::RenderCallback(const CallbackRenderable& renderable) const {
  RenderDrawContext context;
  context.Clear();
  context.mpRenderer = const_cast<TestRenderer*>(this);
  if (renderable.mRenderCallback != nullptr)
    renderable.mRenderCallback(context, GetTarget(), &renderable);
}

} // namespace vixtest
