// Texture-page fonts: the ".fbin" reader field by field, page loading,
// character lookup, text widths, the documented stops and the refusals of
// damaged files.
#include "font_testing.h"
#include "testing/death.h"
#include "vix/asset/AssetClass.h"

#include <gtest/gtest.h>

namespace {

using namespace fonttest;
using vixtest::AssertCondition;
using vixtest::AssertMessage;

// Two pages, three glyphs; 'a' (advance 5), 'b' (two pieces, advance 7),
// '\n' (advance 3), 'c' and 'd' (advance 11) and the replacement character.
const char* const kSmallFontPages = R"(
line 20
page pages/first
page data://pages/second
)";
// Kept apart from the page lines so that the first test can put its own page names in front. A
// glyph line gives page, x, y, width and height, a piece line gives glyph index and offset, and
// each char line takes the next code of its range: after "range 97" the fourth char is 100, 'd'.
const char* const kSmallFontTables = R"(
glyph 0 10 20 8 16
glyph 1 1 2 3 4
glyph 0 30 40 5 6
range 97
char 5
piece 0 1 -2
char 7
piece 1 0 0
piece 2 4 1
char 11
char 11
range 10
char 3
range 0xFFFD
char 13
piece 2 0 0
)";
const std::string kSmallFont = std::string(kSmallFontPages) + kSmallFontTables;

TEST(FontLoader, ReadsEveryFieldAndLoadsThePages) {
  // Page names of their own: a page already loaded is not loaded again.
  TestFont font;
  // The list is shared by the whole program, so it is emptied first; the size and index checks
  // below then count this load alone.
  FontTestPage::Loads().clear();
  ASSERT_TRUE(LoadFontBytes(font, FbinFromText(std::string("line 20\npage pages/read_first\n"
                                                           "page data://pages/read_second\n") +
                                               kSmallFontTables)));
  const vix::FontData* data = font.GetData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(font.GetLineHeight(), 20);
  ASSERT_EQ(data->miNumPages, 2);
  EXPECT_STREQ(data->mpPageNames[0], "pages/read_first");
  EXPECT_STREQ(data->mpPageNames[1], "data://pages/read_second");
  ASSERT_EQ(data->nglyphs, 3);
  EXPECT_EQ(data->mpGlyphs[1].miPageIndex, 1);
  EXPECT_EQ(data->mpGlyphs[0].mRect, vix::TVector4<float>(10, 20, 8, 16));
  // Ranges keep the order of the description: 97 stays first although 10 is the lower code.
  ASSERT_EQ(data->miNumRanges, 3);
  EXPECT_EQ(data->mpRanges[0].miFirstCode, 97);
  EXPECT_EQ(data->mpRanges[0].miCount, 4);
  const vix::FontCharacter& b = data->mpRanges[0].mpCharacters[1];
  EXPECT_EQ(b.miAdvance, 7);
  ASSERT_EQ(b.nglyphs, 2);
  EXPECT_EQ(b.mpPieces[1].miGlyphIndex, 2);
  EXPECT_EQ(b.mpPieces[1].mOffset, vix::TVector2<float>(4, 1));
  EXPECT_EQ(data->mpRanges[0].mpCharacters[0].mpPieces[0].mOffset, vix::TVector2<float>(1, -2));

  // "data://" goes in front of a page name unless the name holds it.
  ASSERT_EQ(FontTestPage::Loads().size(), 2u);
  EXPECT_EQ(FontTestPage::Loads()[0], "data://pages/read_first");
  EXPECT_EQ(FontTestPage::Loads()[1], "data://pages/read_second");
  ASSERT_EQ(font.GetNumPageTextures(), 2);
  EXPECT_STREQ(font.GetPageTexture(1)->GetName().c_str(), "data://pages/read_second");
}

