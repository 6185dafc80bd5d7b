// Sprites, menu texts and quads: frame stepping, texture coordinates, text
// layout with the colour word, long texts over several renderables, and the
// menus without a font.
#include "menu_testing.h"

#include "common/menu/glyphtext.h"
#include "common/menu/menusprite.h"
#include "testing/death.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/texture.h"

#include <string>

namespace {

using namespace menutest;
using vix::lev2::CGlyphsRenderable;

// The end callback captures nothing, so the ends are counted in a static member. Strip clears that
// count each time it makes a sprite, which means only one strip at a time can be counted.
class SpriteTest : public MenuTest {
protected:
  // A sprite on the 256-texel strip with 64-texel frames and 3 ticks each.
  AnimSprite Strip(bool loop) {
    // The width set below gives 256 / 64 = 4 frames. At 3 ticks each, one pass over the strip
    // takes 12 advances.
    AnimSprite sprite("data://menus/strip", 64, 3, loop, true);
    sprite.mpTexture->SetWidth(256);
    sprite.mpEndCallback = [](AnimSprite*) { ++sEnds; };
    sEnds = 0;
    return sprite;
  }
  static int sEnds;
};
int SpriteTest::sEnds = 0;

TEST_F(SpriteTest, AStripStepsEveryThirdAdvanceAndEndsOrWraps) {
  struct Case {
    bool loop;
    int advances;
    int frame;
    bool playing;
    int ends;
  };
  // Advances 3, 6 and 9 step to frames 1, 2 and 3, and the 12th runs off the end. Without looping
  // the sprite then rests on frame 3, stops playing and reports its end once, even after 30
  // advances. With looping it goes back to frame 0, plays on and reports every wrap: 24 advances
  // give 2 ends, and 15 give one end and then frame 1.
  for (const Case& c : {Case{false, 2, 0, true, 0}, Case{false, 3, 1, true, 0}, Case{false, 9, 3, true, 0},
                        Case{false, 12, 3, false, 1}, Case{false, 30, 3, false, 1}, Case{true, 12, 0, true, 1},
                        Case{true, 24, 0, true, 2}, Case{true, 15, 1, true, 1}}) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " advances " << c.advances);
    AnimSprite sprite = Strip(c.loop);
    EXPECT_EQ(sprite.GetNumFrames(), 4);
    for (int i = 0; i < c.advances; ++i)
      sprite.Advance();
    EXPECT_EQ(sprite.miFrame, c.frame);
    EXPECT_EQ(sprite.mbPlaying, c.playing);
    EXPECT_EQ(sEnds, c.ends);
  }
}

TEST_F(SpriteTest, StillImagesStoppedSpritesAndSpritesWithoutTextureNeverAdvance) {
  // A tick count of -1 marks a still image, so its frame stays at 0 although it is set to loop and
  // play.
  AnimSprite still("data://menus/strip", 64, -1, true, true);
  AnimSprite missing("data://menus/no_such_texture", 64, 1, true, true);
  EXPECT_EQ(missing.mpTexture, nullptr);
  AnimSprite stopped = Strip(true);
  // One advance leaves a tick counted towards the next frame. The counter must read 0 before Play
  // is called, so a restarted sprite needs the full three advances to reach frame 1.
  stopped.Advance();
  stopped.Stop();
  for (int i = 0; i < 10; ++i) {
    still.Advance();
    missing.Advance();
    stopped.Advance();
  }
  EXPECT_EQ(still.miFrame, 0);
  EXPECT_EQ(missing.miFrame, 0);
  EXPECT_EQ(stopped.miFrame, 0);
  EXPECT_EQ(stopped.miTickCounter, 0);
  // The argument replaces the loop flag given at construction, which was true here.
  stopped.Play(false);
  for (int i = 0; i < 3; ++i)
    stopped.Advance();
  EXPECT_EQ(stopped.miFrame, 1);
  EXPECT_FALSE(stopped.mbLoop);
}

