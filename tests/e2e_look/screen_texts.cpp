#include "screen_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace look {

namespace {

// A pixel belongs to a text where the two frames differ by more than this
// in some channel.
constexpr int kTextDifference = 32;
// Pixels of one text lie within this many pixels of each other across and
// down: the letters of a line join, two lines or two items do not.
constexpr int kJoinAcross = 12;
constexpr int kJoinDown = 2;
// A text's solid pixels differ from the frame without it by at least this
// share of its largest difference (they carry three quarters of its
// colour); the rest are its edges, blended with what is behind.
constexpr double kSolidShare = 0.75;
// A part of a text is judged when it holds this many solid pixels.
constexpr size_t kLeastPartPixels = 8;
// Clusters this small are not texts (a stray pixel of a blend).
constexpr size_t kLeastTextPixels = 12;

int ChannelOf(uint32_t c, int shift) { return int((c >> shift) & 0xFFu); }

int Difference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d = std::max(d, std::abs(ChannelOf(a, shift) - ChannelOf(b, shift)));
  return d;
}

double Luminance(uint32_t c) { return 0.299 * ChannelOf(c, 16) + 0.587 * ChannelOf(c, 8) + 0.114 * ChannelOf(c, 0); }

// Sums of colours, made into a mean tone.
struct Sum {
  double r = 0, g = 0, b = 0;
  size_t count = 0;
  void Add(uint32_t c) {
    r += ChannelOf(c, 16);
    g += ChannelOf(c, 8);
    b += ChannelOf(c, 0);
    ++count;
  }
  Tone Mean() const {
    Tone tone;
    tone.count = count;
    if (count != 0) {
      tone.r = r / double(count);
      tone.g = g / double(count);
      tone.b = b / double(count);
    }
    return tone;
  }
};

struct Pixel {
  int x, y;
};

// The solid pixels of the text in the column range [x0, x1): their colour
// with the text and without it.
double PartRatio(const e2e::Shot& with, const e2e::Shot& without, const std::vector<Pixel>& solid, int x0, int x1,
                 size_t& count) {
  Sum text, behind;
  for (const Pixel& p : solid)
    if (p.x >= x0 && p.x < x1) {
      text.Add(with.At(p.x, p.y));
      behind.Add(without.At(p.x, p.y));
    }
  count = text.count;
  return text.count != 0 ? ContrastRatio(text.Mean(), behind.Mean()) : 0.0;
}

void MeasureCluster(const e2e::Shot& with, const e2e::Shot& without, const std::vector<Pixel>& pixels, ScreenText& t) {
  t.box = {with.w, with.h, 0, 0};
  int largest = 0;
  for (const Pixel& p : pixels) {
    t.box.x0 = std::min(t.box.x0, p.x);
    t.box.y0 = std::min(t.box.y0, p.y);
    t.box.x1 = std::max(t.box.x1, p.x + 1);
    t.box.y1 = std::max(t.box.y1, p.y + 1);
    largest = std::max(largest, Difference(with.At(p.x, p.y), without.At(p.x, p.y)));
  }
  t.pixels = pixels.size();
  std::vector<Pixel> solid;
  Sum text, behind;
  for (const Pixel& p : pixels)
    if (Difference(with.At(p.x, p.y), without.At(p.x, p.y)) >= int(kSolidShare * largest)) {
      solid.push_back(p);
      text.Add(with.At(p.x, p.y));
      behind.Add(without.At(p.x, p.y));
    }
  t.text = text.Mean();
  t.behind = behind.Mean();
  t.ratio = ContrastRatio(t.text, t.behind);
  t.least = t.ratio;
  const int step = std::max(16, t.box.y1 - t.box.y0);
  for (int x = t.box.x0; x < t.box.x1; x += step) {
    size_t count = 0;
    const double ratio = PartRatio(with, without, solid, x, x + step, count);
    if (count >= kLeastPartPixels)
      t.least = std::min(t.least, ratio);
  }
  const int x0 = std::max(0, t.box.x0 - kFitMargin), y0 = std::max(0, t.box.y0 - kFitMargin);
  const int x1 = std::min(with.w, t.box.x1 + kFitMargin), y1 = std::min(with.h, t.box.y1 + kFitMargin);
  double lo = 255.0, hi = 0.0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double l = Luminance(without.At(x, y));
      lo = std::min(lo, l);
      hi = std::max(hi, l);
    }
  t.ground = hi - lo;
}

} // namespace

size_t FindScreenTexts(const e2e::Shot& with, const e2e::Shot& without, ScreenText* texts, size_t most) {
  if (!with.Valid() || !without.Valid() || with.w != without.w || with.h != without.h)
    return 0;
  const int w = with.w, h = with.h;
  std::vector<uint8_t> differs(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      differs[size_t(y) * size_t(w) + size_t(x)] = Difference(with.At(x, y), without.At(x, y)) > kTextDifference;
  // Clusters of differing pixels, each within the join distances of another.
  std::vector<int> cluster(differs.size(), -1);
  size_t found = 0;
  std::vector<Pixel> pixels, stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (!differs[i] || cluster[i] >= 0)
        continue;
      pixels.clear();
      stack.assign(1, Pixel{x, y});
      cluster[i] = int(found);
      while (!stack.empty()) {
        const Pixel p = stack.back();
        stack.pop_back();
        pixels.push_back(p);
        for (int dy = -kJoinDown; dy <= kJoinDown; ++dy)
          for (int dx = -kJoinAcross; dx <= kJoinAcross; ++dx) {
            const int nx = p.x + dx, ny = p.y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
              continue;
            const size_t n = size_t(ny) * size_t(w) + size_t(nx);
            if (differs[n] && cluster[n] < 0) {
              cluster[n] = int(found);
              stack.push_back(Pixel{nx, ny});
            }
          }
      }
      if (pixels.size() < kLeastTextPixels || found == most)
        continue;
      MeasureCluster(with, without, pixels, texts[found]);
      ++found;
    }
  return found;
}

} // namespace look
