// Laying 16-bit text out into glyph renderables: one textured quad per glyph
// piece, every vertex white; a text's colour is its renderable's colour,
// which the renderers give their material as the modulation colour.
#pragma once

#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/font/font.h"

#include <cstdint>

namespace vix::lev2 {
class CTexture;

// The texture a glyph renderable draws a page with.
inline void SetGlyphPage(CGlyphsRenderable& renderable, CTexture* page) { renderable.mpTexture = page; }
} // namespace vix::lev2

namespace vix {

// One quad for the glyph with its bottom-left corner at (x, y), its texels
// times the scale: texture coordinates of the glyph's texels moved by
// `texeloffset` texels (half a texel puts a pixel's sample on its texel's
// centre when a texel covers a pixel), scaled by (uscale, vscale); the glyph
// standing on the line through y.
void AddGlyphQuads(lev2::Renderer* renderer, lev2::CGlyphsRenderable* renderable,
                   const FontGlyph& glyph, float scale, float x, float y, float z, uint32_t color,
                   float uscale, float vscale, float texeloffset = 0.5f);

// The colour a text's 32-bit colour word (the drawing target's format, red in
// the high byte) gives its glyph renderable.
TVector4<float> GlyphTextTint(const lev2::Renderer* renderer, uint32_t color);

// A new glyph renderable for a text: alpha blending, the depth, and the
// colour word as its colour.
lev2::CGlyphsRenderable* QueueGlyphText(lev2::Renderer* renderer, float depth, uint32_t color);

// The next glyph renderable of a text: queued to the renderer with the
// blending mode, colour and depth of the one it follows.
lev2::CGlyphsRenderable* ContinueGlyphText(lev2::Renderer* renderer,
                                           const lev2::CGlyphsRenderable& previous);

// Lays the text out from (x, y): the first line one line advance below y, a
// newline back to x one line further down, each piece at the pen plus its
// offset times the scale, its quad its texels times the scale and the
// font's glyph scale. A glyph of another page than the current
// renderable's, or one more glyph than a renderable holds, goes on in a new
// renderable from the renderer (an empty one simply takes the page). Every
// vertex is white: the colour word is not used (the renderable's colour
// tints the text). Stops with "NOOB (iNdex Out Of Bounds)" for a
// font without pages.
template <typename TextureType>
void EmitGlyphText(const char16_t* text, lev2::CGlyphsRenderable* renderable,
                   lev2::Renderer* renderer, const TFont<TextureType>& font, int x, int y, float z,
                   float scale, uint32_t /*color*/) {
  VIX_ASSERT_MSG(font.GetNumPageTextures() > 0, "NOOB (iNdex Out Of Bounds)");
  TextureType* page = font.GetPageTexture(0);
  SetGlyphPage(*renderable, page);
  renderable->mDepth = z;
  const float advance = float(font.GetLineHeight()) * scale;
  float penx = float(x);
  float peny = float(y) + advance;
  for (const char16_t* c = text; *c != 0; ++c) {
    if (*c == u'\n') {
      penx = float(x);
      peny += advance;
      continue;
    }
    const FontCharacter* character = font.FindCharacter(*c);
    const int pieces = TFont<TextureType>::GetNumPieces(character);
    for (int i = 0; i < pieces; ++i) {
      const TVector2<float>& offset = TFont<TextureType>::GetPieceOffset(*character, i);
      const FontGlyph& glyph = font.GetPieceGlyph(*character, i);
      TextureType* glyphpage = font.GetPageTexture(glyph.miPageIndex);
      const bool full = (renderable->miNumQuads + 1) * 4 >= lev2::CGlyphsRenderable::kmaxverts;
      if (glyphpage != page || full) {
        if (renderable->miNumQuads != 0)
          renderable = ContinueGlyphText(renderer, *renderable);
        page = glyphpage;
        SetGlyphPage(*renderable, page);
      }
      AddGlyphQuads(renderer, renderable, glyph, scale * font.GetGlyphScale(), penx + offset.x * scale,
                    peny + offset.y * scale, z, 0xFFFFFFFFu, 1.0f / float(page->GetWidth()),
                    1.0f / float(page->GetHeight()), font.GetTexelOffset());
    }
    if (character != nullptr)
      penx += float(character->miAdvance) * scale;
  }
}

} // namespace vix