TEST(FontLoader, TheCharacterQueriesAnswerFromTheTables) {
  TestFont font;
  ASSERT_TRUE(LoadFontBytes(font, FbinFromText(kSmallFont)));
  const vix::FontCharacter* b = font.FindCharacter('b');
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(TestFont::GetNumPieces(b), 2);
  EXPECT_EQ(TestFont::GetNumPieces(nullptr), 0);
  EXPECT_EQ(TestFont::GetPieceOffset(*b, 1), vix::TVector2<float>(4, 1));
  // A piece leads to its glyph and the glyph to its page: piece 1 of 'b' names glyph 2, which is
  // 30 40 5 6 on page 0, while piece 0 names glyph 1 on page 1.
  EXPECT_EQ(font.GetPieceRect(*b, 1), vix::TVector4<float>(30, 40, 5, 6));
  EXPECT_EQ(font.GetPieceTexture(*b, 0), font.GetPageTexture(1));
  EXPECT_EQ(font.GetPieceTexture(*b, 1), font.GetPageTexture(0));
  EXPECT_EQ(font.GetCharAdvance('d'), 11);
}

struct LookupCase {
  const char* what;
  int32_t code;
  bool withReplacement;
  int expectedIndex; // index in the range {32, 95}; -1 the replacement; -2 none
};

// Range {32, 95} covers codes 32 to 126, and the index is the code less the first code: 65 - 32 =
// 33. A code outside it falls to the 0xFFFD character, or to null if the font has none.
TEST(FontLookup, RangesThenTheReplacementCharacter) {
  const LookupCase cases[] = {
      {"inside the range", 65, true, 33},
      {"first of the range", 32, true, 0},
      {"last of the range", 126, true, 94},
      {"just past the range", 127, true, -1},
      {"below the range", 31, true, -1},
      {"far outside", 200, true, -1},
      {"outside, no replacement", 200, false, -2},
      {"negative code, no replacement", -5, false, -2},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "line 10\nrange 32\n";
    // Advances run from 100 to 194, all different, so the advance check at the end tells
    // neighbours apart.
    for (int i = 0; i < 95; ++i)
      text += "char " + std::to_string(100 + i) + "\n";
    if (c.withReplacement)
      text += "range 0xFFFD\nchar 9\n";
    TestFont font;
    ASSERT_TRUE(LoadFontBytes(font, FbinFromText(text)));
    const vix::FontCharacter* found = font.FindCharacter(c.code);
    if (c.expectedIndex >= 0)
      EXPECT_EQ(found, &font.GetData()->mpRanges[0].mpCharacters[c.expectedIndex]);
    else if (c.expectedIndex == -1)
      EXPECT_EQ(found, &font.GetData()->mpRanges[1].mpCharacters[0]);
    else
      EXPECT_EQ(found, nullptr);
    EXPECT_EQ(font.GetCharAdvance(c.code), found != nullptr ? found->miAdvance : 0);
  }
}

TEST(FontTextWidth, TheNarrowFormStopsAtANewlineTheWideFormDoesNot) {
  TestFont font;
  ASSERT_TRUE(LoadFontBytes(font, FbinFromText(kSmallFont)));
  EXPECT_EQ(font.GetTextWidth("ab\ncd", 10), 5 + 7);
  // The newline has a character of its own in range 10, so the wide form adds its advance of 3: 37
  // in all against 12.
  EXPECT_EQ(font.GetTextWidth(u"ab\ncd", 10), 5 + 7 + 3 + 11 + 11);
  // The count and the terminating zero end both forms.
  EXPECT_EQ(font.GetTextWidth("abcd", 2), 12);
  EXPECT_EQ(font.GetTextWidth(u"abcd", 3), 23);
  EXPECT_EQ(font.GetTextWidth("a\0b", 10), 5);
  EXPECT_EQ(font.GetTextWidth(u"a\0b", 10), 5);
  // Bytes from 0x80 up are negative codes: the replacement character.
  EXPECT_EQ(font.GetTextWidth("\xe1", 1), 13);
  // As a 16-bit unit the same value is positive, 225, but it lies in no range of this font, so it
  // too takes the replacement's 13.
  EXPECT_EQ(font.GetTextWidth(u"\u00e1", 1), 13);
}

