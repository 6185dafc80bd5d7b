// texgen: layers drawn small and compared texel by texel, strips and regions,
// texts in a DejaVu face, the refused descriptions, and the tool's command.
#include "texgen.h"

#include "testing/tool_command.h"
#include "vix/kernel/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

using vixtools::ImageDescription;
using vixtools::TexImage;

// Runs the parser on a string and discards what it prints. The capture has to be ended before
// returning, as googletest allows only one stdout capture at a time and the next call would abort.
bool Parse(const std::string& text, std::vector<ImageDescription>& images, std::string& error) {
  std::istringstream in(text);
  testing::internal::CaptureStdout(); // refused names print their own "ERROR: " line
  const bool ok = vixtools::ParseImageDescription(in, images, error);
  testing::internal::GetCapturedStdout();
  return ok;
}

// The first image of the description, drawn.
TexImage Draw(const std::string& text) {
  std::vector<ImageDescription> images;
  std::string error;
  TexImage image;
  EXPECT_TRUE(Parse(text, images, error)) << error;
  if (!images.empty()) {
    EXPECT_TRUE(vixtools::RenderImage(images[0], VIX_FACE_DIR, image, error)) << error;
  }
  return image;
}

struct Probe {
  int x, y;
  uint32_t argb;
};

// One description, the texels to look at in its drawing, and a name that becomes part of the
// test's name. Googletest wants such names unique and made of letters, digits and underscores,
// hence box_border.
struct LayerCase {
  const char* name;
  const char* description;
  std::vector<Probe> probes;
};

class LayerKinds : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerKinds, DrawTheirTexels) {
  const TexImage image = Draw(GetParam().description);
  // Four bytes per texel and no padding between rows: At computes its index on that basis, so the
  // size is settled before any texel is read.
  ASSERT_EQ(image.rgba.size(), size_t(image.width) * size_t(image.height) * 4);
  for (const Probe& probe : GetParam().probes)
    EXPECT_EQ(image.At(probe.x, probe.y), probe.argb) << "at " << probe.x << ", " << probe.y;
}

