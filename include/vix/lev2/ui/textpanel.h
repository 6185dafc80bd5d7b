// Text drawn with a texture-page font through a renderer: one line of 8-bit
// text, and a panel of a title over a list of coloured lines.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/font/font.h"

#include <cstdint>

namespace vix::lev2 {

class Renderer;
class CTexture;

using PanelFont = TFont<CTexture>;

// For non-empty text: widens it into the shared wide buffer (longer text is
// cut there), queues a glyph renderable with alpha blending and emits the
// text into it.
void DrawPanelText(const char* text, Renderer* renderer, const PanelFont* font, int x, int y,
                   float z, float scale, uint32_t color);

class TextListPanel {
public:
  struct Line {
    const char* mpText;
    uint32_t muColor;
  };

  // The scale is read once from *scale; the line spacing is the height of the
  // first piece's glyph of 'A' times the scale, truncated, plus 15.
  TextListPanel(const char* title, Renderer* renderer, const PanelFont* font, const float* scale);

  // The title at (x, y); the lines from two spacings below it, one spacing
  // apart. Empty lines draw nothing but keep their place.
  void Draw(float x, float y) const;

  vector<Line*>& GetLines() { return mLines; }
  int GetLineSpacing() const { return miLineSpacing; }
  bool IsShown() const { return mbShown; }
  void SetShown(bool shown) { mbShown = shown; }

private:
  float mfScale;
  Renderer* mpRenderer;
  const PanelFont* mpFont;
  const char* mpTitle;
  vector<Line*> mLines;
  int32_t miLineSpacing;
  bool mbShown = true;
};

} // namespace vix::lev2
