// fontbake: descriptions, and pages read back through the engine's TGA reader.
#include "fontbake.h"
#include "page_form.h"

#include "platform/d3dx9/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using vixtools::BakedFile;
using vixtools::FontDescription;

// The tests that bake from these two faces need them installed at these paths.
const char kMonoFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char kSansFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Parses with the folder "fonts", which need not exist: the parser only builds the font file's
// path and never opens it.
bool Parse(const std::string& text, FontDescription& desc, std::string& error) {
  std::istringstream in(text);
  return vixtools::ParseFontDescription(in, "fonts", desc, error);
}

// A description and the complete message it must fail with. Messages about one line begin with its
// number; those about the whole description do not.
struct BadDescription {
  const char* text;
  const char* error;
};

class FontDescriptionErrors : public ::testing::TestWithParam<BadDescription> {};

// Compares the whole message, so a wrong line number fails the test as well.
TEST_P(FontDescriptionErrors, NameTheirProblem) {
  FontDescription desc;
  std::string error;
  EXPECT_FALSE(Parse(GetParam().text, desc, error));
  EXPECT_EQ(error, GetParam().error);
}

// A bad line ends the parse at once, so most line cases leave out the font and size. The cases for
// an incomplete form give both, because that check runs before the one of the form and would
// otherwise answer first.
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
                       "the cells do not fit on the page"},
        BadDescription{"form page\ncell 6 12\n", "line 2: unknown keyword 'cell'"},
        BadDescription{"form page\npage 0 64\n", "line 2: page takes a width and a height of 1 to 4096 pixels"},
        BadDescription{"form page\nname\n", "line 2: name takes one word"},
        BadDescription{"form page\nname a b\n", "line 2: name takes one word"},
        BadDescription{"form page\nrange 66 65\n",
                       "line 2: range takes a first and a last code of 0 to 0x10FFFF, first not above last"},
        BadDescription{"form page\nrange 0 0x110000\n",
                       "line 2: range takes a first and a last code of 0 to 0x10FFFF, first not above last"},
        BadDescription{"form page\nrange 32 126\nrange 100 200\n", "line 3: range overlaps an earlier range"},
        BadDescription{"form page\nline 0\n", "line 2: line takes an advance of 1 to 4096 pixels"},
        BadDescription{"font a.ttf\nsize 10\nform page\nname f\nrange 65 65\n", "the page form needs a page size"},
        BadDescription{"font a.ttf\nsize 10\nform page\npage 64 64\nrange 65 65\n", "the page form needs a name"},
        BadDescription{"font a.ttf\nsize 10\nform page\npage 64 64\nname f\n",
                       "the page form needs at least one range"}));

TEST(FontDescription, RelativeFontFilesAreTakenFromTheDescriptionsFolder) {
  FontDescription desc;
  std::string error;
  // The run covers columns 2 to 4 of row 1. The empty row 0 and columns 0 and 1 still count
  // towards the page size.
  ASSERT_TRUE(Parse("font a.ttf\nsize 10\nform grid\ncell 6 12\nrow 1 2 abc\n", desc, error)) << error;
  EXPECT_EQ(desc.fontFile, "fonts/a.ttf");
  // The page defaults to just the cells: 5 columns, 2 rows.
  EXPECT_EQ(desc.grid.pageWidth, 30);
  // 5 columns of 6 pixels make 30, and 2 rows of 12 make 24.
  EXPECT_EQ(desc.grid.pageHeight, 24);
  // A leading '/' keeps the folder out of the path.
  FontDescription absolute;
  ASSERT_TRUE(Parse("font /x/a.ttf\nsize 10\nform grid\ncell 6 12\nrow 0 0 a\n", absolute, error));
  EXPECT_EQ(absolute.fontFile, "/x/a.ttf");
}

