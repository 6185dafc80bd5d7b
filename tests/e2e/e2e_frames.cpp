/*
 * Copies the window's back buffer into a fixed static table of named shots, and answers questions
 * about their pixels as shares from 0 to 1 or as edge counts. A shot is valid exactly while it
 * holds a pixel buffer, and that same test marks a table slot as taken. Questions put to an
 * invalid shot give 0 instead of failing, so a caller that must tell "no match" from "no picture"
 * checks Valid() first.
 */
#include "e2e_frames.h"

#include "gfx/dx_window.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace e2e {

namespace {

constexpr int kMaxShots = 48;
Shot gShots[kMaxShots];
Shot gInvalid;

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFFu); }

// Alpha is ignored, and the tolerance is inclusive: channels 100 and 108 are near at tolerance 8,
// not at 7.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
      return false;
  return true;
}

// A rectangle wholly outside comes back with its ends crossed, which the loops in Share take as
// empty.
Rect Clip(const Shot& shot, Rect r) {
  if (r.x0 < 0)
    r.x0 = 0;
  if (r.y0 < 0)
    r.y0 = 0;
  if (r.x1 > shot.w)
    r.x1 = shot.w;
  if (r.y1 > shot.h)
    r.y1 = shot.h;
  return r;
}

// The share of the rectangle's pixels for which the predicate holds; 0 for
// an empty rectangle or a shot that was not read.
template <typename Predicate> double Share(const Shot& shot, Rect rect, Predicate holds) {
  if (!shot.Valid())
    return 0.0;
  rect = Clip(shot, rect);
  size_t count = 0, total = 0;
  for (int y = rect.y0; y < rect.y1; ++y)
    for (int x = rect.x0; x < rect.x1; ++x, ++total)
      count += holds(x, y) ? 1 : 0;
  return total == 0 ? 0.0 : double(count) / double(total);
}

} // namespace

const Shot& TakeShot(const char* name) {
  Shot* shot = nullptr;
  for (Shot& s : gShots)
    if (s.Valid() && std::strcmp(s.name, name) == 0)
      shot = &s;
  // A new name takes the first free slot. With all 48 taken by other names, the invalid shot is
  // returned.
  for (Shot& s : gShots)
    if (shot == nullptr && !s.Valid())
      shot = &s;
  if (shot == nullptr)
    return gInvalid;
  plat::gfx::Surface* rt = nullptr;
  if (vix::lev2::GfxTargetDX::GetDevice()->GetBackBuffer(0, 0, &rt) != plat::gfx::Result::Ok)
    return gInvalid;
  const int w = int(rt->Width()), h = int(rt->Height());
  rt->Release();
  // Retaking a name at the same size overwrites its buffer in place, so references from earlier
  // calls then show the new frame.
  if (shot->pixels == nullptr || shot->w != w || shot->h != h) {
    std::free(shot->pixels);
    shot->pixels = static_cast<uint32_t*>(std::malloc(size_t(w) * size_t(h) * 4));
  }
  std::snprintf(shot->name, sizeof shot->name, "%s", name);
  shot->w = w;
  shot->h = h;
  if (shot->pixels == nullptr || !vixtest::BackBufferPixelsInto(shot->pixels, w, h)) {
    // Dropping the buffer makes the shot invalid and frees its slot; an earlier frame of that name
    // is lost too.
    std::free(shot->pixels);
    shot->pixels = nullptr;
    return gInvalid;
  }
  return *shot;
}

const Shot& ShotNamed(const char* name) {
  for (const Shot& s : gShots)
    if (s.Valid() && std::strcmp(s.name, name) == 0)
      return s;
  return gInvalid;
}

std::string KeepShots(const char* variable, const std::string& tempDir, const char* prefix, bool failed) {
  const char* keep = std::getenv(variable);
  if (keep != nullptr && keep[0] != '\0') {
    SaveShots(keep);
    return "";
  }
  if (!failed)
    return "";
  // The parts are joined as they are, so tempDir must bring its own trailing slash.
  std::string folder = tempDir + prefix + "-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr)
    return "";
  SaveShots(folder.c_str());
  return folder;
}

void SaveShots(const char* folder) {
  for (const Shot& shot : gShots) {
    if (!shot.Valid())
      continue;
    auto* rgba = static_cast<unsigned char*>(std::malloc(size_t(shot.w) * size_t(shot.h) * 4));
    if (rgba == nullptr)
      continue;
    for (size_t i = 0; i < size_t(shot.w) * size_t(shot.h); ++i) {
      const uint32_t c = shot.pixels[i];
      // The word 0x80FF8040 becomes the bytes FF 80 40 FF: red first, alpha forced opaque.
      rgba[4 * i + 0] = uint8_t(c >> 16);
      rgba[4 * i + 1] = uint8_t(c >> 8);
      rgba[4 * i + 2] = uint8_t(c);
      rgba[4 * i + 3] = 0xFF;
    }
    const std::string path = std::string(folder) + "/" + shot.name + ".png";
    stbi_write_png(path.c_str(), shot.w, shot.h, 4, rgba, shot.w * 4);
    std::free(rgba);
  }
}

bool NearRGB(uint32_t pixel, uint32_t rgb, int tolerance) { return Near(pixel, rgb, tolerance); }

double ShareNear(const Shot& shot, Rect rect, uint32_t rgb, int tolerance) {
  return Share(shot, rect, [&](int x, int y) { return Near(shot.At(x, y), rgb, tolerance); });
}

double ShareDiffering(const Shot& a, const Shot& b, Rect rect, int tolerance) {
  if (!b.Valid() || a.w != b.w || a.h != b.h)
    return 0.0;
  return Share(a, rect, [&](int x, int y) { return !Near(a.At(x, y), b.At(x, y), tolerance); });
}

double ShareDifferingAt(const Shot& shot, Rect rect, int dx, int dy, int tolerance) {
  // Clips the shifted rectangle, then moves it back, so both pixels of each pair lie inside the
  // shot. At width 640, columns 600 to 640 with dx 20 shrink to 600 to 620.
  rect = Clip(shot, Rect{rect.x0 + dx, rect.y0 + dy, rect.x1 + dx, rect.y1 + dy});
  rect = Rect{rect.x0 - dx, rect.y0 - dy, rect.x1 - dx, rect.y1 - dy};
  return Share(shot, rect, [&](int x, int y) { return !Near(shot.At(x, y), shot.At(x + dx, y + dy), tolerance); });
}

int EdgesDown(const Shot& shot, int x, int y0, int y1, int step) {
  if (!shot.Valid() || x < 0 || x >= shot.w)
    return 0;
  int edges = 0;
  // Starts at row 1 at the earliest, since each row is compared with the one above.
  for (int y = std::max(y0, 1); y < std::min(y1, shot.h); ++y)
    edges += Near(shot.At(x, y), shot.At(x, y - 1), step) ? 0 : 1;
  return edges;
}

double ShareUnlike(const Shot& shot, Rect rect, int x, int y, int tolerance) {
  if (!shot.Valid() || x < 0 || y < 0 || x >= shot.w || y >= shot.h)
    return 0.0;
  // The reference pixel may lie outside the rectangle.
  const uint32_t reference = shot.At(x, y);
  return Share(shot, rect, [&](int px, int py) { return !Near(shot.At(px, py), reference, tolerance); });
}

} // namespace e2e
