// The texts of a drawn screen, found by drawing it twice: once as it shows
// and once with its texts left out (every other pixel the same). Each text
// is a cluster of the pixels that differ; how it reads is measured on those
// pixels themselves: the colour drawn there against the colour behind it.
#pragma once

#include "../e2e/e2e_frames.h"
#include "look.h"

#include <cstddef>

namespace look {

struct ScreenText {
  // The box of the text's pixels, right and bottom excluded.
  e2e::Rect box{0, 0, 0, 0};
  size_t pixels = 0;
  // The mean colour of its solid pixels and of what lies behind them.
  Tone text;
  Tone behind;
  // The contrast ratio of the two (1 to 21), over the whole text and over
  // its least readable part (the text cut into pieces as wide as it is tall).
  double ratio = 0.0;
  double least = 0.0;
  // How far from flat the ground round the text is: the spread of the
  // luminance (0 to 255) of the frame without texts in the text's box grown
  // by `kFitMargin` pixels. A text inside its panel stands on the panel's
  // flat fill; one that touches or runs past the panel's edge takes in its
  // rim or what lies beyond.
  double ground = 0.0;
};

constexpr int kFitMargin = 3;

// At most `most` texts of the screen, top to bottom, left to right; the
// count found. `with` and `without` must be the same size.
size_t FindScreenTexts(const e2e::Shot& with, const e2e::Shot& without, ScreenText* texts, size_t most);

} // namespace look