TEST(FontLoader, AMissingFileFailsTheLoad) {
  TestFont font;
  TestFontLoader loader;
  EXPECT_FALSE(loader.LoadAsset(&font, vix::file::Path((DataFolder() + "fonts/none.fbin").c_str())));
  EXPECT_EQ(font.GetData(), nullptr);
}

TEST(FontLoader, TheAssetSystemLoadsTheFbinFileOfTheName) {
  WriteData("fonts/named.fbin", FbinFromText(kSmallFont));
  // Unlike LoadFontBytes, this goes through the asset system, so the font gets its entry in an
  // asset set and IsLoaded can be true.
  TestFont* font = vix::asset::LoadAsset<TestFont>("data://fonts/named");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->IsLoaded());
  EXPECT_EQ(font->GetLineHeight(), 20);
  EXPECT_EQ(vix::asset::LoadAsset<TestFont>("data://fonts/absent"), nullptr);
}

TEST(FontLoader, IsLoadedNeedsTheAssetAndEveryPage) {
  TestFont font;
  EXPECT_FALSE(font.IsLoaded());
  // Loaded straight through the loader, the font has no entry in an asset set.
  ASSERT_TRUE(LoadFontBytes(font, FbinFromText(kSmallFont)));
  EXPECT_FALSE(font.IsLoaded());
}

TEST(FontLoader, DestroyAssetForgetsTheDataAndThePages) {
  TestFont font;
  ASSERT_TRUE(LoadFontBytes(font, FbinFromText(kSmallFont)));
  // A second loader releases what LoadFontBytes loaded with its own, so the release depends on the
  // font and not on the loader object.
  TestFontLoader loader;
  loader.DestroyAsset(nullptr);
  EXPECT_NE(font.GetData(), nullptr);
  loader.DestroyAsset(&font);
  EXPECT_EQ(font.GetData(), nullptr);
  EXPECT_EQ(font.GetNumPageTextures(), 0);
}

// A font of one page "p", one glyph and one range {65: one character}.
vixtools::FbinFont OneGlyphFont() {
  vixtools::FbinFont font;
  font.lineAdvance = 12;
  font.pages = {"p"};
  font.glyphs = {{0, 0, 0, 4, 4}};
  font.ranges = {{65, {{6, {{0, 0, 0}}}}}};
  return font;
}

struct RefusalCase {
  const char* what;
  std::vector<unsigned char> bytes;
  const char* error;
};

// These loads return false and print an error line, and the program goes on, unlike the cases of
// FontLoaderDeathTest.
TEST(FontLoader, DamagedTablesAreRefusedWithAnErrorLine) {
  // Starts from a font that loads and changes one field, so nothing but that field can cause the
  // refusal. BuildFbin writes bad indices as they are.
  auto font = [](auto change) {
    vixtools::FbinFont f = OneGlyphFont();
    change(f);
    return vixtools::BuildFbin(f);
  };
  // The field lists follow the file's order: line advance, page count, glyph count, range count,
  // then for each range its first code and character count, and for each character its advance and
  // piece count. So {12, 0, 0, 1, 65, 1, 6, -5} is one range at 65 with one character of advance 6
  // and -5 pieces.
  const RefusalCase cases[] = {
      {"negative page count", FbinFields().Magic().Ints({12, -1}).Bytes(), "negative page count -1"},
      {"negative glyph count", FbinFields().Magic().Ints({12, 0, -2}).Bytes(), "negative glyph count -2"},
      {"negative range count", FbinFields().Magic().Ints({12, 0, 0, -3}).Bytes(), "negative range count -3"},
      {"negative character count", FbinFields().Magic().Ints({12, 0, 0, 1, 65, -4}).Bytes(),
       "negative character count -4"},
      {"negative piece count", FbinFields().Magic().Ints({12, 0, 0, 1, 65, 1, 6, -5}).Bytes(),
       "negative piece count -5"},
      {"glyph page past the pages", font([](auto& f) { f.glyphs[0].page = 1; }), "glyph 0 names page 1 of 1"},
      {"negative glyph page", font([](auto& f) { f.glyphs[0].page = -1; }), "glyph 0 names page -1 of 1"},
      {"piece glyph past the glyphs", font([](auto& f) { f.ranges[0].characters[0].pieces[0].glyph = 1; }),
       "a piece names glyph 1 of 1"},
      {"negative piece glyph", font([](auto& f) { f.ranges[0].characters[0].pieces[0].glyph = -7; }),
       "a piece names glyph -7 of 1"},
      {"page name climbing out", font([](auto& f) { f.pages[0] = "pages/../../secret"; }),
       "page name <pages/../../secret> is refused"},
      {"page name climbing out of data", font([](auto& f) { f.pages[0] = "data://..\\x"; }),
       "page name <data://..\\x> is refused"},
      {"absolute page name", font([](auto& f) { f.pages[0] = "/etc/passwd"; }), "page name </etc/passwd> is refused"},
      {"drive page name", font([](auto& f) { f.pages[0] = "c:/x"; }), "page name <c:/x> is refused"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestFont loaded;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadFontBytes(loaded, c.bytes));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: font <"), std::string::npos) << out;
    // The newline closes the match: without it "page 1 of 1" would also accept "page 1 of 10". The
    // file name before ".fbin" is left out because LoadFontBytes numbers its files.
    EXPECT_NE(out.find(".fbin>: " + std::string(c.error) + "\n"), std::string::npos) << out;
    EXPECT_EQ(loaded.GetData(), nullptr);
  }
}

