// Laying text out into glyph renderables: pen movement, piece offsets, the
// half-texel coordinates of each glyph's own page, white vertices, and a new
// renderable when the page changes or the current one is full.
#include "font_testing.h"
#include "render_test_support.h"
#include "testing/death.h"
#include "vix/lev2/gfx/font/fonttext.h"

#include <gtest/gtest.h>

namespace {

using namespace fonttest;
using vix::lev2::CGlyphsRenderable;
using vix::lev2::SVtxV12C4T8;

// 'a': one glyph of 8 x 16 at (10, 20) on page 0; 'b': two pieces on page 0;
// 'c': a glyph on the small page 1; line advance 20.
const char* const kEmitFont = R"(
line 20
page pages/emit_big
page pages/emit_small
glyph 0 10 20 8 16
glyph 0 40 0 4 4
glyph 1 2 3 6 5
range 97
char 9
piece 0 0 0
char 12
piece 0 0 0
piece 1 5 -3
char 7
piece 2 1 2
)";

struct EmitFixture : testing::Test {
  void SetUp() override { ASSERT_TRUE(LoadFontBytes(font, FbinFromText(kEmitFont))); }

  // Emits into a fresh renderable with blending 3, colour red and depth 0.25;
  // the renderables in the order they were filled.
  std::vector<CGlyphsRenderable>& Emit(const char16_t* text, int x, int y, float scale = 1.0f,
                                       uint32_t color = 0x11223344u) {
    CGlyphsRenderable* first = renderer.QueueGlyphsRenderable();
    first->meBlendingMode = 3;
    first->mColor = vix::TVector4<float>(1, 0, 0, 1);
    vix::EmitGlyphText(text, first, &renderer, font, x, y, 0.25f, scale, color);
    renderer.DrawQueue();
    return renderer.drawn;
  }
  FontTestPage* Page(int i) const { return font.GetPageTexture(i); }
  static vix::lev2::CTexture* AsTexture(FontTestPage* page) {
    return reinterpret_cast<vix::lev2::CTexture*>(page);
  }

  TestFont font;
  vix::lev2::GfxTargetDummy target;
  GlyphCopyRenderer renderer{&target};
};

const SVtxV12C4T8& Vertex(const CGlyphsRenderable& r, int quad, int corner) {
  return r.mVerts[quad * 4 + corner];
}

TEST_F(EmitFixture, LinesStartOneAdvanceBelowAndANewlineGoesBackToX) {
  const auto& drawn = Emit(u"a\na", 0, 0);
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(drawn[0].miNumQuads, 2);
  // The glyph stands on the line: bottom-left corner (x, line), top 16 above.
  EXPECT_FLOAT_EQ(Vertex(drawn[0], 0, 1).mX, 0.0f);
  EXPECT_FLOAT_EQ(Vertex(drawn[0], 0, 1).mY, 20.0f);
  EXPECT_FLOAT_EQ(Vertex(drawn[0], 0, 0).mY, 4.0f);
  EXPECT_FLOAT_EQ(Vertex(drawn[0], 1, 1).mX, 0.0f);
  EXPECT_FLOAT_EQ(Vertex(drawn[0], 1, 1).mY, 40.0f);
}

TEST_F(EmitFixture, QuadCornersCoordinatesAndTheTextColour) {
  const auto& drawn = Emit(u"a", 100, 50, 2.0f);
  ASSERT_EQ(drawn.size(), 1u);
  const CGlyphsRenderable& r = drawn[0];
  EXPECT_EQ(r.mpTexture, AsTexture(Page(0)));
  EXPECT_FLOAT_EQ(r.mDepth, 0.25f);
  ASSERT_EQ(r.miNumQuads, 1);
  // Pen at (100, 50 + 20 x 2); glyph 8 x 16 scaled by 2.
  const float x[4] = {100, 100, 116, 116};
  const float y[4] = {58, 90, 90, 58};
  const float u[4] = {10.5f / 256, 10.5f / 256, 18.5f / 256, 18.5f / 256};
  const float v[4] = {20.5f / 256, 36.5f / 256, 36.5f / 256, 20.5f / 256};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(Vertex(r, 0, i).mX, x[i]);
    EXPECT_FLOAT_EQ(Vertex(r, 0, i).mY, y[i]);
    EXPECT_FLOAT_EQ(Vertex(r, 0, i).mZ, 0.25f);
    EXPECT_FLOAT_EQ(Vertex(r, 0, i).mU, u[i]);
    EXPECT_FLOAT_EQ(Vertex(r, 0, i).mV, v[i]);
    EXPECT_EQ(Vertex(r, 0, i).mColor, 0xFFFFFFFFu); // the colour word is not used
  }
}

TEST_F(EmitFixture, ACharacterOfTwoPiecesGivesTwoQuadsForOneAdvance) {
  const auto& drawn = Emit(u"ba", 0, 0);
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(drawn[0].miNumQuads, 3);
  // The second piece sits at its offset (5, -3) from the pen.
  EXPECT_FLOAT_EQ(Vertex(drawn[0], 1, 1).mX, 5.0f);
  EXPECT_FLOAT_EQ(Vertex(drawn[0], 1, 1).mY, 17.0f);
  // 'a' follows after 'b's advance of 12.
  EXPECT_FLOAT_EQ(Vertex(drawn[0], 2, 1).mX, 12.0f);
}