TEST(Fontbake, AMissingFontFileFailsTheBake) {
  FontDescription desc;
  std::string error;
  // The parse succeeds because it does not look for the file; the bake is the first step to open
  // it.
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
    // A8R8G8B8 is a 32-bit value stored low byte first, so the bytes are blue, green, red, alpha
    // and the alpha is at offset 3. The row pitch counts bytes, hence the factor 4 on x only.
    return image.Data(s)[size_t(y) * s.rowPitch + size_t(x) * 4 + 3];
  }
  uint32_t Texel(int x, int y) const {
    const plat::dxx::ImageSurface& s = image.Surface(0, 0);
    uint32_t v;
    // Copying the four bytes avoids reading through a pointer that may not be aligned for
    // uint32_t.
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

// Bakes a description that gives a single page and reads it back. The checks are non-fatal because
// googletest's ASSERT macros cannot be used in a function that returns a value. After a failure
// the image may be empty, so callers assert its size before they read texels.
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
  std::ifstream in(std::string(VIX_FONTBAKE_DIR) + "/editor_font_1.txt");
  ASSERT_TRUE(in);
  FontDescription desc;
  std::string error;
  ASSERT_TRUE(vixtools::ParseFontDescription(in, VIX_FONTBAKE_DIR, desc, error)) << error;
  const ReadPage page = Bake(desc);
  // These must stop the test on a mismatch: the loops below index texels by the expected size
  // without a bounds check.
  ASSERT_EQ(page.image.info.width, 128u);
  ASSERT_EQ(page.image.info.height, 128u);
  ASSERT_EQ(page.image.info.format, plat::dxx::Format::A8R8G8B8);

  // Which cell (column, row) of the 13 x 8 grid holds a character; -1 none.
  const char* rows[8] = {"abcdefghijklm", "nopqrstuvwxyz", "ABCDEFGHIJKLM", "NOPQRSTUVWXYZ",
                         "!\"#$%&'()*+,-", "./0123456789", ":;<=>?@", "    _"};
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 13; ++col) {
      // The length is tested first, so a string shorter than 13, such as the 12 characters of
      // "./0123456789", is not read past its end. The cells after its last character count as
      // unused and must be empty.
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
  // The grid is 13 x 6 = 78 wide and 8 x 12 = 96 high. The strip to its right is thus 128 - 78 =
  // 50 wide, and the one below it 128 - 96 = 32 high.
  EXPECT_EQ(page.Covered(0, 96, 128, 32), 0);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 78; ++x) {
      // The colour must be white where the alpha is 0 too, so both allowed values end in FFFFFF.
      const uint32_t t = page.Texel(x, y);
      ASSERT_TRUE(t == 0x00FFFFFFu || t == 0xFFFFFFFFu) << x << "," << y << ": " << std::hex << t;
    }
  // The underscore lies below the baseline (row 9) of its cell, "." on it,
  // and a capital reaches the upper rows that "." leaves empty.
  EXPECT_EQ(page.Covered(24, 84, 6, 10), 0);
  // "_" stands in column 4 of row 7, so its cell starts at 24,84. Rows 94 and 95 are the last two
  // of that cell, below its baseline row 9.
  EXPECT_GT(page.Covered(24, 94, 6, 2), 0);
  // "." stands in column 0 of row 5, whose cell starts at y = 60. Its upper six rows must be
  // empty, and the next line looks for the dot in rows 7 to 9.
  EXPECT_EQ(page.Covered(0, 60, 6, 6), 0);
  EXPECT_GT(page.Covered(0, 60 + 7, 6, 3), 0);
  // "A" stands in column 0 of row 2, whose cell starts at y = 24; the capital must have texels in
  // the top four rows.
  EXPECT_GT(page.Covered(0, 24, 6, 4), 0);
}

// The description has no render line, so this also covers gray as the default.
TEST(Fontbake, GreyRenderingKeepsPartialCoverage) {
  FontDescription desc;
  std::string error;
  ASSERT_TRUE(Parse(std::string("font ") + kMonoFont + "\nsize 24\nform grid\ncell 16 28\nrow 0 0 O@\n",
                    desc, error)) << error;
  const ReadPage page = Bake(desc);
  ASSERT_EQ(page.image.info.width, 32u);
  ASSERT_EQ(page.image.info.height, 28u);
  // Counts alphas strictly between 0 and 255. One-bit rendering yields none, so a single such
  // texel proves grey levels were kept.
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
  // The parser refuses control characters in a row line, so the code is put in after the parse to
  // reach the bake's own check.
  desc.grid.rows[0].characters = "\x01";
  std::vector<BakedFile> files;
  EXPECT_FALSE(vixtools::BakeFont(desc, files, error));
  EXPECT_EQ(error, "the font has no glyph for character 1");
}

// The page form.

