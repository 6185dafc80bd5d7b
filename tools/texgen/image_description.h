// Image descriptions for texgen: every image is a canvas drawn layer by layer
// and written as an uncompressed 32-bit TGA file with alpha.
//
//   # a comment; blank lines are skipped
//   image <name> <width> <height>
//                      starts an image, written to "<name>.tga" under the
//                      output folder (the name may hold folders, but no ".."
//                      segment and no absolute path); 1 to 4096 pixels
//   strip <frames> <angle> <dx> <dy>
//                      (right after image) the image is a horizontal strip of
//                      1 to 64 frames of the image's size; frame n draws every
//                      layer turned by n x angle degrees clockwise about the
//                      centre of its area and moved by n x (dx, dy) pixels
//   turn <angle>       (before the first layer) every layer is drawn turned
//                      by angle degrees clockwise about the centre of its
//                      area, in every frame, before the strip's own turn
//   region <u0> <v0> <u1> <v1>
//                      the layers up to "end" draw inside the sub-rectangle
//                      given in texture coordinates of a frame (u to the
//                      right, v downwards, 0 to 1), with their own origin at
//                      its top-left corner
//   end                ends a region
//
// Layers, drawn in order over a transparent canvas; coordinates are pixels of
// their area (the frame, or the region), x to the right and y downwards, and
// may have fractions; edges are smoothed (16 samples per pixel):
//   fill <colour>
//   gradient <x0> <y0> <x1> <y1> <colour0> <colour1>
//                      colour0 at (x0, y0) to colour1 at (x1, y1), linear
//                      along that direction, constant beyond both ends
//   rect <x> <y> <w> <h> <fill> [<border> <colour>]
//   box <x> <y> <w> <h> <radius> <fill> [<border> <colour>]
//                      a rectangle, or a box with rounded corners; <fill> is a
//                      colour or "none"; the border lies inside the edge
//   disc <cx> <cy> <radius> <colour>
//   ring <cx> <cy> <outer> <inner> <colour>
//   pie <cx> <cy> <radius> <start> <end> <colour>
//                      the wedge from angle start to angle end, in degrees
//                      clockwise from the top (end above start, at most 360
//                      apart): "pie 16 16 16 0 90" is the top-right quarter
//   checker <cell> <colour0> <colour1>
//                      squares of cell pixels, colour0 at the area's origin
//   noise <cell> <seed> <colour0> <colour1>
//                      value noise: one value per cell corner, from the
//                      engine's 15-bit random numbers started at <seed> (row
//                      by row), smoothly interpolated from colour0 (0) to
//                      colour1 (1)
//   line <x0> <y0> <x1> <y1> <width> <colour>
//   text <x> <y> <face> <size> left|centre|right <colour> <text>
//                      the rest of the line (UTF-8) in the TrueType face (a
//                      file name in the face folder) at a pixel size of 1 to
//                      512, its baseline at y; x is its left end, centre or
//                      right end
//
// Colours are "#rrggbb" or "#rrggbbaa" (hexadecimal; alpha ff when left out).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vixtools {

constexpr int kMaxCanvas = 4096;
constexpr int kMaxFrames = 64;
constexpr int kMaxTextSize = 512;
// Coordinates and lengths beyond this are refused.
constexpr float kMaxCoordinate = 65536.0f;

// Straight (not premultiplied) colour, each part 0 to 1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

enum class LayerKind { kFill, kGradient, kRect, kBox, kDisc, kRing, kPie, kChecker, kNoise, kLine, kText };
enum class TextAlign { kLeft, kCentre, kRight };

struct Layer {
  LayerKind kind = LayerKind::kFill;
  int line = 0;                      // of the description, for errors found when drawing
  float v[6] = {0, 0, 0, 0, 0, 0};   // the kind's numbers in the order of its line
  Rgba colour;                       // fill (none: alpha 0), first colour
  Rgba colour2;                      // second colour, border colour
  float border = 0;                  // rect, box: border width (0: none)
  uint32_t seed = 0;                 // noise
  std::string face;                  // text
  int size = 0;                      // text pixel size
  TextAlign align = TextAlign::kLeft;
  std::vector<uint32_t> text;        // text characters
  int region = -1;                   // index into the image's regions, or -1
};

struct Region {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct ImageDescription {
  std::string name;
  int line = 0;
  int width = 0;  // one frame
  int height = 0;
  int frames = 1;
  float turn = 0;      // degrees, every frame
  bool turned = false; // a turn line was read
  float angleStep = 0; // degrees per frame
  float dxStep = 0;
  float dyStep = 0;
  std::vector<Region> regions;
  std::vector<Layer> layers;
};

// Reads every image of a description; false with "line N: ..." at the first
// line that cannot be understood (names and faces are checked here).
bool ParseImageDescription(std::istream& in, std::vector<ImageDescription>& images, std::string& error);

} // namespace vixtools