constexpr uint32_t kNone = 0;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// Expected values follow from coverage and alpha scaled to 0..255. In "over", alpha 0x80 is
// 128/255, so red gives 128 (0x80), the blue beneath keeps 127 (0x7F) and the result is opaque. In
// the 4-wide gradient 0.125 * 255 = 31.9 rounds to 0x20 and 0.625 * 255 = 159.4 to 0x9F. In
// rect_half_texel_edge the second texel is half covered: its colour stays full white and only the
// alpha drops to 0x80. In "disc", radius 3 about x 4 ends at x 7, so texel 7 stays empty.
INSTANTIATE_TEST_SUITE_P(
    Texgen, LayerKinds,
    ::testing::Values(
        LayerCase{"fill", "image a 2 2\nfill #ff0000\n", {{0, 0, kRed}, {1, 1, kRed}}},
        LayerCase{"fill_alpha", "image a 2 2\nfill #00ff0080\n", {{0, 0, 0x8000FF00u}}},
        LayerCase{"over", "image a 2 2\nfill #0000ff\nfill #ff000080\n", {{0, 0, 0xFF80007Fu}}},
        LayerCase{"nothing_is_transparent_black", "image a 2 2\nrect 0 0 1 1 #ffffff\n",
                  {{0, 0, kWhite}, {1, 0, kNone}, {1, 1, kNone}}},
        // Texels of a 4-wide gradient average 0.125, 0.375, 0.625 and 0.875 of its run.
        LayerCase{"gradient", "image a 4 1\ngradient 0 0 4 0 #000000 #ff0000\n",
                  {{0, 0, 0xFF200000u}, {1, 0, 0xFF600000u}, {2, 0, 0xFF9F0000u}, {3, 0, 0xFFDF0000u}}},
        LayerCase{"gradient_clamps", "image a 8 1\ngradient 2 0 6 0 #000000 #ffffff\n",
                  {{0, 0, 0xFF000000u}, {1, 0, 0xFF000000u}, {6, 0, kWhite}, {7, 0, kWhite}}},
        LayerCase{"rect", "image a 4 4\nrect 1 1 2 2 #00ff00\n",
                  {{0, 0, kNone}, {1, 1, kGreen}, {2, 2, kGreen}, {3, 3, kNone}, {3, 1, kNone}}},
        LayerCase{"rect_half_texel_edge", "image a 2 1\nrect 0 0 1.5 1 #ffffff\n",
                  {{0, 0, kWhite}, {1, 0, 0x80FFFFFFu}}},
        LayerCase{"rect_border", "image a 6 6\nrect 0 0 6 6 #0000ff 1 #ffffff\n",
                  {{0, 0, kWhite}, {5, 3, kWhite}, {3, 5, kWhite}, {1, 1, kBlue}, {4, 4, kBlue}}},
        LayerCase{"rect_border_only", "image a 6 6\nrect 0 0 6 6 none 2 #ff0000\n",
                  {{1, 1, kRed}, {2, 2, kNone}, {3, 3, kNone}, {4, 4, kRed}}},
        LayerCase{"box_rounds_its_corners", "image a 8 8\nbox 0 0 8 8 4 #ffffff\n",
                  {{0, 0, kNone}, {7, 7, kNone}, {4, 0, kWhite}, {0, 4, kWhite}, {3, 3, kWhite}}},
        LayerCase{"box_border", "image a 8 8\nbox 0 0 8 8 2 #0000ff 1 #ff0000\n",
                  {{4, 0, kRed}, {0, 4, kRed}, {4, 4, kBlue}}},
        LayerCase{"disc", "image a 8 8\ndisc 4 4 3 #ffffff\n",
                  {{4, 4, kWhite}, {2, 4, kWhite}, {0, 0, kNone}, {7, 4, kNone}}},
        LayerCase{"ring", "image a 8 8\nring 4 4 4 2 #ffffff\n",
                  {{4, 4, kNone}, {3, 3, kNone}, {4, 0, kWhite}, {0, 4, kWhite}, {0, 0, kNone}}},
        // Angles run clockwise from the top: 0 to 90 is the top-right quarter.
        LayerCase{"pie", "image a 8 8\npie 4 4 8 0 90 #ffffff\n",
                  {{6, 1, kWhite}, {1, 1, kNone}, {6, 6, kNone}, {1, 6, kNone}}},
        LayerCase{"pie_across_the_top", "image a 8 8\npie 4 4 8 270 450 #ffffff\n",
                  {{6, 1, kWhite}, {1, 1, kWhite}, {6, 6, kNone}, {1, 6, kNone}}},
        LayerCase{"pie_whole_turn", "image a 8 8\npie 4 4 8 -90 270 #ffffff\n",
                  {{6, 1, kWhite}, {1, 1, kWhite}, {6, 6, kWhite}, {1, 6, kWhite}}},
        LayerCase{"checker", "image a 4 4\nchecker 2 #ff0000 #0000ff\n",
                  {{0, 0, kRed}, {1, 1, kRed}, {2, 0, kBlue}, {0, 2, kBlue}, {3, 3, kRed}}},
        LayerCase{"line", "image a 8 8\nline 0 4 8 4 2 #ffffff\n",
                  {{0, 3, kWhite}, {7, 4, kWhite}, {4, 1, kNone}, {4, 6, kNone}}},
        LayerCase{"line_diagonal", "image a 8 8\nline 0 0 8 8 2 #ffffff\n",
                  {{3, 3, kWhite}, {6, 1, kNone}, {1, 6, kNone}}}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

// Every value of a noise layer comes from the engine's generator started at
// the seed: near the first corner the texel is the first number's colour.
TEST(Texgen, NoiseTakesTheEnginesNumbersFromItsSeed) {
  // Cells of 64 are wider than the 32-texel image, so the whole image lies within one cell and
  // texel 0, 0 is very close to the cell's corner value.
  const TexImage image = Draw("image a 32 32\nnoise 64 1234 #000000 #ffffff\n");
  // Seeded after the draw, so the next number is the seed's first however many the draw used up.
  vix::SRand(1234);
  const int first = vix::Rand();
  // The number's share of kRandMax is its place between black and white: half of kRandMax would
  // give 127.5, rounded to 128.
  const int expected = int(std::lround(double(first) / vix::kRandMax * 255.0));
  // A step of 1 is allowed because the texel's centre lies slightly off the corner.
  EXPECT_NEAR(int(image.At(0, 0) & 0xFF), expected, 1);
  const TexImage again = Draw("image a 32 32\nnoise 64 1234 #000000 #ffffff\n");
  EXPECT_EQ(image.rgba, again.rgba);
  const TexImage other = Draw("image a 32 32\nnoise 64 99 #000000 #ffffff\n");
  EXPECT_NE(image.rgba, other.rgba);
  // Cells of 4 put 8 by 8 of them in the image, enough different numbers to spread over the range,
  // which the single large cell above could not show.
  const TexImage coarse = Draw("image a 32 32\nnoise 4 1234 #000000 #ffffff\n");
  uint8_t low = 255, high = 0;
  for (size_t t = 0; t < coarse.rgba.size(); t += 4) {
    low = std::min(low, coarse.rgba[t]);
    high = std::max(high, coarse.rgba[t]);
    EXPECT_EQ(coarse.rgba[t], coarse.rgba[t + 1]); // grey between black and white
    EXPECT_EQ(coarse.rgba[t + 3], 255);
  }
  EXPECT_GT(high - low, 128) << "values of a cell size 4 cover most of the range";
}

// A strip repeats the layers in every frame, turned by the frame's angle: the
// wedge of the top-right quarter walks round clockwise.
TEST(Texgen, StripFramesTurnAndMoveTheirLayers) {
  const TexImage wedge = Draw("image a 8 8\nstrip 4 90 0 0\npie 4 4 8 0 90 #ffffff\n");
  ASSERT_EQ(wedge.width, 32);
  ASSERT_EQ(wedge.height, 8);
  // Only the positions are used here; the expected colour comes from comparing corner with frame.
  // As the corners are listed clockwise, a quarter turn moves the wedge on by one index: frame 2
  // is turned 180 degrees, so corner 2 is lit, at texel 16 + 1, 6.
  const Probe corners[4] = {{6, 1, 0}, {6, 6, 0}, {1, 6, 0}, {1, 1, 0}}; // clockwise from top right
  for (int frame = 0; frame < 4; ++frame)
    for (int corner = 0; corner < 4; ++corner)
      EXPECT_EQ(wedge.At(frame * 8 + corners[corner].x, corners[corner].y), corner == frame ? kWhite : kNone)
          << "frame " << frame << " corner " << corner;

  // A turn turns every frame before the strip's own turn.
  const TexImage turned = Draw("image a 8 8\nturn 90\nstrip 2 90 0 0\npie 4 4 8 0 90 #ffffff\n");
  // With turn 90 the two frames stand at 90 and 180 degrees rather than 0 and 90, so each lights
  // the corner one further on: frame 0 corner 1, frame 1 corner 2.
  ASSERT_EQ(turned.width, 16);
  for (int frame = 0; frame < 2; ++frame)
    for (int corner = 0; corner < 4; ++corner)
      EXPECT_EQ(turned.At(frame * 8 + corners[corner].x, corners[corner].y), corner == frame + 1 ? kWhite : kNone)
          << "turned frame " << frame << " corner " << corner;

  // The offset grows with the frame number: frame 1 moves the unit square to 1, 0.5 and frame 2 to
  // 2, 1. No frame is turned.
  const TexImage moved = Draw("image a 4 2\nstrip 3 0 1 0.5\nrect 0 0 1 1 #ff0000\n");
  ASSERT_EQ(moved.width, 12);
  EXPECT_EQ(moved.At(0, 0), kRed);
  EXPECT_EQ(moved.At(4 + 1, 0), 0x80FF0000u); // half a texel down: half covered
  EXPECT_EQ(moved.At(4 + 1, 1), 0x80FF0000u);
  EXPECT_EQ(moved.At(4 + 0, 0), kNone);
  // Twice 0.5 is a whole texel, so the square covers row 1 entirely and is opaque again.
  EXPECT_EQ(moved.At(8 + 2, 1), kRed);
}

// Region layers draw inside their rectangle only, from its own corner.
TEST(Texgen, RegionsDrawTheirLayersInsideTheirRectangle) {
  // The region is given in fractions of the image: 0.5 to 1 of 8 texels is 4 to 8 both ways.
  // Inside it 0, 0 means texel 4, 4, and a line of width 1 centred on y 2.5 fills local row 2,
  // which is image row 6. Its end at x 100 is far past the region, so clipping has to stop it.
  const TexImage atlas = Draw("image a 8 8\nfill #000000\nregion 0.5 0.5 1 1\n"
                              "rect 0 0 1 1 #ff0000\nline 0 2.5 100 2.5 1 #00ff00\nend\nrect 0 0 1 1 #0000ff\n");
  EXPECT_EQ(atlas.At(0, 0), kBlue) << "after end the frame's own origin";
  EXPECT_EQ(atlas.At(4, 4), kRed);
  EXPECT_EQ(atlas.At(5, 6), kGreen);
  EXPECT_EQ(atlas.At(7, 6), kGreen);
  EXPECT_EQ(atlas.At(3, 6), 0xFF000000u) << "the line stops at the region's edge";
  EXPECT_EQ(atlas.At(5, 5), 0xFF000000u);
}

// The lit columns and rows of a drawn image.
struct Extent {
  // Inclusive bounds that start inside out, so the first lit texel sets all four. When nothing is
  // lit, x1 and y1 stay -1, which callers can test for.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Extent LitExtent(const TexImage& image) {
  Extent e;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((image.At(x, y) >> 24) != 0) {
        e.x0 = std::min(e.x0, x);
        e.x1 = std::max(e.x1, x);
        e.y0 = std::min(e.y0, y);
        e.y1 = std::max(e.y1, y);
      }
  return e;
}

TEST(Texgen, TextsSitOnTheirBaselineAtTheirAlignment) {
  // Completes the text line after its x: baseline y 20, the face and size 16. Only x and the
  // alignment differ between the three drawings.
  const std::string line = " 20 DejaVuSans.ttf 16 ";
  const Extent left = LitExtent(Draw("image a 96 24\ntext 10" + line + "left #ffffff Hill"));
  const Extent centre = LitExtent(Draw("image a 96 24\ntext 48" + line + "centre #ffffff Hill"));
  const Extent right = LitExtent(Draw("image a 96 24\ntext 86" + line + "right #ffffff Hill"));
  ASSERT_GE(left.x1, 0) << "the text lights texels";
  EXPECT_NEAR(left.x0, 10, 2);
  EXPECT_NEAR(right.x1, 86, 2);
  EXPECT_NEAR((centre.x0 + centre.x1) / 2.0, 48, 2);
  EXPECT_EQ(left.x1 - left.x0, right.x1 - right.x0);
  // Baseline y 20 is the edge between rows 19 and 20, so the lowest ink is in row 19.
  EXPECT_EQ(left.y1, 19) << "capitals and lower case without descenders end on the baseline";
  EXPECT_LT(left.y0, 9);
  // The colour is the layer's; the face's coverage is the alpha.
  const TexImage text = Draw("image a 96 24\ntext 10" + line + "left #ff8000 Hello");
  bool partial = false;
  for (size_t t = 0; t < text.rgba.size(); t += 4) {
    // Empty texels are transparent black and carry no layer colour. The others must hold the full
    // colour even where their alpha is low, since the bytes are not premultiplied: at half
    // coverage red is still 0xFF, not 0x80.
    if (text.rgba[t + 3] == 0)
      continue;
    EXPECT_EQ(text.rgba[t], 0xFF);
    EXPECT_EQ(text.rgba[t + 1], 0x80);
    partial = partial || text.rgba[t + 3] < 255;
  }
  EXPECT_TRUE(partial) << "edges are smoothed";
  // Texts beyond ASCII come as UTF-8; a space in the text is kept.
  const Extent accented = LitExtent(Draw("image a 96 24\ntext 10" + line + "left #ffffff \xc3\x89t\xc3\xa9 x"));
  EXPECT_GT(accented.x1 - accented.x0, 20);
}

TEST(Texgen, TheSameDescriptionGivesTheSameBytes) {
  // Covers noise, blended gradients, a border without a fill, text, and a strip turned by 30
  // degrees, so random numbers, rounding and glyph drawing all have to repeat exactly.
  const std::string description = "image a 24 16\nnoise 3 7 #102030 #a0b0c0\ngradient 0 0 24 16 #ff000040 #0000ffc0\n"
                                  "box 2 2 20 12 4 none 1.5 #ffffff\ntext 12 12 DejaVuSans.ttf 10 centre #000000 Ab\n"
                                  "image b 8 8\nstrip 3 30 1 0\nline 0 0 8 8 1.5 #ffffff\n";
  std::vector<vixtools::TexFile> first, second;
  std::vector<ImageDescription> images;
  std::string error;
  ASSERT_TRUE(Parse(description, images, error)) << error;
  ASSERT_TRUE(vixtools::BuildImageFiles(images, VIX_FACE_DIR, first, error)) << error;
  // The second build uses the same parsed images, so state left behind by the first, such as the
  // generator's position, would show as different bytes.
  ASSERT_TRUE(vixtools::BuildImageFiles(images, VIX_FACE_DIR, second, error)) << error;
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].name, "a.tga");
  EXPECT_EQ(first[1].name, "b.tga");
  EXPECT_EQ(first[0].bytes, second[0].bytes);
  EXPECT_EQ(first[1].bytes, second[1].bytes);
  // An uncompressed 32-bit TGA with 8 alpha bits, top row first.
  const std::vector<uint8_t>& tga = first[1].bytes;
  // An 18-byte header and 4 bytes per texel: the strip's three frames of 8 make it 24 wide and 8
  // high, so 18 + 768 = 786 bytes with nothing after the texels.
  ASSERT_EQ(tga.size(), 18u + 24 * 8 * 4);
  EXPECT_EQ(tga[2], 2);
  EXPECT_EQ(tga[12] | tga[13] << 8, 24);
  EXPECT_EQ(tga[14] | tga[15] << 8, 8);
  EXPECT_EQ(tga[16], 32);
  // 0x20 marks the top row as first, and the low four bits hold the number of alpha bits, 8.
  EXPECT_EQ(tga[17], 0x28);
}

