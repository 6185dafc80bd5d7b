/*
 * Turns font glyphs into textured quads inside queued glyph renderables. QueueGlyphText opens a
 * renderable with alpha blending, a depth and a tint; AddGlyphQuads appends one quad to it per
 * call; ContinueGlyphText opens a further renderable that repeats those three settings.
 */
#include "vix/lev2/gfx/font/fonttext.h"

#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vix {

void AddGlyphQuads(lev2::Renderer*, lev2::CGlyphsRenderable* renderable, const FontGlyph& glyph,
                   float scale, float x, float y, float z, uint32_t color, float uscale,
                   float vscale, float texeloffset) {
  const TVector4<float>& rect = glyph.mRect;
  // mRect holds x, y, width (z) and height (w) in texels. With x 16, width 8, no offset and a
  // uscale of 1/128, u runs from 0.125 to 0.1875.
  const float leftu = (rect.x + texeloffset) * uscale;
  const float rightu = (rect.x + rect.z + texeloffset) * uscale;
  const float topv = (rect.y + texeloffset) * vscale;
  const float bottomv = (rect.y + rect.w + texeloffset) * vscale;
  const float rightx = x + rect.z * scale;
  // y is the edge at bottomv, and the quad extends toward smaller y: a height of 16 at scale 2 and
  // y 100 spans 68 to 100.
  const float topy = y - rect.w * scale;
  using Vertex = lev2::SVtxV12C4T8;
  renderable->AddQuad(Vertex({x, topy, z}, {leftu, topv}, color),
                      Vertex({x, y, z}, {leftu, bottomv}, color),
                      Vertex({rightx, y, z}, {rightu, bottomv}, color),
                      Vertex({rightx, topy, z}, {rightu, topv}, color));
}

TVector4<float> GlyphTextTint(const lev2::Renderer* renderer, uint32_t color) {
  lev2::GfxTarget* target = renderer != nullptr ? renderer->GetTarget() : nullptr;
  if (target != nullptr)
    return target->U32ToCColor4(color);
  TVector4<float> tint;
  tint.SetRGBAU32(color);
  return tint;
}

lev2::CGlyphsRenderable* QueueGlyphText(lev2::Renderer* renderer, float depth, uint32_t color) {
  lev2::CGlyphsRenderable* renderable = renderer->QueueGlyphsRenderable();
  renderable->meBlendingMode = lev2::EBLENDING_ALPHA;
  renderable->mDepth = depth;
  renderable->mColor = GlyphTextTint(renderer, color);
  return renderable;
}

lev2::CGlyphsRenderable* ContinueGlyphText(lev2::Renderer* renderer,
                                           const lev2::CGlyphsRenderable& previous) {
  // The new renderable shares no vertices with the previous one, only its settings.
  lev2::CGlyphsRenderable* next = renderer->QueueGlyphsRenderable();
  next->meBlendingMode = previous.meBlendingMode;
  next->mColor = previous.mColor;
  next->mDepth = previous.mDepth;
  return next;
}

} // namespace vix
