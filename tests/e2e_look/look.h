// How the sample world looks in play, measured on frames read back from the
// game window: each level started as the game starts it (its intro skipped
// by the chord), its frames drawn again with one thing hidden to find that
// thing's pixels. Shared by the look test and the README's picture maker.
#pragma once

#include "../e2e/e2e_frames.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace look {

// The levels of the sample world, in the order they are visited.
constexpr const char* kLevels[] = {"levels/1/0/1_0", "levels/1/1/1_1", "levels/1/7/1_7", "levels/2/1/2_1"};

// Ends the running level and starts the level (a name of kLevels), skips
// its intro and waits until play shows (no letterbox, no fade, the display
// on) and a second more: on the game's one clock, the same moment of game
// time in every run. False when the level did not start or play never
// showed.
bool StartLevel(const char* level);
// Waits for the main menu after the start-up; false when it never showed.
bool ReachMainMenu();

// The mean colour of some pixels and what it reads as.
struct Tone {
  double r = 0, g = 0, b = 0;
  size_t count = 0;
  double Luminance() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
  // Hue in degrees, 0 to 360; chroma the spread of the channels (0 to 255).
  double Hue() const;
  double Chroma() const;
};

// The contrast ratio of two mean colours by relative luminance (1 to 21).
double ContrastRatio(const Tone& a, const Tone& b);

// Hue distance of two tones in degrees, 0 to 180.
double HueDistance(const Tone& a, const Tone& b);

// How an entity stands out: its own pixels (where the frame drawn with it
// differs from the frame drawn without it) and the ground around them (the
// pixels within `ring` pixels of its own, in the frame drawn without any of
// the entities named beside it).
struct Standing {
  Tone own;
  Tone around;
};

// The entity of that name in the running scene, drawn and not drawn; the
// display is off for the frames. `found` false when the level has no such
// entity or no model of it.
Standing MeasureEntity(const char* name, std::initializer_list<const char*> everyone, int ring, bool& found);

// The share of the frame's pixels (display off) whose channels are all
// below `level`, in the area of the frame (fractions of the screen).
struct Area {
  double left = 0.0, top = 0.0, right = 1.0, bottom = 1.0;
};
double ShareNearBlack(int level, const Area& area = Area{});

// The share of the frame's pixels (display off) whose channels are all at
// or above `level`: clipped white.
double ShareNearWhite(int level);

// The frame as drawn last, display on, kept under the name.
const e2e::Shot& Picture(const char* name);

} // namespace look
