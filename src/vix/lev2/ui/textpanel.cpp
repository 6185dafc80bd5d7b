/*
 * Draws single strings and a titled list of lines through the glyph renderer. The panel works out
 * its line spacing once, from the font and scale it is built with. Draw then steps down by that
 * spacing and sends the title and the lines through DrawPanelText, which skips null and empty
 * strings.
 */
#include "vix/lev2/ui/textpanel.h"

#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/format.h"
#include "vix/lev2/gfx/font/fonttext.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/texture.h"

namespace vix::lev2 {

void DrawPanelText(const char* text, Renderer* renderer, const PanelFont* font, int x, int y,
                   float z, float scale, uint32_t color) {
  if (text == nullptr || text[0] == 0)
    return;
  const char16_t* wide = FormatWideString("%s", text);
  CGlyphsRenderable* renderable = QueueGlyphText(renderer, z, color);
  EmitGlyphText(wide, renderable, renderer, *font, x, y, z, scale, color);
}

namespace {

// A font without 'A' (nor the replacement character) stops as a query of a
// character without pieces does.
int TextPanelSpacing(const PanelFont& font, float scale) {
  static const FontCharacter kNoCharacter = {0, 0, nullptr};
  const FontCharacter* a = font.FindCharacter('A');
  // The scaled width is cut to a whole number before 15 is added: a piece 10.5 wide at scale 2
  // gives 21 + 15 = 36.
  return int(font.GetPieceRect(a != nullptr ? *a : kNoCharacter, 0).w * scale) + 15;
}

} // namespace

TextListPanel::TextListPanel(const char* title, Renderer* renderer, const PanelFont* font,
                             const float* scale)
    : mfScale(*scale), mpRenderer(renderer), mpFont(font), mpTitle(title),
      miLineSpacing(TextPanelSpacing(*font, *scale)) {}

void TextListPanel::Draw(float x, float y) const {
  DrawPanelText(mpTitle, mpRenderer, mpFont, int(x), int(y), 0.0f, mfScale, 0xFFFFFFFFu);
  // The loop adds a spacing before it draws, so the first line lands two spacings under the title:
  // y 10 and spacing 36 give lines at 82 and 118.
  int liney = int(y) + miLineSpacing;
  for (size_t i = 0; i < mLines.size(); ++i) {
    liney += miLineSpacing;
    DrawPanelText(mLines[i]->mpText, mpRenderer, mpFont, int(x), liney, 0.0f, mfScale,
                  mLines[i]->muColor);
  }
}

} // namespace vix::lev2
