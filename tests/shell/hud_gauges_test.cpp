// Life gauges and the boss bar: the quarter masks, what a gauge draws for a
// health and an order slot, the danger blink, and the boss bar's variables.
#include "hud_testing.h"

#include "common/archetypes/WorldController.h"
#include "common/menu/menusprite.h"

#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/texture.h"

#include <string>

namespace {

using namespace hudtest;
using vix::TVector4;
using vix::lev2::CGlyphsRenderable;

// DrawGauge draws a single gauge directly and hands back what that drawing produced. The result is
// a reference and not a copy, so each test reads one gauge's list before it draws the next.
class HudGaugesTest : public HudTest {
protected:
  std::vector<CGlyphsRenderable>& DrawGauge(int slot) {
    Hud().mLifeBars[slot]->Draw(&mRenderer);
    return mRenderer.Flush();
  }
};

// Masks are counted from 0 in the code and from 1 in the file names: mask 6 is the texture
// lifealpha07.
vix::lev2::CTexture* Mask(int index) {
  return Texture(("data://menuhud/textures/lifealpha0" + std::to_string(index + 1)).c_str());
}

// Each quarter stands for 25 points, and -1 means no mask. The whole-number rows follow (lost - 1)
// / 3, cut to a whole number and capped at 7. At 80 the first quarter has lost 20 points and gets
// 19 / 3 = 6; at 10 the fourth has lost 15 and gets 14 / 3 = 4. Losing half a point or less, as at
// 99.9 and 74.5, gives no mask yet, and a health below 0 counts like 0.
TEST(HudLifeBarMasks, QuartersDrainClockwiseInStepsOfThreePoints) {
  struct Case {
    float p;
    int masks[4];
  };
  for (const Case& c : {Case{80, {6, -1, -1, -1}}, Case{99.9f, {-1, -1, -1, -1}}, Case{76, {7, -1, -1, -1}},
                        Case{75, {7, -1, -1, -1}}, Case{74.5f, {7, -1, -1, -1}}, Case{73, {7, 0, -1, -1}},
                        Case{51, {7, 7, -1, -1}}, Case{50, {7, 7, -1, -1}}, Case{30, {7, 7, 6, -1}},
                        Case{25, {7, 7, 7, -1}}, Case{10, {7, 7, 7, 4}}, Case{0.5f, {7, 7, 7, 7}},
                        Case{0, {7, 7, 7, 7}}, Case{-20, {7, 7, 7, 7}}}) {
    SCOPED_TRACE(c.p);
    int32_t masks[4];
    HudLifeBar::QuarterMasks(c.p, masks);
    for (int q = 0; q < 4; ++q)
      EXPECT_EQ(masks[q], c.masks[q]) << "quarter " << q + 1;
  }
}

TEST_F(HudGaugesTest, FullHealthDrawsThePortraitAndTheFrameOnly) {
  auto& drawn = DrawGauge(0);
  ASSERT_EQ(drawn.size(), 2u);
  // Slot 0 holds Grix: portrait 0 at 0.175 of the gauge, 0.65 of its size.
  const CGlyphsRenderable& portrait = drawn[0];
  EXPECT_EQ(portrait.mpTexture, Texture("data://menuhud/textures/grix_portrait"));
  EXPECT_EQ(portrait.meBlendingMode, vix::lev2::EBLENDING_OFF);
  EXPECT_EQ(portrait.mColor, TVector4<float>(1, 1, 1, 1));
  // The gauge is 96 pixels wide and high and stands 20 above the bottom of a 480 high screen, so
  // its top is at 364. The portrait's left is 30 + 16.8 = 46.8 and its width 62.4.
  const float X = 30, Y = 480 - 96 - 20;
  EXPECT_FLOAT_EQ(Vertex(portrait, 0, 0).mX, X + 96 * 0.175f);
  EXPECT_FLOAT_EQ(Vertex(portrait, 0, 0).mY, Y + 96 * 0.175f);
  EXPECT_FLOAT_EQ(Vertex(portrait, 0, 2).mX, X + 96 * 0.175f + 96 * 0.65f);
  EXPECT_FLOAT_EQ(Vertex(portrait, 0, 0).mZ, 0.65f);
  const CGlyphsRenderable& frame = drawn[1];
  EXPECT_EQ(frame.mpTexture, Texture("data://menuhud/textures/grix_lifebar"));
  EXPECT_EQ(frame.meBlendingMode, vix::lev2::EBLENDING_ALPHA);
  EXPECT_FLOAT_EQ(Vertex(frame, 0, 0).mX, X);
  EXPECT_FLOAT_EQ(Vertex(frame, 0, 0).mY, Y);
  EXPECT_FLOAT_EQ(Vertex(frame, 0, 2).mX, X + 96);
  EXPECT_FLOAT_EQ(Vertex(frame, 0, 2).mY, Y + 96);
  EXPECT_FLOAT_EQ(Vertex(frame, 0, 0).mZ, 0.85f);
}

TEST_F(HudGaugesTest, EachQuarterHasItsMaskTurnedAQuarterFromTheLast) {
  SetHealthPercent(0, 10);
  // A health of 10 is low enough for the danger overlay. Switching the blink off keeps it out, so
  // the list holds exactly six entries.
  Hud().mLifeBars[0]->mbBlink = false;
  auto& drawn = DrawGauge(0);
  ASSERT_EQ(drawn.size(), 6u); // portrait, four masks, frame
  const float X = 30, Y = 364, w = 96, h = 96;
  const float mx = X + w / 2, my = Y + h / 2;
  // Each row is one quarter, from the top right one clockwise, with its corners from the top left
  // clockwise as x, y, u, v. The texture coordinates move on by one corner from row to row. In
  // every quarter (0, 1) therefore falls on the gauge's centre, which is how one set of mask
  // textures serves all four.
  const float quarters[4][4][4] = {
      {{mx, Y, 0, 0}, {X + w, Y, 1, 0}, {X + w, my, 1, 1}, {mx, my, 0, 1}},
      {{mx, my, 0, 1}, {X + w, my, 0, 0}, {X + w, Y + h, 1, 0}, {mx, Y + h, 1, 1}},
      {{X, my, 1, 1}, {mx, my, 0, 1}, {mx, Y + h, 0, 0}, {X, Y + h, 1, 0}},
      {{X, Y, 1, 0}, {mx, Y, 1, 1}, {mx, my, 0, 1}, {X, my, 0, 0}}};
  const int masks[4] = {7, 7, 7, 4};
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q + 1);
    // The portrait comes first in the list, so the mask of quarter q is entry 1 + q.
    const CGlyphsRenderable& r = drawn[1 + q];
    EXPECT_EQ(r.mpTexture, Mask(masks[q]));
    EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_SUBTRACTIVE);
    ASSERT_EQ(r.miNumQuads, 1);
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(Vertex(r, 0, k).mX, quarters[q][k][0]);
      EXPECT_FLOAT_EQ(Vertex(r, 0, k).mY, quarters[q][k][1]);
      EXPECT_EQ(Vertex(r, 0, k).mU, quarters[q][k][2]);
      EXPECT_EQ(Vertex(r, 0, k).mV, quarters[q][k][3]);
      EXPECT_FLOAT_EQ(Vertex(r, 0, k).mZ, 0.8f);
      EXPECT_EQ(Vertex(r, 0, k).mColor, 0xffffffffu);
    }
  }
  EXPECT_EQ(drawn[5].mpTexture, Texture("data://menuhud/textures/grix_lifebar"));
}