TEST_F(SpriteTest, DrawUsesTheCurrentFramesColumnOrTheWholeTexture) {
  struct Case {
    int framewidth;
    int frame;
    bool texture;
    float u0, u1;
  };
  // Frame 2 of 64 texels on a 256-texel strip spans u from 128 / 256 = 0.5 to 192 / 256 = 0.75. A
  // frame width of -1 takes the whole texture whatever the frame number, and so does a sprite
  // without a texture, which has no width to divide by.
  for (const Case& c : {Case{64, 0, true, 0.0f, 0.25f}, Case{64, 2, true, 0.5f, 0.75f},
                        Case{-1, 3, true, 0.0f, 1.0f}, Case{1, 0, false, 0.0f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.framewidth << " frame " << c.frame);
    AnimSprite sprite(c.texture ? "data://menus/strip" : nullptr, c.framewidth, -1, false, false);
    if (c.texture)
      sprite.mpTexture->SetWidth(256);
    sprite.miFrame = c.frame;
    sprite.Draw(&mRenderer, 10, 20, 100, 50, 0.3f, vix::lev2::EBLENDING_SUBTRACTIVE, {0.5f, 1, 1, 1});
    auto& drawn = mRenderer.Flush();
    ASSERT_EQ(drawn.size(), 1u);
    const CGlyphsRenderable& r = drawn[0];
    EXPECT_EQ(r.mpTexture, sprite.mpTexture);
    EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_SUBTRACTIVE);
    EXPECT_EQ(r.mColor.x, 0.5f);
    ASSERT_EQ(r.miNumQuads, 1);
    // Sprite corners run from the top left to the top right, bottom right and bottom left, with v
    // growing downwards. Glyph quads are ordered differently: their corner 1 is the bottom left,
    // which GlyphPens relies on.
    const float expect[4][4] = {{10, 20, c.u0, 0}, {110, 20, c.u1, 0}, {110, 70, c.u1, 1}, {10, 70, c.u0, 1}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(Corner(r, 0, k).mX, expect[k][0]);
      EXPECT_FLOAT_EQ(Corner(r, 0, k).mY, expect[k][1]);
      EXPECT_FLOAT_EQ(Corner(r, 0, k).mU, expect[k][2]);
      EXPECT_FLOAT_EQ(Corner(r, 0, k).mV, expect[k][3]);
      EXPECT_FLOAT_EQ(Corner(r, 0, k).mZ, 0.3f);
      // The vertices stay white because the tint is carried by the renderable's colour.
      EXPECT_EQ(Corner(r, 0, k).mColor, 0xffffffffu);
    }
  }
}

TEST_F(SpriteTest, AMenuQuadIsTheWholeTextureUnblendedAndWhite) {
  vix::lev2::CTexture* texture = vix::asset::LoadAsset<vix::lev2::CTexture>(vix::PieceString("data://menus/strip"));
  DrawMenuQuad(5, 6, 100, 10, 0.4f, texture, &mRenderer);
  auto& drawn = mRenderer.Flush();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].mpTexture, texture);
  EXPECT_EQ(drawn[0].meBlendingMode, vix::lev2::EBLENDING_OFF);
  EXPECT_FLOAT_EQ(Corner(drawn[0], 0, 2).mX, 105.0f);
  EXPECT_FLOAT_EQ(Corner(drawn[0], 0, 2).mY, 16.0f);
  EXPECT_FLOAT_EQ(Corner(drawn[0], 0, 2).mU, 1.0f);
  EXPECT_FLOAT_EQ(Corner(drawn[0], 0, 2).mV, 1.0f);
}

// Every quad of every renderable drawn: (x, y) of its bottom-left corner,
// which stands on its line.
std::vector<std::pair<float, float>> GlyphPens(const std::vector<CGlyphsRenderable>& drawn) {
  // Pens are gathered in drawing order, across renderables, so the last entry belongs to the last
  // glyph drawn.
  std::vector<std::pair<float, float>> pens;
  for (const CGlyphsRenderable& r : drawn)
    for (int q = 0; q < r.miNumQuads; ++q)
      pens.emplace_back(Corner(r, q, 1).mX, Corner(r, q, 1).mY);
  return pens;
}

TEST_F(SpriteTest, TextHangsFromItsCornerAndANewlineGoesBackOneScaledLineDown) {
  DrawMenuText("A\nB", &mRenderer, MenuManager::GetDecorativeFont(), 100, 50, 0.4f, 0.5f, 0x11223344u);
  auto& drawn = mRenderer.Flush();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].meBlendingMode, vix::lev2::EBLENDING_ALPHA);
  EXPECT_EQ(drawn[0].mpTexture, MenuManager::GetDecorativeFont()->GetPageTexture(0));
  const auto pens = GlyphPens(drawn);
  ASSERT_EQ(pens.size(), 2u);
  // The given y is the top of the text, so the first glyph stands one scaled line lower. The
  // newline yields no quad of its own; it returns x to 100 and moves down by another half line
  // height.
  EXPECT_EQ(pens[0], std::make_pair(100.0f, 50.0f + kDecorativeLine * 0.5f));
  EXPECT_EQ(pens[1], std::make_pair(100.0f, 50.0f + kDecorativeLine));
  // White vertices; the colour word tints the renderable.
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(drawn[0].mVerts[k].mColor, 0xFFFFFFFFu);
  EXPECT_EQ(drawn[0].mColor.GetRGBAU32(), 0x11223344u);
  EXPECT_FLOAT_EQ(drawn[0].mVerts[0].mZ, 0.4f);
}

TEST_F(SpriteTest, TextsAreDataNotFormats) {
  // Read as a format, this would fetch arguments that were never passed, and %n would write
  // through one. Drawn as plain characters it gives six quads, the last one five advances along.
  DrawMenuText("%s%d%n", &mRenderer, MenuManager::GetDecorativeFont(), 0, 0, 0.4f, 1.0f, 0xffffffffu);
  const auto pens = GlyphPens(mRenderer.Flush());
  ASSERT_EQ(pens.size(), 6u);
  EXPECT_FLOAT_EQ(pens[5].first, 5 * kDecorativeAdvance);
}

