// Laying 16-bit text out for the menus and the heads-up display: (x, y) is
// the top-left corner of the text, so that a text measured as its width and
// one line height fills the box its caller centres or aligns. Glyphs stand
// on their line (piece offsets are from the line), so the first line runs one
// scaled line height below y. Each glyph's quad is added white at the depth
// given, its texels times the scale and the font's glyph scale (the
// renderable's colour tints the text), and the pen moves right by the
// glyph's advance times the scale; a newline returns it to x one scaled line
// height further down.
//
// A text is not bounded by one renderable: when the renderable is full the
// text goes on in a further one (same texture, blending, colour and depth),
// and a glyph of another page starts a new one with that page.
#pragma once

#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/font/fonttext.h"

#include <cstdint>

namespace vix::lev2 {

namespace detail {

template <typename TextureType>
void EmitScreenGlyphs(CGlyphsRenderable* renderable, const vix::TFont<TextureType>& font, const char16_t* text,
                      float x, float y, float depth, float scale, Renderer* renderer) {
  VIX_ASSERT_MSG(font.GetNumPageTextures() > 0, "NOOB (iNdex Out Of Bounds)");
  TextureType* page = font.GetPageTexture(0);
  SetGlyphPage(*renderable, reinterpret_cast<CTexture*>(page));
  const float lineadvance = float(font.GetLineHeight()) * scale;
  float penx = x;
  float peny = y + lineadvance;
  for (const char16_t* c = text; *c != 0; ++c) {
    if (*c == u'\n') {
      penx = x;
      peny += lineadvance;
      continue;
    }
    const FontCharacter* character = font.FindCharacter(*c);
    const int pieces = vix::TFont<TextureType>::GetNumPieces(character);
    for (int i = 0; i < pieces; ++i) {
      const TVector2<float>& offset = vix::TFont<TextureType>::GetPieceOffset(*character, i);
      const FontGlyph& glyph = font.GetPieceGlyph(*character, i);
      TextureType* glyphpage = font.GetPageTexture(glyph.miPageIndex);
      const bool full = (renderable->miNumQuads + 1) * 4 >= CGlyphsRenderable::kmaxverts;
      if (glyphpage != page || full) {
        if (renderable->miNumQuads != 0)
          renderable = ContinueGlyphText(renderer, *renderable);
        page = glyphpage;
        SetGlyphPage(*renderable, reinterpret_cast<CTexture*>(page));
      }
      AddGlyphQuads(renderer, renderable, glyph, scale * font.GetGlyphScale(), penx + offset.x * scale,
                    peny + offset.y * scale, depth, 0xFFFFFFFFu, 1.0f / float(page->GetWidth()),
                    1.0f / float(page->GetHeight()), font.GetTexelOffset());
    }
    if (character != nullptr)
      penx += float(character->miAdvance) * scale;
  }
}

} // namespace detail

// The menus' text emitter: the colour word becomes the renderable's colour.
template <typename TextureType>
void EmitGlyphText_Menu(CGlyphsRenderable* renderable, const vix::TFont<TextureType>& font, const char16_t* text,
                        float x, float y, float depth, float scale, uint32_t color, Renderer* renderer) {
  renderable->mColor = vix::GlyphTextTint(renderer, color);
  detail::EmitScreenGlyphs(renderable, font, text, x, y, depth, scale, renderer);
}

// The heads-up display's text emitter: laid out and tinted as the menus'
// texts.
template <typename TextureType>
void EmitGlyphText_Hud(CGlyphsRenderable* renderable, const vix::TFont<TextureType>& font, const char16_t* text,
                       float x, float y, float depth, float scale, uint32_t color, Renderer* renderer) {
  renderable->mColor = vix::GlyphTextTint(renderer, color);
  detail::EmitScreenGlyphs(renderable, font, text, x, y, depth, scale, renderer);
}

} // namespace vix::lev2