// The overlay is looked for by its texture, because the number of masks in the list depends on the
// health. What is drawn must agree with mbBlink in every frame.
TEST_F(HudGaugesTest, LowHealthBlinksTheDangerOverlayEveryFifthOfASecond) {
  SetHealthPercent(0, 10);
  HudLifeBar& bar = *Hud().mLifeBars[0];
  std::vector<bool> shown;
  for (int frame = 0; frame < 8; ++frame) {
    Step(0.1f);
    bool danger = false;
    for (const CGlyphsRenderable& r : DrawGauge(0)) {
      if (r.mpTexture != Texture("data://menuhud/textures/lifebar_danger"))
        continue;
      danger = true;
      EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_OFF);
      EXPECT_FLOAT_EQ(Vertex(r, 0, 0).mZ, 0.7f);
      EXPECT_FLOAT_EQ(Vertex(r, 0, 2).mX, 30 + 96);
      EXPECT_EQ(Vertex(r, 0, 2).mU, 1.0f);
    }
    EXPECT_EQ(danger, bar.mbBlink);
    shown.push_back(danger);
  }
  // The first step turns it on with 0.2 s to go; from then on it toggles
  // whenever its time runs out, every 0.2 s of scene time.
  EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true, true, false, false, true}));
}

TEST_F(HudGaugesTest, ColourAndPortraitFollowTheCharacterOfTheSlot) {
  struct Case {
    int slot;
    int32_t character;
    float health;
    const char* portrait;
    float offset, size;
    float grey;
    size_t renderables;
  };
  // The number of renderables is the portrait, one mask for each quarter touched, and the frame.
  // Quorr at 60 has lost 40 points, which touches two quarters: 1 + 2 + 1 = 4. Character 7 does
  // not exist, so it has no portrait and counts as 0 %, leaving four masks and the frame. No step
  // runs here, so no danger overlay joins in.
  for (const Case& c :
       {// The lead has pad 0: white. The others have no pad: grey 0.6 while
        // alive, 0.4 at 0 % whatever their pad.
        Case{0, 0, 100, "grix_portrait", 0.175f, 0.65f, 1.0f, 2},
        Case{1, 3, 100, "kesh_portrait", 0.15f, 0.65f, 0.6f, 2},
        Case{1, 1, 100, "tobble_portrait", 0.125f, 0.75f, 0.6f, 2},
        Case{2, 2, 60, "quorr_portrait", 0.175f, 0.65f, 0.6f, 4},
        Case{3, 0, 0, "grix_portrait", 0.175f, 0.65f, 0.4f, 6}, Case{3, 7, 100, nullptr, 0, 0, 0.4f, 5}}) {
    SCOPED_TRACE(c.slot * 10 + c.character);
    mApp.mPlayerOrder[c.slot] = c.character;
    // There is no character to give a health to above index 3.
    if (c.character < 4)
      SetHealthPercent(c.character, c.health);
    auto& drawn = DrawGauge(c.slot);
    ASSERT_EQ(drawn.size(), c.renderables);
    const TVector4<float> color(c.grey, c.grey, c.grey, 1);
    const CGlyphsRenderable& frame = drawn.back();
    EXPECT_EQ(frame.mpTexture, Hud().mLifeBars[c.slot]->mpFrame->mpTexture);
    EXPECT_EQ(frame.mColor, color);
    if (c.portrait == nullptr)
      continue;
    EXPECT_EQ(drawn[0].mpTexture, Texture((std::string("data://menuhud/textures/") + c.portrait).c_str()));
    EXPECT_EQ(drawn[0].mColor, color);
    // Neighbouring slots are 150 pixels apart, so slot 3 starts at 480.
    const float X = 30.0f + 150.0f * float(c.slot), Y = 364;
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0, 0).mX, X + 96 * c.offset);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0, 0).mY, Y + 96 * c.offset);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0, 2).mY, Y + 96 * c.offset + 96 * c.size);
  }
}