TEST_F(SpriteTest, LongTextsGoOnInFurtherRenderablesUpToTheSharedBuffer) {
  struct Case {
    size_t length;
    size_t quads;
    size_t renderables;
  };
  // One renderable holds 127 quads, so 128 characters need a second and 254 exactly fill two. 299
  // is the longest text drawn, as 127 + 127 + 45; a text of 400 is cut there.
  for (const Case& c : {Case{127, 127, 1}, Case{128, 128, 2}, Case{254, 254, 2}, Case{299, 299, 3},
                        Case{400, 299, 3}}) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'x');
    DrawMenuText(text.c_str(), &mRenderer, MenuManager::GetDecorativeFont(), 0, 0, 0.4f, 1.0f, 0xff00ff00u);
    auto& drawn = mRenderer.Flush();
    EXPECT_EQ(drawn.size(), c.renderables);
    const auto pens = GlyphPens(drawn);
    ASSERT_EQ(pens.size(), c.quads);
    // The pen carries on from one renderable to the next instead of returning to the start x.
    EXPECT_FLOAT_EQ(pens.back().first, float(c.quads - 1) * kDecorativeAdvance);
    // Each further renderable needs its own texture, blending and colour, as nothing carries over
    // from the first.
    for (const CGlyphsRenderable& r : drawn) {
      EXPECT_EQ(r.mpTexture, MenuManager::GetDecorativeFont()->GetPageTexture(0));
      EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_ALPHA);
      EXPECT_EQ(r.mVerts[0].mColor, 0xFFFFFFFFu);
      EXPECT_EQ(r.mColor.GetRGBAU32(), 0xff00ff00u);
    }
  }
}

TEST_F(SpriteTest, MeasuringStopsAtTheFirstNewline) {
  // Only "abc" counts: three advances wide and one line high, both doubled by the scale. An empty
  // text still measures one line high.
  EXPECT_EQ(MenuManager::MeasureText("abc\nlonger line", 2.0f),
            vix::TVector2<float>(3 * kDecorativeAdvance * 2, kDecorativeLine * 2));
  EXPECT_EQ(MenuManager::MeasureText("", 1.0f), vix::TVector2<float>(0, kDecorativeLine));
}

TEST_F(SpriteTest, WithoutAFontMeasuringIsZeroAndNothingIsDrawn) {
  MenuManager::SetCurrentFont(nullptr);
  EXPECT_EQ(MenuManager::MeasureText("abc", 1.0f), vix::TVector2<float>(0, 0));
  MenuManager::DrawText("abc", {0, 0}, 0.4f, {1, 1, 1, 1}, 1.0f, &mRenderer);
  EXPECT_TRUE(mRenderer.Flush().empty());
  // The current font belongs to the manager, not to this test, so it is put back.
  MenuManager::SetCurrentFont(MenuManager::GetDecorativeFont());

  testing::internal::CaptureStdout();
  EXPECT_EQ(MenuManager::LoadFont("data://fonts/none/missing"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Font <data://fonts/none/missing> did not load: no file of "
                                                    "that name; asked for by the menus\n");
}

TEST_F(SpriteTest, BothEmittersLayOutAlikeAndStopForAFontWithoutPages) {
  CGlyphsRenderable* menu = mRenderer.QueueGlyphsRenderable();
  vix::lev2::EmitGlyphText_Menu(menu, *MenuManager::GetPlainFont(), u"ab", 3, 4, 0.2f, 1.0f, 7u, &mRenderer);
  CGlyphsRenderable* hud = mRenderer.QueueGlyphsRenderable();
  vix::lev2::EmitGlyphText_Hud(hud, *MenuManager::GetPlainFont(), u"ab", 3, 4, 0.2f, 1.0f, 7u, &mRenderer);
  auto& drawn = mRenderer.Flush();
  ASSERT_EQ(drawn.size(), 2u);
  // Only the glyph positions are compared, not colours or textures.
  EXPECT_EQ(GlyphPens({drawn[0]}), GlyphPens({drawn[1]}));
  EXPECT_EQ(GlyphPens({drawn[0]})[1], std::make_pair(3.0f + kPlainAdvance, 4.0f + kPlainLine));

  MenuFont empty;
  // The statement runs in a child process, so the renderable queued in it never reaches this
  // process's renderer.
  EXPECT_DEATH(
      {
        CGlyphsRenderable* r = mRenderer.QueueGlyphsRenderable();
        vix::lev2::EmitGlyphText_Hud(r, empty, u"a", 0, 0, 0, 1, 0, &mRenderer);
      },
      vixtest::AssertMessage("NOOB (iNdex Out Of Bounds)"));
}

} // namespace