TEST(FontLoader, APageNameWithDotsInsideASegmentIsKept) {
  vixtools::FbinFont f = OneGlyphFont();
  f.pages[0] = "pages/a..b/c..";
  TestFont font;
  EXPECT_TRUE(LoadFontBytes(font, vixtools::BuildFbin(f)));
}

struct StopCase {
  const char* what;
  std::vector<unsigned char> bytes;
  std::string message;
};

// The condition a read checks before it takes bytes; it fails when position plus size passes the
// end of the file.
const char* const kEarlyEnd = "(rFile.GetUserPos() + iSize) <= rFile.miFileLen";

TEST(FontLoaderDeathTest, DamagedFilesStopWithTheDocumentedTexts) {
  std::vector<StopCase> cases;
  // Each round raises one of the five magic values by one, for example 'Z' to '[', and leaves the
  // other four right, so every value is shown to be checked.
  for (int i = 0; i < 5; ++i) {
    FbinFields fields;
    const int32_t magic[5] = {'Z', 'A', 'R', 'V', 'O'};
    for (int k = 0; k < 5; ++k)
      fields.Int(k == i ? magic[k] + 1 : magic[k]);
    // The rest is a complete empty font, so only the magic can stop the load.
    fields.Ints({12, 0, 0, 0});
    cases.push_back({"magic", fields.Bytes(), AssertMessage("Zarvo Magic number not correct!!")});
  }
  std::vector<unsigned char> truncated = vixtools::BuildFbin(OneGlyphFont());
  truncated.resize(truncated.size() - 2);
  cases.push_back({"file ends inside a piece", truncated, AssertCondition(kEarlyEnd)});
  cases.push_back({"no range count", FbinFields().Magic().Ints({12, 0, 0}).Bytes(), AssertCondition(kEarlyEnd)});
  cases.push_back({"page name longer than the file",
                   FbinFields().Magic().Ints({12, 1, 1000}).Ints({0, 0}).Bytes(), AssertCondition(kEarlyEnd)});
  // Lengths of 0 and -8 do not reach past the end of the file, so the end check lets them through
  // and the stop comes from the result of the read.
  cases.push_back({"page name of length 0", FbinFields().Magic().Ints({12, 1, 0, 0, 0, 0}).Bytes(),
                   AssertCondition("err == EFEC_FILE_OK")});
  cases.push_back({"negative page name length", FbinFields().Magic().Ints({12, 1, -8, 0, 0, 0}).Bytes(),
                   AssertCondition("err == EFEC_FILE_OK")});
  // Counts whose records the rest of the file cannot hold stop before
  // anything is allocated for them.
  cases.push_back({"huge page count", FbinFields().Magic().Ints({12, 0x7fffffff, 0, 0}).Bytes(),
                   AssertCondition(kEarlyEnd)});
  cases.push_back({"huge glyph count", FbinFields().Magic().Ints({12, 0, 0x10000000, 0, 0, 0, 0}).Bytes(),
                   AssertCondition(kEarlyEnd)});
  // A count need not be large to be too large: a range takes at least 8 bytes, its first code and
  // character count, so two need 16 and only 8 follow.
  cases.push_back({"huge range count", FbinFields().Magic().Ints({12, 0, 0, 2, 65, 0}).Bytes(),
                   AssertCondition(kEarlyEnd)});
  // At 8 bytes or more for each character the product is at least 2 to the power 33, which is 0 in
  // 32 bits; the check has to hold without such a wrap.
  cases.push_back({"huge character count", FbinFields().Magic().Ints({12, 0, 0, 1, 65, 0x40000000}).Bytes(),
                   AssertCondition(kEarlyEnd)});
  cases.push_back({"huge piece count", FbinFields().Magic().Ints({12, 0, 0, 1, 65, 1, 6, 2, 0, 0, 0}).Bytes(),
                   AssertCondition(kEarlyEnd)});
  vixtools::FbinFont missing = OneGlyphFont();
  // FontTestPageLoader fails every name that holds "missing", and a page that fails stops the font
  // load instead of making it return false.
  missing.pages[0] = "pages/missing_page";
  cases.push_back({"page that does not load", vixtools::BuildFbin(missing), AssertMessage("pages/missing_page")});
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestFont font;
    // The load runs in a child process: the font here stays empty, and the file counter of
    // LoadFontBytes does not move on, so the cases write to the same file name.
    EXPECT_DEATH(LoadFontBytes(font, c.bytes), c.message);
  }
}