struct Refused {
  const char* description;
  const char* error;
};

class RefusedDescriptions : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedDescriptions, NameTheirLine) {
  std::vector<ImageDescription> images;
  std::string error;
  EXPECT_FALSE(Parse(GetParam().description, images, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Texgen, RefusedDescriptions,
    ::testing::Values(
        Refused{"", "no image described"},
        Refused{"# only a comment\n\nfill #ffffff\n", "line 3: 'fill' before the first image"},
        Refused{"image a 4 4\nsparkle 1 2\n", "line 2: unknown keyword 'sparkle'"},
        Refused{"image a 0 4\n", "line 1: image takes a name, a width and a height of 1 to 4096 pixels"},
        Refused{"image a 4097 4\n", "line 1: image takes a name, a width and a height of 1 to 4096 pixels"},
        Refused{"image a 4 4 4\n", "line 1: image takes a name, a width and a height of 1 to 4096 pixels"},
        Refused{"image ../a 4 4\n", "line 1: the image name ../a is refused: a \"..\" segment or an absolute path"},
        Refused{"image /tmp/a 4 4\n",
                "line 1: the image name /tmp/a is refused: a \"..\" segment or an absolute path"},
        Refused{"image a 4 4\nimage a 2 2\n", "line 2: the image a is given twice (line 1)"},
        Refused{"image a 4 4\nstrip 65 0 0 0\n", "line 2: strip takes 1 to 64 frames, an angle and an offset per frame"},
        Refused{"image a 4096 4\nstrip 2 0 0 0\n", "line 2: the strip is wider than 4096 pixels"},
        Refused{"image a 4 4\nfill #ff0000\nstrip 2 0 0 0\n", "line 3: strip comes once, right after image"},
        Refused{"image a 4 4\nturn\n", "line 2: turn takes an angle"},
        Refused{"image a 4 4\nturn 90 1\n", "line 2: turn takes an angle"},
        Refused{"image a 4 4\nturn 90\nturn 90\n", "line 3: turn comes once, before the first layer"},
        Refused{"image a 4 4\nfill #ff0000\nturn 90\n", "line 3: turn comes once, before the first layer"},
        Refused{"image a 4 4\nfill red\n", "line 2: fill takes a colour"},
        Refused{"image a 4 4\nfill #ff00\n", "line 2: fill takes a colour"},
        Refused{"image a 4 4\nfill #ff0000 #00ff00\n", "line 2: fill takes a colour"},
        Refused{"image a 4 4\nrect 0 0 -1 2 #ffffff\n",
                "line 2: rect takes x, y, a width and a height (not negative), a colour or none, and perhaps a "
                "border width and colour"},
        Refused{"image a 4 4\nrect 0 0 1 1 none 0 #ffffff\n",
                "line 2: rect takes x, y, a width and a height (not negative), a colour or none, and perhaps a "
                "border width and colour"},
        Refused{"image a 4 4\nrect nan 0 1 1 #ffffff\n",
                "line 2: rect takes x, y, a width and a height (not negative), a colour or none, and perhaps a "
                "border width and colour"},
        Refused{"image a 4 4\ndisc 0 0 1e9 #ffffff\n",
                "line 2: disc takes a centre, a radius (not negative) and a colour"},
        Refused{"image a 4 4\nring 2 2 1 2 #ffffff\n",
                "line 2: ring takes a centre, an outer and an inner radius (0 <= inner <= outer) and a colour"},
        Refused{"image a 4 4\npie 2 2 2 90 90 #ffffff\n",
                "line 2: pie takes a centre, a radius, a start and an end angle (end above start, at most 360 "
                "apart) and a colour"},
        Refused{"image a 4 4\npie 2 2 2 0 361 #ffffff\n",
                "line 2: pie takes a centre, a radius, a start and an end angle (end above start, at most 360 "
                "apart) and a colour"},
        Refused{"image a 4 4\ngradient 1 1 1 1 #000000 #ffffff\n",
                "line 2: gradient takes x0, y0, x1, y1 (two different points) and two colours"},
        Refused{"image a 4 4\nchecker 0 #000000 #ffffff\n",
                "line 2: checker takes a cell size of at least 1 and two colours"},
        Refused{"image a 4 4\nnoise 4 -1 #000000 #ffffff\n",
                "line 2: noise takes a cell size of at least 1, a seed (0 to 2147483647) and two colours"},
        Refused{"image a 4 4\nline 0 0 4 4 0 #ffffff\n", "line 2: line takes two points, a width above 0 and a colour"},
        Refused{"image a 4 4\ntext 0 0 DejaVuSans.ttf 0 left #ffffff A\n",
                "line 2: text takes x, y, a face, a size of 1 to 512, left|centre|right, a colour and the text"},
        Refused{"image a 4 4\ntext 0 0 DejaVuSans.ttf 8 middle #ffffff A\n",
                "line 2: text takes x, y, a face, a size of 1 to 512, left|centre|right, a colour and the text"},
        Refused{"image a 4 4\ntext 0 0 DejaVuSans.ttf 8 left #ffffff\n", "line 2: text has no text"},
        Refused{"image a 4 4\ntext 0 0 DejaVuSans.ttf 8 left #ffffff \xff\n", "line 2: the text is not UTF-8"},
        Refused{"image a 4 4\ntext 0 0 ../secret.ttf 8 left #ffffff A\n",
                "line 2: the face ../secret.ttf is refused: a \"..\" segment or an absolute path"},
        Refused{"image a 4 4\ntext 0 0 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 8 left #ffffff A\n",
                "line 2: the face /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf is refused: a \"..\" segment or "
                "an absolute path"},
        Refused{"image a 4 4\nregion 0 0 1.5 1\n",
                "line 2: region takes u0, v0, u1, v1 with 0 <= u0 < u1 <= 1 and 0 <= v0 < v1 <= 1"},
        Refused{"image a 4 4\nregion 0 0 1 1\nregion 0 0 1 1\n", "line 3: regions do not nest"},
        Refused{"image a 4 4\nend\n", "line 2: end without a region"},
        Refused{"image a 4 4\nregion 0 0 1 1\nimage b 4 4\n", "line 3: the region has no end"},
        Refused{"image a 4 4\nregion 0 0 1 1\nfill #ffffff\n", "the last region has no end"}));

// Faces and characters are found when the image is drawn; the error still
// names the line.
TEST(Texgen, ATextThatCannotBeDrawnNamesItsLine) {
  std::vector<ImageDescription> images;
  std::string error;
  TexImage image;
  // Parsing succeeds although the face does not exist: the parser checks the form of the name but
  // does not look for the file.
  ASSERT_TRUE(Parse("image a 8 8\nfill #000000\ntext 0 8 NoSuchFace.ttf 8 left #ffffff A\n", images, error));
  EXPECT_FALSE(vixtools::RenderImage(images[0], VIX_FACE_DIR, image, error));
  EXPECT_EQ(error, std::string("line 3: cannot open the font file ") + VIX_FACE_DIR + "/NoSuchFace.ttf");
  images.clear();
  // The three bytes after A are one character, U+4E2D, which is 20013 in decimal. The A before it
  // has a glyph, so the error must name the second character.
  ASSERT_TRUE(Parse("image a 8 8\ntext 0 8 DejaVuSans.ttf 8 left #ffffff A\xe4\xb8\xad\n", images, error));
  EXPECT_FALSE(vixtools::RenderImage(images[0], VIX_FACE_DIR, image, error));
  EXPECT_EQ(error, "line 2: the font has no glyph for character 20013");
}

// The command: every image written, or none when any line is refused.
class TexgenCommand : public ::testing::Test {
protected:
  // Writes the description to a real file and runs the built tool on it with an output folder and
  // the face folder. Returns the exit code and leaves the tool's messages in mErrors for the test
  // to read.
  int Run(const std::string& description) {
    const std::string path = mFolder.Write("images.tex", description);
    return vixtest::RunToolCommand(std::string(VIX_TEXGEN) + " " + path + " " + mFolder.MakeFolder("out") + " " +
                                       VIX_FACE_DIR,
                                   mFolder, mErrors);
  }
  bool Written(const char* name) const { return std::filesystem::exists(mFolder / ("out/" + std::string(name))); }

  vixtest::TempFolder mFolder;
  std::string mErrors;
};

// The menus folder is not made here, so the tool has to create it from the image name.
TEST_F(TexgenCommand, WritesEveryImageIntoItsFolders) {
  EXPECT_EQ(Run("image one 2 2\nfill #ff0000\nimage menus/two 3 1\nfill #00ff00\n"), 0) << mErrors;
  EXPECT_TRUE(Written("one.tga"));
  EXPECT_TRUE(Written("menus/two.tga"));
  EXPECT_EQ(std::filesystem::file_size(mFolder / "out/menus/two.tga"), 18u + 3 * 4);
}

TEST_F(TexgenCommand, WritesNothingWhenALineIsRefused) {
  // The first image is fine and the error is in the second, so a tool that wrote as it went would
  // leave one.tga behind.
  EXPECT_EQ(Run("image one 2 2\nfill #ff0000\nimage two 2 2\nsparkle\n"), 1);
  EXPECT_EQ(mErrors, "ERROR: " + (mFolder / "images.tex") + ": line 4: unknown keyword 'sparkle'\n");
  EXPECT_FALSE(Written("one.tga"));
  // This description parses and fails only when the face is opened for drawing, so writing has to
  // wait until every image is drawn, not merely parsed.
  EXPECT_EQ(Run("image one 2 2\nfill #ff0000\nimage two 2 2\ntext 0 2 Missing.ttf 8 left #ffffff A\n"), 1);
  EXPECT_NE(mErrors.find("line 4: cannot open the font file"), std::string::npos) << mErrors;
  EXPECT_FALSE(Written("one.tga"));
}

} // namespace
