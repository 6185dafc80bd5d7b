/*
 * Answers what colour one layer has at any point of its area. Prepare must run first: it
 * premultiplies the colours and, for noise and text, builds the table that Sample later reads.
 * Sample then picks a formula by layer kind; some kinds mix their two colours and return at once,
 * while the others work out a coverage from 0 to 1 that scales the first colour. The sampler keeps
 * a pointer to the layer rather than a copy, so the layer must outlive it and stay unchanged.
 */
#include "layer_sampler.h"

#include "glyph_raster.h"
#include "vix/kernel/random.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vixtools {
namespace {

// Half-transparent red (1, 0, 0, 0.5) becomes (0.5, 0, 0, 0.5). In this form colours can be
// averaged and interpolated directly, and alpha 0 clears every part.
void Premultiply(const Rgba& c, float out[4]) {
  out[0] = c.r * c.a;
  out[1] = c.g * c.a;
  out[2] = c.b * c.a;
  out[3] = c.a;
}

void Scaled(const float c[4], float k, float out[4]) {
  for (int i = 0; i < 4; ++i)
    out[i] = c[i] * k;
}

// `top` over `below`, both premultiplied, into `out`.
void Over(const float top[4], const float below[4], float out[4]) {
  for (int i = 0; i < 4; ++i)
    out[i] = top[i] + below[i] * (1.0f - top[3]);
}

// The right and bottom edges are excluded, so rectangles that share an edge never both claim a
// point on it.
bool InsideRect(float x, float y, float x0, float y0, float x1, float y1) {
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// Signed distance to a box with rounded corners (negative inside).
float BoxDistance(float x, float y, float bx, float by, float w, float h, float radius) {
  // A radius above half the shorter side is cut to that half: a 20 by 10 box with radius 8 uses 5
  // and gets semicircular ends. Its centre then has qx = -5 and qy = 0, giving a distance of -5.
  radius = std::min(radius, std::min(w, h) * 0.5f);
  const float hx = w * 0.5f, hy = h * 0.5f;
  const float qx = std::fabs(x - (bx + hx)) - (hx - radius);
  const float qy = std::fabs(y - (by + hy)) - (hy - radius);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SegmentDistance(float x, float y, const float* v) {
  const float dx = v[2] - v[0], dy = v[3] - v[1];
  const float length2 = dx * dx + dy * dy;
  // Position of the nearest point along the segment, 0 at the start and 1 at the end. Clamping it
  // makes points past an end measure to that end, which gives lines round caps; a segment of no
  // length uses its start.
  float t = length2 > 0 ? ((x - v[0]) * dx + (y - v[1]) * dy) / length2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(x - (v[0] + t * dx), y - (v[1] + t * dy));
}

// Angle of (dx, dy) in degrees clockwise from the top (y downwards), 0 to 360.
float ClockAngle(float dx, float dy) {
  // Passing dx first and -dy second puts zero at the top and makes angles grow clockwise: a point
  // to the right gives 90, one to the left gives -90, which becomes 270.
  float degrees = float(std::atan2(double(dx), double(-dy)) * 180.0 / 3.14159265358979323846);
  if (degrees < 0)
    degrees += 360.0f;
  return degrees;
}

// Keeps 0 and 1 in place and is flat at both, so neighbouring noise cells join without a visible
// crease; 0.25 becomes 0.15625.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

} // namespace

bool LayerSampler::Prepare(const Layer& layer, int areaWidth, int areaHeight, const std::string& faceFolder,
                           std::string& error) {
  mpLayer = &layer;
  miWidth = areaWidth;
  miHeight = areaHeight;
  Premultiply(layer.colour, mFill);
  Premultiply(layer.colour2, mSecond);
  if (layer.kind == LayerKind::kNoise) {
    const float cell = layer.v[0];
    // A width of 100 with cells of 32 gives 4 + 2 = 6 columns. The two extra cover the far corner
    // of the last cell and leave a margin for points that a turn or shift takes past the edge.
    miNoiseColumns = int(std::ceil(float(areaWidth) / cell)) + 2;
    miNoiseRows = int(std::ceil(float(areaHeight) / cell)) + 2;
    mNoise.resize(size_t(miNoiseColumns) * size_t(miNoiseRows));
    // Seeded right before the draws so that nothing else takes numbers in between. Values fill the
    // grid row by row, so a different column count gives another pattern from the same seed.
    vix::SRand(layer.seed);
    for (float& value : mNoise)
      value = float(vix::Rand()) / float(vix::kRandMax);
  }
  if (layer.kind == LayerKind::kText)
    return PrepareText(faceFolder, error);
  return true;
}

bool LayerSampler::PrepareText(const std::string& faceFolder, std::string& error) {
  const Layer& layer = *mpLayer;
  const std::string at = "line " + std::to_string(layer.line) + ": ";
  GlyphRaster raster;
  std::string why;
  if (!raster.Open(faceFolder + "/" + layer.face, layer.size, FontRender::kGray, why)) {
    error = at + why;
    return false;
  }
  // Each character is rendered once, however often the text holds it.
  std::map<uint32_t, Glyph> glyphs;
  // The first pass renders the distinct characters and adds up the advances; the second can draw
  // only then, because centre and right alignment need the full width.
  int64_t width = 0;
  for (uint32_t code : layer.text) {
    auto found = glyphs.find(code);
    if (found == glyphs.end()) {
      Glyph glyph;
      if (!raster.Render(code, glyph, why)) {
        error = at + why;
        return false;
      }
      found = glyphs.emplace(code, std::move(glyph)).first;
    }
    width += found->second.advance;
  }
  // The pen moves in whole pixels. Centred text 41 wide at x = 100 starts at 100 - 20 = 80.
  int64_t pen = std::lround(layer.v[0]);
  if (layer.align == TextAlign::kCentre)
    pen -= width / 2;
  else if (layer.align == TextAlign::kRight)
    pen -= width;
  const int baseline = int(std::lround(layer.v[1]));
  FontPage page(miWidth, miHeight);
  for (uint32_t code : layer.text) {
    const Glyph& glyph = glyphs.find(code)->second;
    // Glyphs wholly outside the area are left out (a long text may run far).
    if (pen + glyph.left + glyph.width > 0 && pen + glyph.left < miWidth)
      GlyphRaster::Draw(glyph, int(pen), baseline, 0, 0, miWidth, miHeight, page);
    // Advances past glyphs that were skipped too, so the later ones keep their place.
    pen += glyph.advance;
  }
  mCoverage = std::move(page.alpha);
  return true;
}

float LayerSampler::NoiseAt(float x, float y) const {
  const float cell = mpLayer->v[0];
  const float fx = std::clamp(x / cell, 0.0f, float(miNoiseColumns - 1));
  const float fy = std::clamp(y / cell, 0.0f, float(miNoiseRows - 1));
  // The cell index stops one short of the last corner so that ix + 1 exists. With 6 columns, fx =
  // 5 gives ix = 4 and a weight of 1, which is exactly the last corner.
  const int ix = std::min(int(fx), miNoiseColumns - 2);
  const int iy = std::min(int(fy), miNoiseRows - 2);
  const float tx = Smooth(fx - float(ix)), ty = Smooth(fy - float(iy));
  const auto at = [&](int cx, int cy) { return mNoise[size_t(cy) * size_t(miNoiseColumns) + size_t(cx)]; };
  const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
  const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

// The point may lie outside the area, since the caller turns and shifts it back first, so each
// kind must cope with any coordinates.
void LayerSampler::Sample(float x, float y, float out[4]) const {
  const Layer& layer = *mpLayer;
  const float* v = layer.v;
  float coverage = 0;
  switch (layer.kind) {
  case LayerKind::kFill: coverage = 1; break;
  case LayerKind::kGradient: {
    const float dx = v[2] - v[0], dy = v[3] - v[1];
    // Projects the point onto the gradient's direction: from (0, 0) to (10, 0), x = 2.5 gives
    // 0.25. The mix is of premultiplied colours, so a fully transparent end adds no tint.
    const float t = std::clamp(((x - v[0]) * dx + (y - v[1]) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
      out[i] = mFill[i] + (mSecond[i] - mFill[i]) * t;
    return;
  }
  case LayerKind::kRect:
  case LayerKind::kBox: {
    bool inside = false, border = false;
    if (layer.kind == LayerKind::kRect) {
      inside = InsideRect(x, y, v[0], v[1], v[0] + v[2], v[1] + v[3]);
      const float b = layer.border;
      // Border points are those inside the rectangle but outside one shrunk by b on every side.
      // When b reaches half a side the inner one is empty and the border fills everything.
      border = inside && b > 0 && !InsideRect(x, y, v[0] + b, v[1] + b, v[0] + v[2] - b, v[1] + v[3] - b);
    } else {
      const float d = BoxDistance(x, y, v[0], v[1], v[2], v[3], v[4]);
      inside = d < 0;
      border = inside && layer.border > 0 && d >= -layer.border;
    }
    const float none[4] = {0, 0, 0, 0};
    const float* fill = inside ? mFill : none;
    // The border is laid over the fill, so a translucent border lets the fill show through.
    if (border)
      Over(mSecond, fill, out);
    else
      Scaled(fill, 1, out);
    return;
  }
  case LayerKind::kDisc: {
    const float dx = x - v[0], dy = y - v[1];
    // The test is all or nothing; smooth edges come from the caller averaging several samples per
    // pixel.
    coverage = dx * dx + dy * dy <= v[2] * v[2] ? 1 : 0;
    break;
  }
  case LayerKind::kRing: {
    const float dx = x - v[0], dy = y - v[1], d2 = dx * dx + dy * dy;
    coverage = d2 <= v[2] * v[2] && d2 >= v[3] * v[3] ? 1 : 0;
    break;
  }
  case LayerKind::kPie: {
    const float dx = x - v[0], dy = y - v[1];
    if (dx * dx + dy * dy <= v[2] * v[2]) {
      const float sweep = v[4] - v[3];
      // Angle past the start of the wedge. For 350 to 370 a point at 5 gives -345, then 15 after
      // the correction, which is within the sweep of 20.
      float from = std::fmod(ClockAngle(dx, dy) - v[3], 360.0f);
      if (from < 0)
        from += 360.0f;
      coverage = sweep >= 360.0f || from <= sweep ? 1 : 0;
    }
    break;
  }
  case LayerKind::kChecker: {
    // Rounding down, not towards zero, keeps the squares alternating across the origin: x = -0.5
    // falls in cell -1, not in cell 0 again.
    const int64_t cx = int64_t(std::floor(x / v[0])), cy = int64_t(std::floor(y / v[0]));
    Scaled(((cx + cy) & 1) != 0 ? mSecond : mFill, 1, out);
    return;
  }
  case LayerKind::kNoise: {
    const float t = NoiseAt(x, y);
    for (int i = 0; i < 4; ++i)
      out[i] = mFill[i] + (mSecond[i] - mFill[i]) * t;
    return;
  }
  case LayerKind::kLine: coverage = SegmentDistance(x, y, v) <= v[4] * 0.5f ? 1 : 0; break;
  case LayerKind::kText: {
    const float fx = std::floor(x), fy = std::floor(y);
    // The bounds are tested before the casts to an index; outside the area the coverage stays 0.
    if (fx >= 0 && fy >= 0 && fx < float(miWidth) && fy < float(miHeight))
      coverage = float(mCoverage[size_t(fy) * size_t(miWidth) + size_t(fx)]) / 255.0f;
    break;
  }
  }
  Scaled(mFill, coverage, out);
}

} // namespace vixtools
