// fontbake: descriptions, and pages read back through the engine's TGA reader.
#include "fontbake.h"

#include "platform/d3dx9/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using vixtools::BakedFile;
using vixtools::FontDescription;

const char kMonoFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

bool Parse(const std::string& text, FontDescription& desc, std::string& error) {
  std::istringstream in(text);
  return vixtools::ParseFontDescription(in, "fonts", desc, error);
}

struct BadDescription {
  const char* text;
  const char* error;
};

class FontDescriptionErrors : public ::testing::TestWithParam<BadDescription> {};

TEST_P(FontDescriptionErrors, NameTheirProblem) {
  FontDescription desc;
  std::string error;
  EXPECT_FALSE(Parse(GetParam().text, desc, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Fontbake, FontDescriptionErrors,
    ::testing::Values(
        BadDescription{"", "a font file and a size are needed"},
        BadDescription{"font a.ttf\nsize 10\n", "no form given"},
        BadDescription{"font a.ttf\nsize 0\n", "line 2: size takes a pixel size of 1 to 512"},
        BadDescription{"size 10 12\n", "line 1: size takes a pixel size of 1 to 512"},
        BadDescription{"render smooth\n", "line 1: render is mono or gray"},
        BadDescription{"form pages\n", "line 1: unknown form 'pages'"},
        BadDescription{"form grid\nform grid\n", "line 2: the form is given twice"},
        BadDescription{"cell 6 12\n", "line 1: unknown keyword 'cell' (the form comes first)"},
        BadDescription{"form grid\ncell 6\n", "line 2: cell takes a width and a height of 1 to 256 pixels"},
        BadDescription{"form grid\nrow 0 0\n", "line 2: row has no characters"},
        BadDescription{"form grid\nrow 0 0 ab cd\n", "line 2: row characters may not hold spaces"},
        BadDescription{"form grid\nrow 0 0 a\xe9\n", "line 2: row characters must be printable ASCII"},
        BadDescription{"form grid\nrow -1 0 a\n", "line 2: row takes a row, a column (0 to 255) and its characters"},
        BadDescription{"form grid\nglyph a\n", "line 2: unknown keyword 'glyph'"},
        BadDescription{"font a.ttf\nsize 10\nform grid\nrow 0 0 a\n", "the grid form needs a cell size"},
        BadDescription{"font a.ttf\nsize 10\nform grid\ncell 6 12\n", "the grid form needs at least one row"},
        BadDescription{"font a.ttf\nsize 10\nform grid\ncell 6 12\npage 12 12\nrow 0 0 abc\n",
                       "the cells do not fit on the page"}));

TEST(FontDescription, RelativeFontFilesAreTakenFromTheDescriptionsFolder) {
  FontDescription desc;
  std::string error;
  ASSERT_TRUE(Parse("font a.ttf\nsize 10\nform grid\ncell 6 12\nrow 1 2 abc\n", desc, error)) << error;
  EXPECT_EQ(desc.fontFile, "fonts/a.ttf");
  // The page defaults to just the cells: 5 columns, 2 rows.
  EXPECT_EQ(desc.grid.pageWidth, 30);
  EXPECT_EQ(desc.grid.pageHeight, 24);
  FontDescription absolute;
  ASSERT_TRUE(Parse("font /x/a.ttf\nsize 10\nform grid\ncell 6 12\nrow 0 0 a\n", absolute, error));
  EXPECT_EQ(absolute.fontFile, "/x/a.ttf");
}

TEST(Fontbake, AMissingFontFileFailsTheBake) {
  FontDescription desc;
  std::string error;
  ASSERT_TRUE(Parse("font /nonexistent/none.ttf\nsize 10\nform grid\ncell 6 12\nrow 0 0 a\n", desc, error));
  std::vector<BakedFile> files;
  EXPECT_FALSE(vixtools::BakeFont(desc, files, error));
  EXPECT_EQ(error, "cannot open the font file /nonexistent/none.ttf");
  EXPECT_TRUE(files.empty());
}

// The alpha of a texel of the page read back (A8R8G8B8, top row first).
struct ReadPage {
  plat::dxx::Image image;
  uint8_t Alpha(int x, int y) const {
    const plat::dxx::ImageSurface& s = image.Surface(0, 0);
    return image.Data(s)[size_t(y) * s.rowPitch + size_t(x) * 4 + 3];
  }
  uint32_t Texel(int x, int y) const {
    const plat::dxx::ImageSurface& s = image.Surface(0, 0);
    uint32_t v;
    std::memcpy(&v, image.Data(s) + size_t(y) * s.rowPitch + size_t(x) * 4, 4);
    return v;
  }
  // Texels with any coverage in the rectangle.
  int Covered(int x0, int y0, int w, int h) const {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        n += Alpha(x, y) != 0;
    return n;
  }
};

ReadPage Bake(const FontDescription& desc) {
  std::vector<BakedFile> files;
  std::string error;
  EXPECT_TRUE(vixtools::BakeFont(desc, files, error)) << error;
  ReadPage page;
  if (files.size() == 1) {
    EXPECT_EQ(files[0].suffix, ".tga");
    EXPECT_TRUE(plat::dxx::ReadImage(files[0].bytes.data(), files[0].bytes.size(), &page.image));
  } else {
    ADD_FAILURE() << "expected one file";
  }
  return page;
}

TEST(Fontbake, TheDebugFontDescriptionBakesEveryCharacterIntoItsCell) {
  std::ifstream in(VIX_FONTBAKE_DIR "/editor_font_1.txt");
  ASSERT_TRUE(in);
  FontDescription desc;
  std::string error;
  ASSERT_TRUE(vixtools::ParseFontDescription(in, VIX_FONTBAKE_DIR, desc, error)) << error;
  const ReadPage page = Bake(desc);
  ASSERT_EQ(page.image.info.width, 128u);
  ASSERT_EQ(page.image.info.height, 128u);
  ASSERT_EQ(page.image.info.format, plat::dxx::Format::A8R8G8B8);

  // Which cell (column, row) of the 13 x 8 grid holds a character; -1 none.
  const char* rows[8] = {"abcdefghijklm", "nopqrstuvwxyz", "ABCDEFGHIJKLM", "NOPQRSTUVWXYZ",
                         "!\"#$%&'()*+,-", "./0123456789", ":;<=>?@", "    _"};
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 13; ++col) {
      const bool used = col < int(std::strlen(rows[row])) && rows[row][col] != ' ';
      const int covered = page.Covered(col * 6, row * 12, 6, 12);
      if (used)
        EXPECT_GT(covered, 0) << "'" << rows[row][col] << "' has no texels";
      else
        EXPECT_EQ(covered, 0) << "cell " << col << "," << row << " is not empty";
    }
  }
  // Nothing outside the grid; mono texels are fully on or off and white.
  EXPECT_EQ(page.Covered(78, 0, 50, 128), 0);
  EXPECT_EQ(page.Covered(0, 96, 128, 32), 0);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 78; ++x) {
      const uint32_t t = page.Texel(x, y);
      ASSERT_TRUE(t == 0x00FFFFFFu || t == 0xFFFFFFFFu) << x << "," << y << ": " << std::hex << t;
    }
  // The underscore lies below the baseline (row 9) of its cell, "." on it,
  // and a capital reaches the upper rows that "." leaves empty.
  EXPECT_EQ(page.Covered(24, 84, 6, 10), 0);
  EXPECT_GT(page.Covered(24, 94, 6, 2), 0);
  EXPECT_EQ(page.Covered(0, 60, 6, 6), 0);
  EXPECT_GT(page.Covered(0, 60 + 7, 6, 3), 0);
  EXPECT_GT(page.Covered(0, 24, 6, 4), 0);
}

