// The debug font manager: fonts by name, the frame queues, the grid and
// proportional layouts, the capacity stop and the flush.
#include "../testing/death.h"
#include "../testing/null_loader.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/font/gridfont.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vix::lev2;

// The null target with its draws recorded: the buffer, its vertices and the
// material current at the draw.
class FontRecordingTarget : public GfxTargetDummy {
public:
  struct Draw {
    const VertexBufferBase* vb;
    int count;
    GfxMaterial* material;
  };
  void DrawPrimitive(VertexBufferBase& vb, EPrimitiveType, int, int) override {
    draws.push_back({&vb, vb.GetNumVertices(), GetCurMaterial()});
  }
  std::vector<Draw> draws;
};

// One queued glyph: its six vertices.
struct GlyphQuad {
  SVtxV4T4C4 v[6];
};

class FontManTest : public ::testing::Test {
protected:
  void SetUp() override {
    vixtest::EnsureNullLoaderTarget();
    // Fonts another test made (on its own target) are dropped; their device
    // buffers stay with the target that made them.
    CFontMan::Reset();
    target.PushMMatrix(vix::TMatrix4<float>());
    CFontMan::BeginFrameQueues(&target); // makes the default font
    font = CFontMan::GetRef().GetCurrentFont();
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    CFontMan::Reset(&target);
  }

  std::vector<GlyphQuad> Glyphs(const CFont* f = nullptr) const {
    const FontVertexBuffer* vb = (f ? f : font)->GetVertexBuffer();
    std::vector<GlyphQuad> out(size_t(vb->GetNumVertices() / 6));
    for (size_t i = 0; i < out.size(); ++i)
      for (int k = 0; k < 6; ++k)
        out[i].v[k] = vb->GetVertices()[i * 6 + size_t(k)];
    return out;
  }

  FontRecordingTarget target;
  CFont* font = nullptr;
};
using FontManDeathTest = FontManTest;

void ExpectVertex(const SVtxV4T4C4& v, int x, int y, int u, int t, const char* where) {
  EXPECT_EQ(v.mX, x) << where;
  EXPECT_EQ(v.mY, y) << where;
  EXPECT_EQ(v.mU, u) << where;
  EXPECT_EQ(v.mV, t) << where;
}

TEST_F(FontManTest, TheFirstFrameMakesTheDefaultFontOnce) {
  CFontMan& fonts = CFontMan::GetRef();
  ASSERT_EQ(fonts.GetNumFonts(), 1);
  EXPECT_EQ(font->GetFontName(), "default");
  EXPECT_EQ(font->GetFileName(), "lev2://textures/editor_font_1");
  EXPECT_EQ(fonts.FindFont("default"), font);
  EXPECT_EQ(font->GetCharWidth(), 6);
  EXPECT_EQ(font->GetCharHeight(), 12);
  EXPECT_EQ(font->GetFlags() & CFont::kFlagProportional, 0u);
  EXPECT_EQ(fonts.GetCharWidth(), 6); // the current font's cell width
  // The queue is a dynamic buffer of 16384 glyphs, locked and empty.
  const FontVertexBuffer* vb = font->GetVertexBuffer();
  EXPECT_EQ(vb->GetMax(), 98304);
  EXPECT_EQ(vb->GetAuxCount(), 8);
  EXPECT_EQ(vb->GetPrimType(), EPRIM_TRIANGLES);
  EXPECT_EQ(vb->GetVtxSize(), 12);
  EXPECT_FALSE(vb->IsStatic());
  EXPECT_TRUE(vb->IsLocked());
  EXPECT_EQ(vb->GetNumVertices(), 0);

  CFontMan::UnlockQueues(&target);
  CFontMan::BeginFrameQueues(&target);
  CFontMan::AddDefaultFont(&target);
  EXPECT_EQ(fonts.GetNumFonts(), 1);
}

TEST_F(FontManTest, TwoGlyphsOfTheGridAtTheirCellsAndTexels) {
  CFontMan::DrawTextA(&target, 10, 20, "ab");
  const std::vector<GlyphQuad> g = Glyphs();
  ASSERT_EQ(g.size(), 2u);
  const int expect[2][6][4] = {
      {{10, 20, 0, 0}, {16, 20, 6, 0}, {16, 32, 6, 12}, {10, 20, 0, 0}, {16, 32, 6, 12}, {10, 32, 0, 12}},
      {{16, 20, 6, 0}, {22, 20, 12, 0}, {22, 32, 12, 12}, {16, 20, 6, 0}, {22, 32, 12, 12}, {16, 32, 6, 12}},
  };
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 6; ++k)
      ExpectVertex(g[size_t(i)].v[k], expect[i][k][0], expect[i][k][1], expect[i][k][2], expect[i][k][3],
                   ("glyph " + std::to_string(i) + " vertex " + std::to_string(k)).c_str());
  EXPECT_EQ(font->GetNumCharsInQueue(), 2);
}

