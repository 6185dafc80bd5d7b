// The fifteen box styles the widgets draw with.
#pragma once

namespace vix::lev2 {
class GfxTarget;
}

namespace vix::lev2::NUI {

enum EBoxStyle : int {
  EBOXSTYLE_OUTLINE_BLACK = 0,
  EBOXSTYLE_OUTLINE_GREY20 = 1,
  EBOXSTYLE_OUTLINE_GREY40 = 2,
  EBOXSTYLE_OUTLINE_GREY60 = 3,
  EBOXSTYLE_OUTLINE_GREY80 = 4,
  EBOXSTYLE_OUTLINE_WHITE = 5,
  EBOXSTYLE_FILLED_MEDIUM = 6,
  EBOXSTYLE_FILLED_DARK_TRANSLUCENT = 7,
  EBOXSTYLE_FILLED_GREY_TRANSLUCENT = 8,
  EBOXSTYLE_GREY_GRADIENT = 9,
  EBOXSTYLE_HIGHLIGHT_GRADIENT = 10,
  EBOXSTYLE_PRESSED_GRADIENT = 11,
  EBOXSTYLE_DARK_GRADIENT = 12,
  EBOXSTYLE_BEVEL = 13,
  EBOXSTYLE_BEVEL_DARK = 14,
};

// The box (x1, y1)-(x2, y2), moved by the translation of the target's current
// model matrix, in the style; any other style draws nothing. The bevels
// leave the environment colour at the last colour they set.
void DrawStyledBox(GfxTarget* target, int x1, int y1, int x2, int y2, EBoxStyle style);

} // namespace vix::lev2::NUI