FontDescription PageDescription(const std::string& text) {
  FontDescription desc;
  std::string error;
  std::istringstream in(text);
  // Relative font files are resolved against VIX_FONTBAKE_DIR, the folder from which the tests
  // read the description files of the tree.
  EXPECT_TRUE(vixtools::ParseFontDescription(in, VIX_FONTBAKE_DIR, desc, error)) << error;
  return desc;
}

// The common start of the page-form descriptions: 18 pixels and the name "fonts/t". `rest` must
// supply at least the page size and one range, or the parse fails.
std::string SansPages(const std::string& rest) {
  return std::string("font ") + kSansFont + "\nsize 18\nform page\nname fonts/t\n" + rest;
}

// The page form's result before encoding, so that tests can compare rectangles and coverage
// directly.
struct PageBake {
  std::vector<vixtools::FontPage> pages;
  vixtools::FbinFont font;
};

// Takes the same two steps as BakeFont, opening the raster and baking the pages, but stops before
// the files are encoded.
PageBake BakePageForm(const FontDescription& desc) {
  vixtools::GlyphRaster raster;
  std::string error;
  PageBake bake;
  EXPECT_TRUE(raster.Open(desc.fontFile, desc.pixelSize, desc.render, error)) << error;
  EXPECT_TRUE(vixtools::BakePages(desc, raster, bake.pages, bake.font, error)) << error;
  return bake;
}

// Everything a baked font must hold whatever the face: every character of the
// ranges, in order; each inked character one piece at (left bearing, rows
// below the baseline) of a glyph of its own size, its texels copied into its
// rectangle; rectangles inside their page, apart by at least one empty
// texel; no texel outside the rectangles.
void ExpectSoundPageFont(const FontDescription& desc, const PageBake& bake) {
  const vixtools::PageLayout& layout = desc.pages;
  vixtools::GlyphRaster raster;
  std::string error;
  // A second raster renders each character again, giving a reference for the metrics and texels of
  // the bake.
  ASSERT_TRUE(raster.Open(desc.fontFile, desc.pixelSize, desc.render, error));
  ASSERT_EQ(bake.font.pages.size(), bake.pages.size());
  for (size_t n = 0; n < bake.pages.size(); ++n) {
    EXPECT_EQ(bake.font.pages[n], layout.name + "_" + std::to_string(n));
    EXPECT_EQ(bake.pages[n].width, layout.pageWidth);
    EXPECT_EQ(bake.pages[n].height, layout.pageHeight);
  }
  // Without a line keyword the layout holds -1, and the font's own line height is expected.
  EXPECT_EQ(bake.font.lineAdvance, layout.lineAdvance > 0 ? layout.lineAdvance : raster.LineHeight());
  ASSERT_EQ(bake.font.ranges.size(), layout.ranges.size());
  // Counts for each glyph rectangle how many characters refer to it.
  std::vector<int> used(bake.font.glyphs.size(), 0);
  for (size_t r = 0; r < layout.ranges.size(); ++r) {
    const vixtools::FbinRange& range = bake.font.ranges[r];
    EXPECT_EQ(range.first, layout.ranges[r].first);
    // Both ends belong to the range, hence the + 1: 65 to 90 holds 26 characters.
    ASSERT_EQ(int(range.characters.size()), layout.ranges[r].last - layout.ranges[r].first + 1);
    for (size_t i = 0; i < range.characters.size(); ++i) {
      const int32_t code = range.first + int32_t(i);
      vixtools::Glyph glyph;
      ASSERT_TRUE(raster.Render(uint32_t(code), glyph, error));
      const vixtools::FbinCharacter& c = range.characters[i];
      EXPECT_EQ(c.advance, glyph.advance) << code;
      // A character without texels must still be present with its advance, but has no piece and so
      // no rectangle to check.
      if (glyph.width == 0 || glyph.rows == 0) {
        EXPECT_TRUE(c.pieces.empty()) << code;
        continue;
      }
      ASSERT_EQ(c.pieces.size(), 1u) << code;
      const vixtools::FbinPiece& piece = c.pieces[0];
      EXPECT_EQ(piece.x, glyph.left) << code;
      // `top` counts the rows from the baseline up to the glyph's top, so the rest hangs below it.
      // A glyph of 13 rows with a top of 10 gives 3; one that stands on the baseline gives 0.
      EXPECT_EQ(piece.y, glyph.rows - glyph.top) << code;
      ASSERT_GE(piece.glyph, 0);
      ASSERT_LT(size_t(piece.glyph), bake.font.glyphs.size());
      ++used[size_t(piece.glyph)];
      const vixtools::FbinGlyph& g = bake.font.glyphs[size_t(piece.glyph)];
      // The size must match before the texels are compared, because g.w is also the row length
      // used to index the reference coverage.
      ASSERT_EQ(g.w, glyph.width) << code;
      ASSERT_EQ(g.h, glyph.rows) << code;
      ASSERT_GE(g.page, 0);
      ASSERT_LT(size_t(g.page), bake.pages.size());
      // Keeps the texel loop below inside the page.
      ASSERT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.w <= layout.pageWidth && g.y + g.h <= layout.pageHeight)
          << code;
      const vixtools::FontPage& page = bake.pages[size_t(g.page)];
      for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
          ASSERT_EQ(page.At(g.x + x, g.y + y), glyph.coverage[size_t(y) * size_t(g.w) + size_t(x)])
              << code << " at " << x << "," << y;
    }
  }
  // A count of 0 would be a rectangle no character uses, and 2 or more a rectangle that characters
  // share.
  for (size_t i = 0; i < used.size(); ++i)
    EXPECT_EQ(used[i], 1) << "glyph " << i << " is not one character's own";
  // Rectangles grown by their empty column and row do not meet; texels lie
  // only inside rectangles.
  for (size_t n = 0; n < bake.pages.size(); ++n) {
    const vixtools::FontPage& page = bake.pages[n];
    // Counts how often each texel of the page is claimed by a grown rectangle.
    std::vector<int> owner(size_t(page.width) * size_t(page.height), 0);
    for (const vixtools::FbinGlyph& g : bake.font.glyphs) {
      if (size_t(g.page) != n)
        continue;
      // The <= takes in one more row and column than the glyph has: at x = 0 with a width of 5 it
      // claims 0 to 5, so the next may start at 6. The page limits cut this off, since a glyph may
      // touch the right or bottom edge without a gap.
      for (int y = g.y; y <= g.y + g.h && y < page.height; ++y)
        for (int x = g.x; x <= g.x + g.w && x < page.width; ++x)
          ASSERT_EQ(owner[size_t(y) * size_t(page.width) + size_t(x)]++, 0)
              << "page " << n << " " << x << "," << y;
    }
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        ASSERT_TRUE(page.At(x, y) == 0 || owner[size_t(y) * size_t(page.width) + size_t(x)] != 0)
            << "page " << n << " " << x << "," << y;
  }
}