TEST(FontDeathTest, QueriesOutsideTheTablesStop) {
  TestFont empty;
  // Even a lookup needs data: without tables FindCharacter stops, while an unknown code in a
  // loaded font without a replacement gives null.
  EXPECT_DEATH(empty.FindCharacter('a'), AssertCondition("mData"));
  EXPECT_DEATH(empty.GetLineHeight(), AssertCondition("mData"));
  TestFont font;
  ASSERT_TRUE(LoadFontBytes(font, FbinFromText(kSmallFont)));
  const vix::FontCharacter* b = font.FindCharacter('b');
  // The limit is the character's own piece count. 'b' has 2 pieces, so index 2 stops although the
  // font has a glyph 2.
  EXPECT_DEATH(font.GetPieceGlyph(*b, 2), AssertMessage("glyphindex < mData->nglyphs"));
  EXPECT_DEATH(TestFont::GetPieceOffset(*b, -1), AssertMessage("glyphindex < mData->nglyphs"));
  EXPECT_DEATH(font.GetPageTexture(2), AssertMessage("NOOB (iNdex Out Of Bounds)"));
}

} // namespace

#include "vix/lev2/gfx/texture.h"
#include "vix/rtti/Class.h"

namespace {

TEST(FontClass, TheEngineFontIsRegisteredAsFontOverTextures) {
  vix::rtti::Class* clazz = vix::rtti::Class::FindClass("Font");
  ASSERT_EQ(clazz, vix::TFont<vix::lev2::CTexture>::GetClassStatic());
  ASSERT_TRUE(clazz->HasFactory());
  auto* font = vix::rtti::downcast<vix::TFont<vix::lev2::CTexture>*>(clazz->CreateObject());
  EXPECT_EQ(font->GetData(), nullptr);
  EXPECT_EQ(font->GetNumPageTextures(), 0);
  delete font;
  // The file of a font name is its ".fbin" file.
  WriteData("fonts/engine_font.fbin", FbinFromText("line 9\n"));
  auto* loaded = vix::asset::LoadAsset<vix::TFont<vix::lev2::CTexture>>("data://fonts/engine_font");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetLineHeight(), 9);
}

} // namespace
