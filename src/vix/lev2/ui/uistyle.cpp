/*
 * Draws boxes in a fixed set of looks: outlines, solid fills, corner-coloured gradients and
 * bevels. DrawStyledBox shifts the corners by the target's current model translation and hands
 * them to the target's immediate calls, so callers pass positions relative to the matrix they have
 * pushed.
 */
#include "vix/lev2/ui/uistyle.h"

#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2::NUI {

namespace {

// Outline and filled colours, each built at its first use.
const TVector4<float>& StyleColor(int style) {
  // The EBoxStyle value itself is the index, so the enum's outline and fill entries must stay in
  // step with these cases. The colours are static because the function returns references, which
  // have to outlive the call.
  switch (style) {
  case 0: { static const TVector4<float> c(0.0f, 0.0f, 0.0f, 1.0f); return c; }
  case 1: { static const TVector4<float> c(0.2f, 0.2f, 0.2f, 1.0f); return c; }
  case 2: { static const TVector4<float> c(0.4f, 0.4f, 0.4f, 1.0f); return c; }
  case 3: { static const TVector4<float> c(0.6f, 0.6f, 0.6f, 1.0f); return c; }
  case 4: { static const TVector4<float> c(0.8f, 0.8f, 0.8f, 1.0f); return c; }
  case 5: { static const TVector4<float> c(1.0f, 1.0f, 1.0f, 1.0f); return c; }
  case 6: { static const TVector4<float> c(0.5f, 0.5f, 0.5f, 1.0f); return c; }
  case 7: { static const TVector4<float> c(0.2f, 0.2f, 0.2f, 0.7f); return c; }
  default: { static const TVector4<float> c(0.4f, 0.4f, 0.4f, 0.7f); return c; }
  }
}

// The grey gradient's corner colours.
const TVector4<float> kGreyGradient[4] = {TVector4<float>(0.35f, 0.35f, 0.35f, 0.6f),
                                          TVector4<float>(0.38f, 0.38f, 0.38f, 0.6f),
                                          TVector4<float>(0.33f, 0.33f, 0.33f, 0.6f),
                                          TVector4<float>(0.36f, 0.36f, 0.36f, 0.6f)};
// The highlight gradient: opaque red (the word 0xff0000ff read red first).
const TVector4<float> kHighlightGradient(1.0f, 0.0f, 0.0f, 1.0f);

void DrawBevel(GfxTarget* target, int x1, int y1, int x2, int y2, const TVector4<float>& light,
               const TVector4<float>& dark) {
  GfxEnv* env = GfxEnv::GetRef();
  // These line calls carry no colour, so it is set on the shared environment before each pair. The
  // top and right sides take light, the left and bottom take dark, and the environment is left at
  // dark afterwards.
  env->SetColor(light);
  target->ImmDrawLine(short(x1), short(y1), short(x2), short(y1));
  target->ImmDrawLine(short(x2), short(y1), short(x2), short(y2));
  env->SetColor(dark);
  target->ImmDrawLine(short(x1), short(y1), short(x1), short(y2));
  target->ImmDrawLine(short(x1), short(y2), short(x2), short(y2));
}

} // namespace

void DrawStyledBox(GfxTarget* target, int x1, int y1, int x2, int y2, EBoxStyle style) {
  const TVector3<float> move = target->RefMMatrix().GetTranslation();
  // Only the translation is used, so a scale or rotation in the model matrix does not change the
  // box. Fractions are cut towards zero: a move of 10.7 and x1 5 give 15. The shifted corners must
  // fit in a short.
  const int dx = int(move.x), dy = int(move.y);
  const short sx1 = short(x1 + dx), sy1 = short(y1 + dy), sx2 = short(x2 + dx), sy2 = short(y2 + dy);
  switch (style) {
  case EBOXSTYLE_OUTLINE_BLACK:
  case EBOXSTYLE_OUTLINE_GREY20:
  case EBOXSTYLE_OUTLINE_GREY40:
  case EBOXSTYLE_OUTLINE_GREY60:
  case EBOXSTYLE_OUTLINE_GREY80:
  case EBOXSTYLE_OUTLINE_WHITE:
    target->ImmDrawBox(sx1, sy1, sx2, sy2, StyleColor(style));
    break;
  case EBOXSTYLE_FILLED_MEDIUM:
  case EBOXSTYLE_FILLED_DARK_TRANSLUCENT:
  case EBOXSTYLE_FILLED_GREY_TRANSLUCENT:
    target->ImmDrawSolidBox(sx1, sy1, sx2, sy2, StyleColor(style));
    break;
  // Vertex colour words are packed the way the target reads them.
  case EBOXSTYLE_GREY_GRADIENT:
    target->ImmDrawGradBox(sx1, sy1, sx2, sy2, target->CColor4ToU32(kGreyGradient[0]),
                           target->CColor4ToU32(kGreyGradient[1]), target->CColor4ToU32(kGreyGradient[2]),
                           target->CColor4ToU32(kGreyGradient[3]));
    break;
  case EBOXSTYLE_HIGHLIGHT_GRADIENT: {
    const uint32_t red = target->CColor4ToU32(kHighlightGradient);
    // One word on all four corners makes this gradient a flat fill.
    target->ImmDrawGradBox(sx1, sy1, sx2, sy2, red, red, red, red);
    break;
  }
  case EBOXSTYLE_PRESSED_GRADIENT:
    // These literal words go to the target without CColor4ToU32, so the target's own channel order
    // decides which colour they show.
    target->ImmDrawGradBox(sx1, sy1, sx2, sy2, 0xff100000u, 0xff080000u, 0xff100000u, 0xff080000u);
    break;
  case EBOXSTYLE_DARK_GRADIENT:
    target->ImmDrawGradBox(sx1, sy1, sx2, sy2, 0xff200000u, 0xff200000u, 0xff200000u, 0xff200000u);
    break;
  case EBOXSTYLE_BEVEL:
    // The bevel receives corners that are already shifted, which is why DrawBevel does not add the
    // translation again.
    DrawBevel(target, sx1, sy1, sx2, sy2, TVector4<float>::MediumGrey(), TVector4<float>::Black());
    break;
  case EBOXSTYLE_BEVEL_DARK:
    DrawBevel(target, sx1, sy1, sx2, sy2, TVector4<float>::DarkGrey(), TVector4<float>::MediumGrey());
    break;
  // A style without a case of its own draws nothing.
  default:
    break;
  }
}

} // namespace vix::lev2::NUI