struct GridCase {
  const char* text;
  // The top-left corner and top-left texel of each queued glyph.
  std::vector<std::vector<int>> glyphs;
};

class FontGridLayout : public FontManTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(FontGridLayout, QueuesGlyphsAtTheirPlaces) {
  CFontMan::DrawTextA(&target, 10, 20, "%s", GetParam().text);
  const std::vector<GlyphQuad> g = Glyphs();
  ASSERT_EQ(g.size(), GetParam().glyphs.size());
  for (size_t i = 0; i < g.size(); ++i) {
    const std::vector<int>& want = GetParam().glyphs[i];
    ExpectVertex(g[i].v[0], want[0], want[1], want[2], want[3], GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Text, FontGridLayout,
    ::testing::Values(
        // A space leaves an empty cell.
        GridCase{"a b", {{10, 20, 0, 0}, {22, 20, 6, 0}}},
        // A character the grid lacks neither draws nor advances.
        GridCase{"a[b", {{10, 20, 0, 0}, {16, 20, 6, 0}}},
        GridCase{"a~\x7f\xe9\xff" "b", {{10, 20, 0, 0}, {16, 20, 6, 0}}},
        // A line feed starts the next line at the start, one cell lower.
        GridCase{"a\nb", {{10, 20, 0, 0}, {10, 32, 6, 0}}},
        GridCase{"_", {{10, 20, 24, 84}}},
        GridCase{"mnzAMNZ", {{10, 20, 72, 0}, {16, 20, 0, 12}, {22, 20, 72, 12}, {28, 20, 0, 24},
                             {34, 20, 72, 24}, {40, 20, 0, 36}, {46, 20, 72, 36}}},
        GridCase{"!-.9:@", {{10, 20, 0, 48}, {16, 20, 72, 48}, {22, 20, 0, 60}, {28, 20, 66, 60},
                            {34, 20, 0, 72}, {40, 20, 36, 72}}},
        GridCase{"", {}}));

// The default font read as a page font, for text laid out by the glyph
// emitter: the texture the first frame's default font draws with, and for
// every character the texels the debug font queues for it. Unlike the debug
// font, a character the grid lacks still advances one cell, so that the text
// round it keeps its place.
TEST_F(FontManTest, TheDefaultPageFontWritesEachCharacterWithTheDefaultFontsTexels) {
  vix::TFont<CTexture>* page = vix::DefaultPageFont();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(font->GetTexture(), nullptr);
  ASSERT_EQ(page->GetNumPageTextures(), 1);
  EXPECT_EQ(page->GetPageTexture(0), font->GetTexture());
  EXPECT_EQ(page->GetLineHeight(), font->GetCharHeight());
  EXPECT_EQ(vix::DefaultPageFont(), page); // made once
  int drawn = 0;
  for (int code = vix::kGridFontFirstCode; code <= vix::kGridFontLastCode; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const char text[2] = {char(code), '\0'};
    const size_t before = Glyphs().size();
    CFontMan::DrawTextA(&target, 0, 0, "%s", text);
    std::vector<GlyphQuad> g = Glyphs();
    g.erase(g.begin(), g.begin() + std::ptrdiff_t(before));
    const vix::FontCharacter* character = page->FindCharacter(code);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->miAdvance, font->GetCharWidth());
    ASSERT_EQ(size_t(character->nglyphs), g.size());
    if (g.empty())
      continue;
    ++drawn;
    const vix::FontGlyph& glyph = page->GetPieceGlyph(*character, 0);
    EXPECT_EQ(glyph.miPageIndex, 0);
    EXPECT_EQ(glyph.mRect, vix::TVector4<float>(float(g[0].v[0].mU), float(g[0].v[0].mV),
                                                 float(g[0].v[2].mU - g[0].v[0].mU),
                                                 float(g[0].v[2].mV - g[0].v[0].mV)));
    // The cell's baseline (row 9) stands on the pen's line, its three rows
    // of descenders below it.
    EXPECT_EQ(page->GetPieceOffset(*character, 0), vix::TVector2<float>(0.0f, 3.0f));
  }
  // The letters of both cases, the digits and the punctuation the grid holds.
  EXPECT_EQ(drawn, 85);
  // A code past the range is no character (nor is there a replacement one).
  EXPECT_EQ(page->FindCharacter(vix::kGridFontLastCode + 1), nullptr);
  EXPECT_EQ(page->FindCharacter(0xE9), nullptr);
}

// The default font standing in for a font of another line height: the same
// grid cells, a line of that height, advances in proportion to it (to the
// nearest pixel), baselines on the line and the cells drawn magnified to it;
// one font for each height, and never smaller than the grid itself.
TEST_F(FontManTest, TheDefaultPageFontAtALineHeightIsTheGridMagnifiedToIt) {
  vix::TFont<CTexture>* grid = vix::DefaultPageFont();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(vix::DefaultPageFont(12), grid);
  EXPECT_FLOAT_EQ(grid->GetGlyphScale(), 1.0f);
  struct Case {
    int32_t asked;
    int32_t line;
    int32_t advance;
  };
  const Case cases[] = {{21, 21, 11}, {24, 24, 12}, {33, 33, 17}, {13, 13, 7}, {5, 12, 6}, {0, 12, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE("line height " + std::to_string(c.asked));
    vix::TFont<CTexture>* font = vix::DefaultPageFont(c.asked);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(vix::DefaultPageFont(c.asked), font); // made once
    EXPECT_EQ(font == grid, c.line == 12);
    EXPECT_EQ(font->GetLineHeight(), c.line);
    EXPECT_FLOAT_EQ(font->GetGlyphScale(), float(c.line) / 12.0f);
    EXPECT_EQ(font->GetPageTexture(0), grid->GetPageTexture(0));
    EXPECT_EQ(font->GetTextWidth("Ab c", 4), 4 * c.advance);
    for (int code = vix::kGridFontFirstCode; code <= vix::kGridFontLastCode; ++code) {
      const vix::FontCharacter* mine = font->FindCharacter(code);
      const vix::FontCharacter* cell = grid->FindCharacter(code);
      ASSERT_NE(mine, nullptr);
      ASSERT_EQ(mine->nglyphs, cell->nglyphs) << "code " << code;
      EXPECT_EQ(mine->miAdvance, c.advance) << "code " << code;
      if (mine->nglyphs != 0) {
        EXPECT_EQ(font->GetPieceRect(*mine, 0), grid->GetPieceRect(*cell, 0)) << "code " << code;
        // The baseline on the line: three of the twelve rows below it.
        EXPECT_FLOAT_EQ(font->GetPieceOffset(*mine, 0).y, 3.0f * float(c.line) / 12.0f) << "code " << code;
      }
    }
  }
}

TEST_F(FontManTest, TextIsCutAt255Characters) {
  CFontMan::DrawTextA(&target, 0, 0, "%s", std::string(300, 'a').c_str());
  EXPECT_EQ(Glyphs().size(), 255u);
  EXPECT_EQ(font->GetNumCharsInQueue(), 255);
}

TEST_F(FontManTest, TheModelTranslationOffsetsTheTextAndTheModColourTintsIt) {
  vix::TMatrix4<float> model;
  model.SetTranslation(5.7f, -3.2f, 9.0f);
  target.PushMMatrix(model);
  target.PushModColor(vix::TVector4<float>(1.0f, 0.0f, 0.5f, 1.0f));
  CFontMan::DrawTextA(&target, 10, 20, "a");
  target.PopModColor();
  target.PopMMatrix();
  const std::vector<GlyphQuad> g = Glyphs();
  ASSERT_EQ(g.size(), 1u);
  ExpectVertex(g[0].v[0], 15, 17, 0, 0, "translated");
  for (const SVtxV4T4C4& v : g[0].v)
    EXPECT_EQ(v.mColor, vix::TVector4<float>(1.0f, 0.0f, 0.5f, 1.0f).GetABGRU32());
  EXPECT_EQ(g[0].v[0].mColor & 0xFFu, 0xFFu); // red in the lowest byte
}

TEST_F(FontManTest, AddingAKnownNameChangesNothing) {
  CFontMan::AddFont(&target, "second", "lev2://textures/second");
  CFont* second = CFontMan::GetRef().GetCurrentFont();
  EXPECT_NE(second, font);
  CFontMan::AddFont(&target, "default", "lev2://textures/other");
  EXPECT_EQ(CFontMan::GetRef().GetNumFonts(), 2);
  EXPECT_EQ(CFontMan::GetRef().GetCurrentFont(), second);
  EXPECT_EQ(font->GetFileName(), "lev2://textures/editor_font_1");
}

TEST_F(FontManTest, ResetMakesTheDefaultFontAgainAtTheNextFrame) {
  CFontMan::UnlockQueues(&target);
  CFontMan::Reset(&target);
  EXPECT_EQ(CFontMan::GetRef().GetNumFonts(), 0);
  EXPECT_EQ(CFontMan::GetRef().GetCurrentFont(), nullptr);
  CFontMan::DrawTextA(&target, 0, 0, "no font: nothing happens");
  CFontMan::BeginFrameQueues(&target);
  EXPECT_EQ(CFontMan::GetRef().GetNumFonts(), 1);
  font = CFontMan::GetRef().GetCurrentFont();
  EXPECT_EQ(font->GetFontName(), "default");
}

const SProportionalFontCharacter* ProportionalTable() {
  static SProportionalFontCharacter table[CFont::kProportionalCodes] = {};
  table[int('a')] = {5, 9, 10, 20};
  table[int('b')] = {3, 7, 40, 50};
  return table;
}

TEST_F(FontManTest, TheProportionalLayoutReadsItsTable) {
  CFontMan::AddFont(&target, "prop", "lev2://textures/prop", ProportionalTable());
  CFont* prop = CFontMan::GetRef().GetCurrentFont();
  EXPECT_EQ(prop->GetFlags() & CFont::kFlagProportional, CFont::kFlagProportional);
  target.VtxBuf_UnLock(*font->GetVertexBuffer()); // the new font is locked from the next frame on
  CFontMan::BeginFrameQueues(&target);
  // Codes outside 0..127 (a negative char here) are skipped and advance nothing.
  CFontMan::DrawTextA(&target, 10, 20, "ab\xe9" "a\na");
  const std::vector<GlyphQuad> g = Glyphs(prop);
  ASSERT_EQ(g.size(), 4u);
  const int expect[6][4] = {{10, 20, 10, 21}, {14, 20, 14, 21}, {14, 28, 14, 28},
                            {10, 20, 10, 21}, {14, 28, 14, 28}, {10, 28, 10, 28}};
  for (int k = 0; k < 6; ++k)
    ExpectVertex(g[0].v[k], expect[k][0], expect[k][1], expect[k][2], expect[k][3], "a");
  ExpectVertex(g[1].v[0], 15, 20, 40, 51, "b after a's width");
  ExpectVertex(g[1].v[2], 17, 26, 42, 56, "b's far corner");
  ExpectVertex(g[2].v[0], 18, 20, 10, 21, "a after b, the skipped code advancing nothing");
  ExpectVertex(g[3].v[0], 10, 32, 10, 21, "the next line, one cell height lower");
}

TEST_F(FontManTest, AddingAProportionalTableUnderAKnownNameGivesItToTheCurrentFont) {
  CFontMan::AddFont(&target, "default", "lev2://textures/other", ProportionalTable());
  EXPECT_EQ(font->GetProportionalTable(), ProportionalTable());
  EXPECT_EQ(font->GetFlags() & CFont::kFlagProportional, CFont::kFlagProportional);
}

TEST_F(FontManTest, AFlushDrawsQueuedGlyphsWithTheFontsMaterialAndEmptiesTheQueue) {
  CFontMan::DrawTextA(&target, 0, 0, "abc");
  font->FlushQueue(&target);
  ASSERT_EQ(target.draws.size(), 1u);
  EXPECT_EQ(target.draws[0].vb, font->GetVertexBuffer());
  EXPECT_EQ(target.draws[0].count, 18);
  EXPECT_EQ(target.draws[0].material, font->GetMaterial());
  EXPECT_EQ(font->GetNumCharsInQueue(), 0);
  EXPECT_EQ(font->GetVertexBuffer()->GetNumVertices(), 0);
  EXPECT_TRUE(font->GetVertexBuffer()->IsLocked());

  // Nothing queued: no material bound, nothing drawn.
  GfxMaterial* before = target.GetCurMaterial();
  font->FlushQueue(&target);
  EXPECT_EQ(target.draws.size(), 1u);
  EXPECT_EQ(target.GetCurMaterial(), before);
}

TEST_F(FontManTest, TheFrameEndDrawsWhatIsLeftAndUnlocks) {
  CFontMan::DrawTextA(&target, 0, 0, "a");
  CFontMan::EndFrameQueues(&target);
  ASSERT_EQ(target.draws.size(), 1u);
  EXPECT_EQ(target.draws[0].count, 6);
  EXPECT_FALSE(font->GetVertexBuffer()->IsLocked());
  EXPECT_EQ(font->GetVertexBuffer()->GetNumVertices(), 0);
  CFontMan::BeginFrameQueues(&target);
}

TEST_F(FontManDeathTest, MoreThanTheQueueHoldsStopsTheProgram) {
  for (int i = 0; i < CFont::kMaxChars; ++i)
    font->AddChar(0, 0, 0, 0, 0);
  EXPECT_EQ(font->GetNumCharsInQueue(), CFont::kMaxChars);
  EXPECT_DEATH(font->AddChar(0, 0, 0, 0, 0), vixtest::AssertCondition("miNumCharsInQueue<kMaxChars"));
  EXPECT_DEATH(CFontMan::DrawTextA(&target, 0, 0, "a"),
               vixtest::AssertCondition("miNumCharsInQueue<kMaxChars"));
}

} // namespace