TEST(Fontbake, GreyRenderingKeepsPartialCoverage) {
  FontDescription desc;
  std::string error;
  ASSERT_TRUE(Parse(std::string("font ") + kMonoFont + "\nsize 24\nform grid\ncell 16 28\nrow 0 0 O@\n",
                    desc, error)) << error;
  const ReadPage page = Bake(desc);
  ASSERT_EQ(page.image.info.width, 32u);
  ASSERT_EQ(page.image.info.height, 28u);
  int partial = 0;
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 32; ++x)
      partial += page.Alpha(x, y) != 0 && page.Alpha(x, y) != 255;
  EXPECT_GT(partial, 0);
}

TEST(Fontbake, ACharacterTheFontLacksFailsTheBake) {
  FontDescription desc;
  std::string error;
  // DejaVu Sans Mono has every printable ASCII glyph; an empty font file has none.
  ASSERT_TRUE(Parse(std::string("font ") + kMonoFont + "\nsize 10\nform grid\ncell 6 12\nrow 0 0 a\n",
                    desc, error));
  desc.grid.rows[0].characters = "\x01";
  std::vector<BakedFile> files;
  EXPECT_FALSE(vixtools::BakeFont(desc, files, error));
  EXPECT_EQ(error, "the font has no glyph for character 1");
}

} // namespace