// The two characters get different healths. Reading the slot's number as the character would find
// 100 and draw no mask; the right one has 80, which gives the single mask 6.
TEST_F(HudGaugesTest, HealthIsReadFromTheCharacterNotTheSlot) {
  mApp.mPlayerOrder[0] = 2; // Quorr in the lead slot
  SetHealthPercent(0, 100);
  SetHealthPercent(2, 80);
  auto& drawn = DrawGauge(0);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[1].mpTexture, Mask(6));
}

TEST_F(HudGaugesTest, GaugesBeyondThePlayersOrWithoutAWorldAreNotDrawn) {
  // A level with three of the four characters.
  shelltest::LoadedScene three = shelltest::LoadScene("../hud/three_players.qsx");
  ASSERT_NE(three.mScene, nullptr);
  shelltest::SetModeQuietly(*three.mScene, 2);
  auto* world = three.mScene->FindTypedEntityComponent<tolv::WorldControllerInst>("world");
  ASSERT_NE(world, nullptr);
  // The players are counted only after the world's startup, and the gauges are checked against
  // this list.
  world->Startup(three.mScene.get());
  ASSERT_EQ(world->GetPlayers().size(), 3u);
  Hud().AttachScene(three.mScene.get());
  EXPECT_TRUE(DrawGauge(3).empty());
  EXPECT_FALSE(DrawGauge(2).empty());
  // A character index past the list shows 0 %.
  mApp.mPlayerOrder[2] = 3;
  auto& grey = DrawGauge(2);
  ASSERT_EQ(grey.size(), 6u);
  EXPECT_EQ(grey.back().mColor, TVector4<float>(0.4f, 0.4f, 0.4f, 1));
  Hud().AttachScene(mScene.mScene.get()); // a scene without "world"
  for (int slot = 0; slot < 4; ++slot)
    EXPECT_TRUE(DrawGauge(slot).empty());
  // The loaded scene ends with this test while the display lives on in the fixture, so the display
  // has to let go of it first.
  Hud().AttachScene(nullptr);
  shelltest::SetModeQuietly(*three.mScene, 4);
}

