// The frames the end-to-end test reads back from the game window, and what it
// asks of their pixels. Frames and everything else the test keeps live on the
// C heap or in static storage: a level's application context owns every heap
// block the program's own code makes while the level runs, and drops them
// when the level ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace e2e {

// A rectangle of pixels, right and bottom excluded.
struct Rect {
  int x0, y0, x1, y1;
};

// One frame of the window as drawn last, 0xAARRGGBB words, rows from the top.
struct Shot {
  char name[32] = {};
  int w = 0;
  int h = 0;
  uint32_t* pixels = nullptr;

  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
  bool Valid() const { return pixels != nullptr; }
};

// Reads the window's last frame back into the named shot (a new one, or the
// one of that name again); an invalid shot when it cannot be read.
const Shot& TakeShot(const char* name);
// The shot of that name taken earlier; an invalid shot when there is none.
const Shot& ShotNamed(const char* name);
// Writes every shot taken as "<name>.png" into the folder.
void SaveShots(const char* folder);
// Keeps the shots as a play program keeps them: in the folder the
// environment variable names when it is set, else, after a failure, in a new
// folder "<prefix>-XXXXXX" under `tempDir`. The folder made for a failure
// ("" when none was made or asked for).
std::string KeepShots(const char* variable, const std::string& tempDir, const char* prefix, bool failed);

// Whether every colour channel of the pixel is within `tolerance` of rgb's.
bool NearRGB(uint32_t pixel, uint32_t rgb, int tolerance);
// The share of the rectangle's pixels near the colour.
double ShareNear(const Shot& shot, Rect rect, uint32_t rgb, int tolerance);
// The share of the rectangle's pixels where the two shots differ by more than
// `tolerance` in some channel.
double ShareDiffering(const Shot& a, const Shot& b, Rect rect, int tolerance);
// The share of the rectangle's pixels that differ by more than `tolerance`
// from those of the same shot (dx, dy) away.
double ShareDifferingAt(const Shot& shot, Rect rect, int dx, int dy, int tolerance);
// The rows of the column x, from y0 to y1, where the pixel differs from the
// one above by more than `step` in some channel: the edges the column crosses.
int EdgesDown(const Shot& shot, int x, int y0, int y1, int step);
// The share of the rectangle's pixels that differ from the one at (x, y) by
// more than `tolerance` in some channel: 0 for a flat area.
double ShareUnlike(const Shot& shot, Rect rect, int x, int y, int tolerance);

} // namespace e2e
