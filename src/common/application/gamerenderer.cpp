/*
 * Draws the game's renderables on a graphics target and provides the helpers for full-target
 * passes. Glyph draws share one dynamic vertex buffer and one textured UI material; Init must have
 * set the target and the material's technique before they run. Each glyph draw appends its
 * vertices behind the earlier ones and starts over at the front when they don't fit. A screen pass
 * is framed by PushScreenPass and PopScreenPass, and AddScreenQuad supplies vertices for a
 * rectangle.
 */
#include "common/application/gamerenderer.h"

#include "vix/gfx/renderer/rendercontext.h"
#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

namespace tolv {

using namespace vix::lev2;

TolvRenderer::TolvRenderer(GfxTarget* target)
    : Renderer(target), mVertexBuffer(kMaxVertices, 0, EPRIM_TRIANGLES),
      mpGlyphMaterial(std::make_unique<GfxMaterialUITextured>(nullptr, "uitextured")) {}

// The buffer is released through the target, so the target must outlive the renderer. Without a
// target or a buffer handle there is nothing to release.
TolvRenderer::~TolvRenderer() {
  if (GetTarget() != nullptr && mVertexBuffer.GetHandle() != nullptr)
    GetTarget()->VtxBuf_Release(mVertexBuffer);
}

void TolvRenderer::Init(GfxTarget* ptarg) {
  VIX_ASSERT(ptarg != 0);
  GfxTarget* target = ptarg;
  SetTarget(target);
  target->VtxBuf_Lock(mVertexBuffer, 0, 0);
  target->VtxBuf_UnLock(mVertexBuffer);
  // Puts the fill position back to the start, so the first glyph draw begins at vertex 0.
  mVertexBuffer.Reset();
  mpGlyphMaterial->SetTechniqueName(target, "ui_modtex");
}

void TolvRenderer::RenderBox(const CBoxRenderable& renderable) const { DrawBoxAxes(renderable); }

// Rigid models take the renderable's light mask as skinned ones do.
void TolvRenderer::RenderModel(const CModelRenderable& renderable) const { DrawLitModel(renderable); }

void TolvRenderer::RenderGlyphs(const CGlyphsRenderable& renderable) const {
  // Each quad stores four corners but is drawn as two triangles, so 3 quads need 18 vertices. An
  // empty renderable returns before the colour is pushed, which keeps pushes and pops balanced.
  const int count = renderable.miNumQuads * 6;
  if (count <= 0)
    return;
  GfxTarget* target = GetTarget();
  SRasterState& raster = mpGlyphMaterial->RefRasterState();
  raster.SetBlending(static_cast<EBlending>(renderable.meBlendingMode));
  raster.SetDepthTest(EDEPTHTEST_LEQUALS);
  raster.SetAlphaTest(EALPHATEST_GREATER, 0.0f);
  mpGlyphMaterial->SetTexture(ETEXDEST_DIFFUSE, TextureContext(renderable.mpTexture, 1.0f, 1.0f));
  target->BindMaterial(mpGlyphMaterial.get());
  target->PushModColor(renderable.GetColor());

  // A lock past the buffer's end starts the buffer again: the device buffer
  // is discarded and the renderable written from its first vertex.
  int base = mVertexBuffer.GetNumVertices();
  // With room for 600 vertices and 590 used, 18 more would reach 608, so writing restarts at 0;
  // from 582 they end exactly at 600 and still fit.
  if (base + count > mVertexBuffer.GetMax()) {
    mVertexBuffer.Reset();
    base = 0;
    ++miBufferWraps;
    target->VtxBuf_Lock(mVertexBuffer, 0, 0);
  } else {
    // Locks only the new range, since the vertices before base belong to earlier draws.
    target->VtxBuf_Lock(mVertexBuffer, base, count);
  }
  for (int q = 0; q < renderable.miNumQuads; ++q) {
    const SVtxV12C4T8* v = &renderable.mVerts[q * 4];
    // Splits the quad along the diagonal from corner 0 to corner 2, so the four corners must be
    // stored in order around its edge.
    for (int corner : {0, 1, 2, 0, 2, 3})
      mVertexBuffer.AddVertex(v[corner]);
  }
  target->VtxBuf_UnLock(mVertexBuffer);
  target->DrawPrimitive(mVertexBuffer, EPRIM_TRIANGLES, base, count);
  target->BindMaterial(nullptr);
  target->PopModColor();
}

// The context needs a non-const renderer, hence the cast. It lives on the stack, so a callback
// must not keep a pointer to it after returning.
void TolvRenderer::RenderCallback(const CallbackRenderable& renderable) const {
  RenderDrawContext context;
  context.Clear();
  context.mpRenderer = const_cast<TolvRenderer*>(this);
  if (renderable.mRenderCallback != nullptr)
    renderable.mRenderCallback(context, GetTarget(), &renderable);
}

// With all three matrices set to identity, vertex positions are taken as clip-space coordinates: x
// and y from -1 to 1 span the whole target. Every call needs a matching PopScreenPass, or the
// target's stacks stay unbalanced.
void PushScreenPass(GfxTarget* target, const vix::TVector4<float>& color, GfxMaterial* material) {
  const vix::TMatrix4<float> identity;
  target->PushPMatrix(identity);
  target->PushVMatrix(identity);
  target->PushMMatrix(identity);
  target->PushModColor(color);
  target->BindMaterial(material);
  const int w = target->GetW();
  const int h = target->GetH();
  target->PushViewport(SRect{0, 0, w, h, w, h});
}

// Undoes the pushes in reverse order. The material is not stacked: the default UI material is
// bound, not the one in use before the pass.
void PopScreenPass(GfxTarget* target) {
  target->PopViewport();
  target->BindMaterial(GfxEnv::GetDefaultUIMaterial());
  target->PopModColor();
  target->PopMMatrix();
  target->PopVMatrix();
  target->PopPMatrix();
}

// Appends six vertices, the triangles tl, tr, br and tl, br, bl, which share one winding. The
// corner (x0, y0) takes (u0, v0) and (x1, y1) takes (u1, v1).
void AddScreenQuad(DynamicVertexBuffer<SVtxV12C4T8>& vb, float x0, float y0, float x1, float y1, float z, float u0,
                   float v0, float u1, float v1, uint32_t color) {
  const SVtxV12C4T8 tl({x0, y0, z}, {u0, v0}, color), tr({x1, y0, z}, {u1, v0}, color);
  const SVtxV12C4T8 br({x1, y1, z}, {u1, v1}, color), bl({x0, y1, z}, {u0, v1}, color);
  for (const SVtxV12C4T8* v : {&tl, &tr, &br, &tl, &br, &bl})
    vb.AddVertex(*v);
}

} // namespace tolv