TEST_F(HudGaugesTest, TheBossBarFollowsItsTwoVariables) {
  struct Case {
    const char* health;
    const char* maximum;
    bool visible;
    float fill;
  };
  // Only the maximum decides whether the bar shows: it must be above 0, and text that is no number
  // reads as 0. An unreadable health leaves the bar visible with an empty fill.
  for (const Case& c : {Case{"50", "200", true, 45.15f}, Case{"300", "200", true, 270.9f},
                        Case{"50", "0", false, 0}, Case{"50", "-5", false, 0}, Case{"50", "abc", false, 0},
                        Case{"abc", "100", true, 0}}) {
    SCOPED_TRACE(std::string(c.health) + "/" + c.maximum);
    SetVariable("bosshealth", c.health);
    SetVariable("bossmaxhealth", c.maximum);
    // Visibility is decided during the step, so a changed variable needs one before the drawing,
    // even one of no length.
    Step(0.0f);
    HudBossHealth& boss = *Hud().mpBossHealth;
    EXPECT_EQ(boss.mbVisible, c.visible);
    boss.Draw(&mRenderer);
    auto& drawn = mRenderer.Flush();
    if (!c.visible) {
      EXPECT_TRUE(drawn.empty());
      continue;
    }
    ASSERT_EQ(drawn.size(), 3u);
    const float cx = 320;
    // Left, top, right, bottom and depth of the frame, the background and the fill. The background
    // is 74.2 + 106.4 = 180.6 wide, and the fill takes the health's share of it: 50 of 200 gives
    // 45.15. The share is not capped, so 300 of 200 gives 270.9.
    const float boxes[3][5] = {{cx - 179.2f, 16, cx + 179.2f, 105.6f, 0.8f},
                               {cx - 74.2f, 50.6f, cx + 106.4f, 74, 0.7f},
                               {cx - 74.2f, 50.6f, cx - 74.2f + c.fill, 74, 0.69f}};
    vix::lev2::CTexture* textures[3] = {Texture("data://menuhud/textures/bosshealthbar02"), nullptr,
                                        Texture("data://menuhud/textures/bosshealthfg")};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(drawn[i].mpTexture, textures[i]) << i; // the background did not load
      EXPECT_EQ(drawn[i].meBlendingMode, vix::lev2::EBLENDING_OFF);
      EXPECT_NEAR(Vertex(drawn[i], 0, 0).mX, boxes[i][0], 1e-3) << i;
      EXPECT_NEAR(Vertex(drawn[i], 0, 0).mY, boxes[i][1], 1e-3) << i;
      EXPECT_NEAR(Vertex(drawn[i], 0, 2).mX, boxes[i][2], 1e-3) << i;
      EXPECT_NEAR(Vertex(drawn[i], 0, 2).mY, boxes[i][3], 1e-3) << i;
      EXPECT_FLOAT_EQ(Vertex(drawn[i], 0, 0).mZ, boxes[i][4]);
      EXPECT_EQ(Vertex(drawn[i], 0, 2).mU, 1.0f);
      EXPECT_EQ(Vertex(drawn[i], 0, 2).mV, 1.0f);
    }
  }
}

} // namespace
