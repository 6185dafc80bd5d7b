/*
 * Draws parsed images and packs each one as the bytes of a TGA file, without touching the disk
 * except to read faces. BuildImageFiles calls RenderImage for each image, which prepares one
 * sampler per layer and lets DrawLayer blend it into every frame of the strip in turn. The canvas
 * holds premultiplied floats until all layers are down, and only then becomes straight 8-bit
 * colour, so rounding does not build up from layer to layer.
 */
#include "texgen.h"

#include "glyph_raster.h"
#include "layer_sampler.h"

#include <algorithm>
#include <cmath>

namespace vixtools {
namespace {

// Samples per pixel along each axis.
constexpr int kSamples = 4;

struct Area {
  int x = 0; // in the frame
  int y = 0;
  int width = 0;
  int height = 0;
};

// Both edges are rounded and the size is their difference, so regions that share an edge meet
// without gap or overlap: in a 10 pixel frame, 0 to 0.25 and 0.25 to 1 become pixels 0 to 3 and 3
// to 10.
Area AreaOf(const ImageDescription& image, int region) {
  if (region < 0)
    return {0, 0, image.width, image.height};
  const Region& r = image.regions[size_t(region)];
  const auto at = [](float t, int size) { return int(std::lround(double(t) * size)); };
  const int x0 = at(r.u0, image.width), y0 = at(r.v0, image.height);
  return {x0, y0, at(r.u1, image.width) - x0, at(r.v1, image.height) - y0};
}

// Draws one prepared layer over the canvas (premultiplied floats) in frame `frame`.
void DrawLayer(const ImageDescription& image, const LayerSampler& sampler, const Area& area, int frame,
               int canvasWidth, std::vector<float>& canvas) {
  const double radians =
      (double(image.turn) + double(image.angleStep) * frame) * 3.14159265358979323846 / 180.0;
  const float cosine = float(std::cos(radians)), sine = float(std::sin(radians));
  const float shiftX = image.dxStep * float(frame), shiftY = image.dyStep * float(frame);
  const float cx = float(area.width) * 0.5f, cy = float(area.height) * 0.5f;
  const int left = frame * image.width + area.x;
  // Only pixels of the area are visited, so whatever a turn or shift carries outside it is cut off
  // and cannot spill into the next frame.
  for (int py = 0; py < area.height; ++py) {
    for (int px = 0; px < area.width; ++px) {
      float sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // The point of the unmoved layer that lands here: moved back, then
          // turned back about the area's centre.
          const float x = float(px) + (float(sx) + 0.5f) / kSamples - cx - shiftX;
          const float y = float(py) + (float(sy) + 0.5f) / kSamples - cy - shiftY;
          // The inverse turn. At 90 degrees a pixel right of the centre reads the point above it,
          // so the layer appears turned clockwise.
          const float ux = x * cosine + y * sine + cx;
          const float uy = -x * sine + y * cosine + cy;
          float sample[4];
          sampler.Sample(ux, uy, sample);
          for (int i = 0; i < 4; ++i)
            sum[i] += sample[i];
        }
      }
      float* texel = &canvas[(size_t(area.y + py) * size_t(canvasWidth) + size_t(left + px)) * 4];
      const float alpha = sum[3] / (kSamples * kSamples);
      // The averaged sample goes over what is already there, so layers must be drawn in the order
      // of the description.
      for (int i = 0; i < 4; ++i)
        texel[i] = sum[i] / (kSamples * kSamples) + texel[i] * (1.0f - alpha);
    }
  }
}

uint8_t ToByte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

} // namespace

bool RenderImage(const ImageDescription& image, const std::string& faceFolder, TexImage& out,
                 std::string& error) {
  out.width = image.width * image.frames;
  out.height = image.height;
  std::vector<float> canvas(size_t(out.width) * size_t(out.height) * 4, 0.0f);
  for (const Layer& layer : image.layers) {
    const Area area = AreaOf(image, layer.region);
    // A thin region can round to no pixels. Its layer is skipped before Prepare, so its face is
    // not even opened.
    if (area.width <= 0 || area.height <= 0)
      continue;
    LayerSampler sampler;
    if (!sampler.Prepare(layer, area.width, area.height, faceFolder, error))
      return false;
    for (int frame = 0; frame < image.frames; ++frame)
      DrawLayer(image, sampler, area, frame, out.width, canvas);
  }
  out.rgba.assign(canvas.size(), 0);
  for (size_t t = 0; t < canvas.size(); t += 4) {
    // Tests the rounded byte, so the division below never meets an alpha of zero.
    const uint8_t alpha = ToByte(canvas[t + 3]);
    if (alpha == 0)
      continue; // fully transparent texels are transparent black
    for (int i = 0; i < 3; ++i)
      out.rgba[t + size_t(i)] = ToByte(canvas[t + size_t(i)] / canvas[t + 3]);
    out.rgba[t + 3] = alpha;
  }
  return true;
}

// Swaps red and blue, since TGA stores blue first: (10, 20, 30, 40) becomes (30, 20, 10, 40).
std::vector<uint8_t> EncodeImageTga(const TexImage& image) {
  std::vector<uint8_t> bgra(image.rgba.size());
  for (size_t t = 0; t < image.rgba.size(); t += 4) {
    bgra[t] = image.rgba[t + 2];
    bgra[t + 1] = image.rgba[t + 1];
    bgra[t + 2] = image.rgba[t];
    bgra[t + 3] = image.rgba[t + 3];
  }
  return EncodeTgaTexels(image.width, image.height, bgra);
}

// On failure files may already hold the images before the bad one, so the caller should use it
// only after true.
bool BuildImageFiles(const std::vector<ImageDescription>& images, const std::string& faceFolder,
                     std::vector<TexFile>& files, std::string& error) {
  files.clear();
  for (const ImageDescription& image : images) {
    TexImage drawn;
    if (!RenderImage(image, faceFolder, drawn, error))
      return false;
    files.push_back({image.name + ".tga", EncodeImageTga(drawn)});
  }
  return true;
}

} // namespace vixtools