class PageFormFonts : public ::testing::TestWithParam<const char*> {};

TEST_P(PageFormFonts, HoldEveryCharacterInARectangleOfItsOwn) {
  // A parameter with a newline is the description itself; one without is the name of a file to
  // read.
  std::string text = GetParam();
  if (text.find('\n') == std::string::npos) { // a description file of the tree
    std::ifstream in(std::string(VIX_FONTBAKE_DIR) + "/" + GetParam());
    ASSERT_TRUE(in) << GetParam();
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const FontDescription desc = PageDescription(text);
  const PageBake bake = BakePageForm(desc);
  ExpectSoundPageFont(desc, bake);
}

// The small-page case puts range 65 to 90 before 32, so the file has to keep the order of the
// description rather than sort by code. It also gives its own line advance. The last case covers
// mono rendering and hexadecimal codes.
INSTANTIATE_TEST_SUITE_P(
    Fontbake, PageFormFonts,
    ::testing::Values("vera.txt", "demon_night.txt",
                      // Small pages: the glyphs spread over several.
                      "font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\nsize 18\nform page\n"
                      "page 40 32\nname small\nrange 65 90\nrange 32 32\nline 25\n",
                      "font /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\nsize 10\nrender mono\n"
                      "form page\npage 64 64\nname mono\nrange 0x21 0x7E\n"));

TEST(Fontbake, ThePageFormWritesItsPagesThenTheFontFile) {
  const FontDescription desc = PageDescription(SansPages("page 40 32\nrange 65 90\n"));
  const PageBake bake = BakePageForm(desc);
  // With several pages the numbering and the order of the files are really put to the test.
  ASSERT_GT(bake.pages.size(), 2u) << "26 capitals of 18 pixels fill several 40 x 32 pages";
  std::vector<BakedFile> files;
  std::string error;
  ASSERT_TRUE(vixtools::BakeFont(desc, files, error)) << error;
  // One file for each page, and the font file as the last.
  ASSERT_EQ(files.size(), bake.pages.size() + 1);
  for (size_t n = 0; n < bake.pages.size(); ++n) {
    EXPECT_EQ(files[n].suffix, "_" + std::to_string(n) + ".tga");
    ReadPage page;
    ASSERT_TRUE(plat::dxx::ReadImage(files[n].bytes.data(), files[n].bytes.size(), &page.image));
    ASSERT_EQ(page.image.info.width, 40u);
    ASSERT_EQ(page.image.info.height, 32u);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 40; ++x) {
        // The coverage must come through the TGA encoding and reading unchanged.
        ASSERT_EQ(page.Alpha(x, y), bake.pages[n].At(x, y)) << n << ": " << x << "," << y;
        ASSERT_EQ(page.Texel(x, y) & 0xFFFFFFu, 0xFFFFFFu);
      }
  }
  EXPECT_EQ(files.back().suffix, ".fbin");
  // `files` and `bake` come from two separate runs, so equal bytes also show that the same
  // description gives the same result twice.
  EXPECT_EQ(files.back().bytes, vixtools::BuildFbin(bake.font));
}