// A font drawn magnified from its page (a small font standing in for a
// larger one): each quad covers its texels times the glyph scale and the
// text scale, its texture coordinates from the cell's edges (no pixel
// samples the next cell); the pen moves by the data's advances and the
// pieces sit at the data's offsets, times the text scale alone.
TEST_F(EmitFixture, AFontsGlyphScaleMagnifiesItsQuadsFromTheSameTexels) {
  TestFont magnified(font.GetData(), Page(0), 2.5f);
  CGlyphsRenderable* first = renderer.QueueGlyphsRenderable();
  vix::EmitGlyphText(u"ba", first, &renderer, magnified, 10, 0, 0.25f, 2.0f, 0u);
  renderer.DrawQueue();
  const auto& drawn = renderer.drawn;
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(drawn[0].miNumQuads, 3);
  struct Quad {
    float left, top, right, bottom; // pixels
    float u0, v0;                   // texels of the top-left corner
  };
  // The line is 20 x 2 below y; 'b's pieces at offsets (0, 0) and (5, -3)
  // times 2, 'a' after 'b's advance of 12 times 2.
  const Quad quads[] = {
      {10, 40 - 80, 10 + 40, 40, 10, 20},
      {20, 34 - 20, 20 + 20, 34, 40, 0},
      {34, 40 - 80, 34 + 40, 40, 10, 20},
  };
  for (int q = 0; q < 3; ++q) {
    SCOPED_TRACE(q);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], q, 0).mX, quads[q].left);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], q, 0).mY, quads[q].top);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], q, 2).mX, quads[q].right);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], q, 2).mY, quads[q].bottom);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], q, 0).mU, quads[q].u0 / 256);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], q, 0).mV, quads[q].v0 / 256);
  }
}

TEST_F(EmitFixture, AGlyphOfAnotherPageGoesIntoANewRenderableWithItsOwnPageSize) {
  const auto& drawn = Emit(u"aca", 0, 0);
  ASSERT_EQ(drawn.size(), 3u);
  const FontTestPage* pages[3] = {Page(0), Page(1), Page(0)};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drawn[i].mpTexture, AsTexture(const_cast<FontTestPage*>(pages[i])));
    EXPECT_EQ(drawn[i].miNumQuads, 1);
    EXPECT_EQ(drawn[i].meBlendingMode, 3);
    EXPECT_EQ(drawn[i].mColor, vix::TVector4<float>(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(drawn[i].mDepth, 0.25f);
  }
  // Glyph (2, 3, 6, 5) on the 64 x 32 page at pen x 9, offset (1, 2).
  EXPECT_FLOAT_EQ(Vertex(drawn[1], 0, 0).mU, 2.5f / 64);
  EXPECT_FLOAT_EQ(Vertex(drawn[1], 0, 2).mV, 8.5f / 32);
  EXPECT_FLOAT_EQ(Vertex(drawn[1], 0, 1).mX, 10.0f);
  EXPECT_FLOAT_EQ(Vertex(drawn[1], 0, 1).mY, 22.0f);
}

TEST_F(EmitFixture, TextStartingOnALaterPageUsesTheFirstRenderable) {
  const auto& drawn = Emit(u"cc", 0, 0);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].mpTexture, AsTexture(Page(1)));
  EXPECT_EQ(drawn[0].miNumQuads, 2);
}

TEST_F(EmitFixture, LongTextFillsRenderablesOfAtMost127Quads) {
  std::u16string text(300, u'a');
  const auto& drawn = Emit(text.c_str(), 0, 0);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].miNumQuads, 127);
  EXPECT_EQ(drawn[1].miNumQuads, 127);
  EXPECT_EQ(drawn[2].miNumQuads, 46);
  EXPECT_EQ(drawn[2].meBlendingMode, 3);
  // The pen goes on across renderables.
  EXPECT_FLOAT_EQ(Vertex(drawn[1], 0, 1).mX, 127 * 9.0f);
}

TEST_F(EmitFixture, UnknownCharactersWithoutReplacementTakeNoRoom) {
  const auto& drawn = Emit(u"zaz", 0, 0);
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(drawn[0].miNumQuads, 1);
  EXPECT_FLOAT_EQ(Vertex(drawn[0], 0, 1).mX, 0.0f);
}

TEST(FontTextDeathTest, AFontWithoutPagesStops) {
  TestFont font;
  ASSERT_TRUE(LoadFontBytes(font, FbinFromText("line 4\nrange 97\nchar 3\n")));
  vix::lev2::GfxTargetDummy target;
  vixtest::LoggingRenderer renderer(&target);
  CGlyphsRenderable* r = renderer.QueueGlyphsRenderable();
  EXPECT_DEATH(vix::EmitGlyphText(u"a", r, &renderer, font, 0, 0, 0, 1, 0),
               vixtest::AssertMessage("NOOB (iNdex Out Of Bounds)"));
}

TEST(FontTextDeathTest, DirectMisuseOfAddQuadStillStopsAtTheLimit) {
  CGlyphsRenderable* r = new CGlyphsRenderable;
  vix::FontGlyph glyph{0, vix::TVector4<float>(0, 0, 1, 1)};
  for (int i = 0; i < 127; ++i)
    vix::AddGlyphQuads(nullptr, r, glyph, 1, 0, 0, 0, 0, 1, 1);
  EXPECT_DEATH(vix::AddGlyphQuads(nullptr, r, glyph, 1, 0, 0, 0, 0, 1, 1),
               vixtest::AssertMessage("ivbi+4 < CGlyphsRenderable::kmaxverts"));
  delete r;
}

} // namespace
