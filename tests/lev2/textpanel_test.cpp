// Panel text through a renderer: one renderable per line with alpha blending,
// long lines cut by the shared wide buffer, and the text-list panel's rows.
#include "font_testing.h"
#include "testing/death.h"
#include "vix/kernel/format.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/ui/textpanel.h"

#include <gtest/gtest.h>

namespace {

using namespace fonttest;
using vix::lev2::CGlyphsRenderable;
using vix::lev2::PanelFont;

// 'A' stands 16 high; every other character falls back to the replacement
// character, 8 high with an advance of 9; line advance 20.
const char* const kPanelFont = R"(
line 20
page testpages/panel
glyph 0 0 0 10 16
glyph 0 16 0 6 8
range 65
char 11
piece 0 0 0
range 0xFFFD
char 9
piece 1 0 0
)";

struct PanelFixture : testing::Test {
  void SetUp() override {
    ServeTestPageTextures();
    WriteData("fonts/panel.fbin", FbinFromText(kPanelFont));
    font = vix::asset::LoadAsset<PanelFont>("data://fonts/panel");
    ASSERT_NE(font, nullptr);
  }
  // The glyph line y of each renderable's first quad (its bottom-left corner).
  std::vector<float> LineYs() const {
    std::vector<float> ys;
    for (const CGlyphsRenderable& r : renderer.drawn)
      ys.push_back(r.mVerts[1].mY);
    return ys;
  }

  PanelFont* font = nullptr;
  vix::lev2::GfxTargetDummy target;
  // Declared after target, whose address it takes; members are destroyed in reverse order, so the
  // renderer also goes first.
  GlyphCopyRenderer renderer{&target};
};

TEST_F(PanelFixture, NonEmptyTextGoesIntoOneAlphaBlendedRenderable) {
  // Empty and null text must queue nothing at all, not a renderable with zero quads.
  vix::lev2::DrawPanelText("", &renderer, font, 0, 0, 0, 1, 0);
  vix::lev2::DrawPanelText(nullptr, &renderer, font, 0, 0, 0, 1, 0);
  EXPECT_EQ(renderer.GetQueueSize(), 0);
  vix::lev2::DrawPanelText("AbA", &renderer, font, 5, 6, 0.5f, 2.0f, 0x12345678u);
  renderer.DrawQueue();
  ASSERT_EQ(renderer.drawn.size(), 1u);
  const CGlyphsRenderable& r = renderer.drawn[0];
  EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_ALPHA);
  EXPECT_EQ(r.miNumQuads, 3);
  EXPECT_FLOAT_EQ(r.mDepth, 0.5f);
  EXPECT_EQ(r.mpTexture, font->GetPageTexture(0));
  // Each quad has four vertices, so index 4 + 1 is corner 1 of the second quad. The advance of 11
  // at scale 2 from x = 5 gives 27.
  EXPECT_FLOAT_EQ(r.mVerts[4 + 1].mX, 5 + 11 * 2.0f); // 'b' after 'A'
  EXPECT_FLOAT_EQ(r.mVerts[1].mY, 6 + 20 * 2.0f);
  // The colour word tints the renderable; its vertices stay white.
  EXPECT_EQ(r.mVerts[0].mColor, 0xFFFFFFFFu);
  EXPECT_EQ(r.mVerts[11].mColor, 0xFFFFFFFFu);
  EXPECT_EQ(r.mColor.GetRGBAU32(), 0x12345678u);
}

TEST_F(PanelFixture, ALineLongerThanTheSharedWideBufferIsCut) {
  const std::string line(2000, 'x');
  vix::lev2::DrawPanelText(line.c_str(), &renderer, font, 0, 0, 0, 1, 0);
  renderer.DrawQueue();
  int quads = 0;
  for (const CGlyphsRenderable& r : renderer.drawn)
    quads += r.miNumQuads;
  // The expected length is measured through the wide formatter instead of being written down; the
  // bounds below only place it from 251 to 299.
  const int kept = vix::WideStringLength(vix::FormatWideString("%s", line.c_str()));
  EXPECT_LT(kept, 300);
  EXPECT_GT(kept, 250);
  EXPECT_EQ(quads, kept);
  // Division rounded up, with at most 127 quads to a renderable: 254 characters need 2 and 255
  // need 3.
  EXPECT_EQ(renderer.drawn.size(), size_t((kept + 126) / 127));
  for (const CGlyphsRenderable& r : renderer.drawn)
    EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_ALPHA);
}

TEST_F(PanelFixture, ThePanelPutsItsLinesTwoSpacingsBelowTheTitle) {
  const float scale = 1.5f;
  vix::lev2::TextListPanel panel("Title", &renderer, font, &scale);
  // The height of 'A' is scaled and truncated before 15 is added: int(24.0) + 15 = 39.
  EXPECT_EQ(panel.GetLineSpacing(), int(16 * 1.5f) + 15);
  EXPECT_TRUE(panel.IsShown());
  vix::lev2::TextListPanel::Line first{"one", 0xFF0000FFu}, empty{"", 0}, third{"three", 0};
  panel.GetLines().push_back(&first);
  panel.GetLines().push_back(&empty);
  panel.GetLines().push_back(&third);
  // The fractions check truncation: the expected positions below start from 10 and 20.
  panel.Draw(10.7f, 20.9f);
  renderer.DrawQueue();
  ASSERT_EQ(renderer.drawn.size(), 3u);
  const float advance = 20 * 1.5f;
  const int spacing = panel.GetLineSpacing();
  // With a spacing of 39 and an advance of 30 these are 50, 128 and 206. The empty line makes no
  // renderable but keeps its row, so "three" sits four spacings down, not three.
  EXPECT_EQ(LineYs(), (std::vector<float>{20 + advance, 20 + 2 * spacing + advance,
                                          20 + 4 * spacing + advance}));
  for (const CGlyphsRenderable& r : renderer.drawn)
    EXPECT_FLOAT_EQ(r.mVerts[1].mX, 10.0f);
}

TEST(TextPanelDeathTest, AFontWithoutAStops) {
  ServeTestPageTextures();
  // The only character is 66, 'B', and there is no replacement character to fall back on, so
  // constructing the panel is enough to reach the glyph index assertion.
  WriteData("fonts/noa.fbin", FbinFromText("line 20\npage testpages/noa\nrange 66\nchar 3\n"));
  PanelFont* font = vix::asset::LoadAsset<PanelFont>("data://fonts/noa");
  ASSERT_NE(font, nullptr);
  const float scale = 1.0f;
  EXPECT_DEATH(vix::lev2::TextListPanel("t", nullptr, font, &scale),
               vixtest::AssertMessage("glyphindex < mData->nglyphs"));
}

} // namespace