TEST(Fontbake, ThePageFormsLineAdvanceIsTheFontsUnlessGiven) {
  const PageBake own = BakePageForm(PageDescription(SansPages("page 64 64\nrange 65 65\n")));
  // DejaVu Sans: 1.164 em between lines, 21 pixels at 18.
  EXPECT_EQ(own.font.lineAdvance, 21);
  const PageBake given = BakePageForm(PageDescription(SansPages("page 64 64\nrange 65 65\nline 30\n")));
  // A given advance replaces the font's own 21.
  EXPECT_EQ(given.font.lineAdvance, 30);
}

TEST(Fontbake, ABlankCharacterOnlyAdvancesAndShelvesFillTallestFirst) {
  // "_" is short and wide, "|" tall and thin: "|" opens the first shelf at
  // the page's corner although "_" comes first.
  const PageBake bake =
      BakePageForm(PageDescription(SansPages("page 64 64\nrange 32 32\nrange 95 95\nrange 124 124\n")));
  // Each character has a range of its own, so ranges 0, 1 and 2 are the space, "_" and "|", each
  // at characters[0].
  ASSERT_EQ(bake.font.ranges.size(), 3u);
  EXPECT_TRUE(bake.font.ranges[0].characters[0].pieces.empty());
  EXPECT_GT(bake.font.ranges[0].characters[0].advance, 0);
  // Two rectangles for three characters: the space gets none.
  ASSERT_EQ(bake.font.glyphs.size(), 2u);
  // Glyphs are numbered in the order of the characters, not of their placing, so "_" is glyph 0
  // although "|" is placed first.
  const vixtools::FbinGlyph& underscore = bake.font.glyphs[0];
  const vixtools::FbinGlyph& bar = bake.font.glyphs[1];
  EXPECT_EQ(bar.x, 0);
  EXPECT_EQ(bar.y, 0);
  // "_" follows on the same shelf, after the bar and its one empty column.
  EXPECT_EQ(underscore.x, bar.w + 1);
  EXPECT_EQ(underscore.y, 0);
  // "_" hangs below the baseline, "|" too: both offsets are positive.
  EXPECT_GT(bake.font.ranges[1].characters[0].pieces[0].y, 0);
}

TEST(Fontbake, ThePageFormFailsOnAGlyphLargerThanAPageOrOneTheFontLacks) {
  struct Case {
    const char* rest;
    const char* error;
  };
  // On the 8 x 8 page the error must name character 65, the first of the range. In the second case
  // 65 and 66 are fine and only the last range fails, so the test also shows that a late failure
  // leaves no files behind.
  for (const Case& c :
       {Case{"page 8 8\nrange 65 66\n", "the glyph of character 65 is larger than a page"},
        Case{"page 64 64\nrange 65 66\nrange 1 1\n", "the font has no glyph for character 1"}}) {
    const FontDescription desc = PageDescription(SansPages(c.rest));
    std::vector<BakedFile> files;
    std::string error;
    EXPECT_FALSE(vixtools::BakeFont(desc, files, error)) << c.rest;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(files.empty());
  }
}

} // namespace
