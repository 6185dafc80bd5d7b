// The display manager: what Init builds, the variables a scene is given, the
// update's switches, the fade, and what each frame draws in which state.
#include "hud_testing.h"

#include "common/application/levels.h"
#include "common/menu/menusprite.h"

#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/texture.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace hudtest;
using vix::TVector2;
using vix::lev2::CGlyphsRenderable;

// Drives one HUDManager through the fixture and compares its state and its draw list with fixed
// expectations. A test sets scene variables or the manager's switches, moves time on with Step,
// then collects the queued renderables with DrawHud. Counters, rows and the boss bar take in their
// variables during the update, so a Step has to come between SetVariable and a draw that depends
// on it. Names reduces the draw list to short texture names, which lets a test compare content and
// order in one go, while ExpectFade checks the overlay's geometry and strength.
class HudManagerTest : public HudTest {
protected:
  // The texture names of the renderables, in order; "page" for the font's.
  std::vector<std::string> Names(const std::vector<CGlyphsRenderable>& drawn) const {
    std::vector<std::string> names;
    for (const CGlyphsRenderable& r : drawn) {
      if (r.mpTexture == nullptr)
        names.push_back("none");
      else if (r.mpTexture == MenuManager::GetDecorativeFont()->GetPageTexture(0))
        names.push_back("page");
      else
        names.push_back(std::string(r.mpTexture->GetName().c_str()).substr(std::strlen("data://menuhud/textures/")));
    }
    return names;
  }
};

// A fade overlay: the whole viewport at depth 0.51, subtracted, white
// vertices, the renderable's colour (a, a, a, 1).
void ExpectFade(const CGlyphsRenderable& r, float width, float height, float a) {
  EXPECT_EQ(r.mpTexture, Texture("data://menuhud/textures/fade"));
  EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_SUBTRACTIVE);
  EXPECT_FLOAT_EQ(r.mColor.x, a);
  EXPECT_FLOAT_EQ(r.mColor.y, a);
  EXPECT_FLOAT_EQ(r.mColor.z, a);
  EXPECT_FLOAT_EQ(r.mColor.w, 1.0f);
  // The vertex reads below need this quad. In a helper the assertion returns only from the helper,
  // so the calling test carries on after a failure.
  ASSERT_EQ(r.miNumQuads, 1);
  // Each row is x, y, u, v, going round from the top left corner. For a 640 x 480 screen corner 2
  // is (640, 480) with texture coordinate (1, 1).
  const float corners[4][4] = {{0, 0, 0, 0}, {width, 0, 1, 0}, {width, height, 1, 1}, {0, height, 0, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Vertex(r, 0, k).mX, corners[k][0]);
    EXPECT_EQ(Vertex(r, 0, k).mY, corners[k][1]);
    EXPECT_EQ(Vertex(r, 0, k).mU, corners[k][2]);
    EXPECT_EQ(Vertex(r, 0, k).mV, corners[k][3]);
    EXPECT_FLOAT_EQ(Vertex(r, 0, k).mZ, 0.51f);
    EXPECT_EQ(Vertex(r, 0, k).mColor, 0xffffffffu);
  }
}

TEST_F(HudManagerTest, InitBuildsEveryElementAtItsStartPlace) {
  HUDManager& hud = Hud();
  EXPECT_EQ(hud.mpViewport, &mViewport);
  EXPECT_EQ(hud.mpFont, MenuManager::GetDecorativeFont());
  struct CounterCase {
    HudCounter* counter;
    const char* variable;
    TVector2<float> start;
  };
  // The start places lie 40 units above the top edge. Position and target are equal, so a
  // counter's spring is at rest until something gives it a new target.
  for (const CounterCase& c : {CounterCase{hud.mpSkullCounter, "skulls", {20, -40}},
                               CounterCase{hud.mpSalvageCounter, "salvage", {500, -40}},
                               CounterCase{hud.mpFlowerCounter, "numberflowers", {300, -40}}}) {
    SCOPED_TRACE(c.variable);
    ASSERT_NE(c.counter, nullptr);
    EXPECT_STREQ(c.counter->mVariable.c_str(), c.variable);
    EXPECT_EQ(c.counter->mSpring.mPosition, c.start);
    EXPECT_EQ(c.counter->mSpring.mTarget, c.start);
    EXPECT_EQ(c.counter->mSpring.mfStiffness, 150.0f);
    EXPECT_EQ(c.counter->mSpring.mfDamping, 25.0f);
    EXPECT_EQ(c.counter->mIconSize, TVector2<float>(32, 32));
    ASSERT_NE(c.counter->mpIcon, nullptr);
  }
  struct RowCase {
    HudIconRow* row;
    const char* variable;
    const char* icon;
    bool rightwards;
  };
  // Keys, cards and flea boxes all read the one variable "key", so their counts are the same.
  // Which of the three is drawn depends on the level's path, not on the variable.
  for (const RowCase& c :
       {RowCase{hud.mpPowerCellRow, "numberpowercells", "data://menuhud/textures/powercell_icon", false},
        RowCase{hud.mpKeyRow, "key", "data://menuhud/textures/key_icon", true},
        RowCase{hud.mpCardRow, "key", "data://menuhud/textures/card_icon", true},
        RowCase{hud.mpFleaBoxRow, "key", "data://menuhud/textures/fleabox_icon", true}}) {
    SCOPED_TRACE(c.icon);
    ASSERT_NE(c.row, nullptr);
    EXPECT_STREQ(c.row->mVariable.c_str(), c.variable);
    EXPECT_EQ(bool(c.row->mbRightwards), c.rightwards);
    EXPECT_EQ(c.row->mSpring.mPosition, TVector2<float>(320, -40));
    ASSERT_NE(c.row->mpIcon, nullptr);
    EXPECT_EQ(c.row->mpIcon->mpTexture, Texture(c.icon));
  }
  ASSERT_EQ(hud.mLifeBars.size(), 4u);
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(hud.mLifeBars[slot]->miSlot, slot);
    // The bars start at x 30, 180, 330 and 480. With a width of 96 that leaves 54 units between
    // neighbours.
    EXPECT_EQ(hud.mLifeBars[slot]->mPosition, TVector2<float>(30.0f + 150.0f * float(slot), 340.0f));
    EXPECT_EQ(hud.mLifeBars[slot]->mSize, TVector2<float>(96, 96));
  }
  const char* portraits[] = {"grix", "kesh", "tobble", "quorr"};
  ASSERT_EQ(hud.mPortraits.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(hud.mPortraits[i]->mpTexture,
              Texture(("data://menuhud/textures/" + std::string(portraits[i]) + "_portrait").c_str()));
  const char* icons[] = {"skull", "salvage", "flower", "powercell", "key", "card", "fleabox"};
  ASSERT_EQ(hud.mItemIcons.size(), 7);
  ASSERT_EQ(hud.mItemSprings.size(), 7);
  // An item kind serves both as the entry's key and as its position in the two containers, so the
  // order of the names above must follow the kind numbers.
  for (int kind = 0; kind < 7; ++kind) {
    EXPECT_EQ(hud.mItemIcons[kind].first, kind);
    EXPECT_EQ(hud.mItemIcons[kind].second->mpTexture,
              Texture(("data://menuhud/textures/" + std::string(icons[kind]) + "_icon").c_str()));
    EXPECT_EQ(hud.mItemSprings[kind].first, kind);
    EXPECT_EQ(hud.mItemSprings[kind].second.size(), 0);
  }
  ASSERT_NE(hud.mpSkipNoticeSprite, nullptr);
  EXPECT_EQ(hud.mpSkipNoticeSprite->mpTexture, Texture("data://menuhud/textures/no_skip_button"));
  EXPECT_EQ(hud.mpLetterboxTexture, Texture("data://menuhud/textures/letterbox"));
  EXPECT_EQ(hud.mpFadeTexture, Texture("data://menuhud/textures/fade"));
  ASSERT_NE(hud.mpBossHealth, nullptr);
}

TEST_F(HudManagerTest, AttachingDeclaresTheSixVariablesKeepingThoseTheSceneHas) {
  vix::ent::SceneInst& fresh = *mScene.mScene;
  // Set before attaching, so the scene already owns one of the six variables. If attaching wrote
  // its default over it, the 7 checked below would have become 0.
  fresh.SetVariable(vix::AddPooledString("bossmaxhealth"), vix::AddPooledString("7"));
  Hud().AttachScene(&fresh);
  EXPECT_EQ(Hud().mpSceneInst, &fresh);
  for (const char* name : {"numberpowercells", "key", "cineskip", "letterbox", "bosshealth"})
    EXPECT_STREQ(fresh.GetVariable(vix::AddPooledString(name)).c_str(), "0") << name;
  EXPECT_STREQ(fresh.GetVariable(vix::AddPooledString("bossmaxhealth")).c_str(), "7");
  Hud().AttachScene(nullptr);
  EXPECT_EQ(Hud().mpSceneInst, nullptr);
}

TEST_F(HudManagerTest, WhileDisabledOrPausedTheUpdateFreezesEverything) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "disabled");
    // The first pass is disabled but not paused, the second enabled but paused. Each switch is
    // therefore shown to stop the update alone.
    Hud().mbEnabled = paused;
    MenuManager::SetPaused(paused);
    SetVariable("skulls", "3");
    SetVariable("bossmaxhealth", "10");
    Hud().FadeOut(2.0f);
    // A target away from the resting place gives the spring something to do: a running update
    // would move it from y -40 during the half second below.
    Hud().mpSkullCounter->mSpring.mTarget = {20, 20};
    Step(0.5f);
    EXPECT_EQ(Hud().mpSkullCounter->miValue, 0);
    EXPECT_EQ(Hud().mpSkullCounter->mSpring.mPosition, TVector2<float>(20, -40));
    // A running fade would have 1.5 s left after this step.
    EXPECT_EQ(Hud().mfFadeTimeLeft, 2.0f);
    EXPECT_EQ(Hud().mLifeBars[0]->mfBlinkTime, 0.0f);
    EXPECT_FALSE(Hud().mpBossHealth->mbVisible);
    MenuManager::SetPaused(false);
  }
  // Paused, the frozen display is still drawn.
  Hud().mbEnabled = true;
  MenuManager::SetPaused(true);
  EXPECT_FALSE(DrawHud().empty());
  MenuManager::SetPaused(false);
}

TEST_F(HudManagerTest, AFadeOutDarkensOverSceneTimeAndHoldsThenAFadeInClears) {
  Hud().FadeOut(2.0f);
  struct Case {
    float alpha;
    int32_t mode;
  };
  // Steps of 0.5 s: full at 2 s, held black once the time runs out.
  for (const Case& c : {Case{0.0f, 2}, Case{0.25f, 2}, Case{0.5f, 2}, Case{0.75f, 2}, Case{1.0f, 2},
                        Case{1.0f, 3}, Case{1.0f, 3}}) {
    SCOPED_TRACE(c.alpha);
    EXPECT_EQ(Hud().meFadeMode, c.mode);
    auto& drawn = DrawHud();
    ASSERT_FALSE(drawn.empty());
    // The overlay is the first entry in the list, ahead of the counters and gauges.
    ExpectFade(drawn[0], 640, 480, c.alpha);
    Step(0.5f);
  }
  Hud().FadeIn(2.0f);
  // The fade in starts from full black and loses 0.25 a step. The fifth draw still has an overlay
  // of strength 0; the step after it ends the fade.
  for (const float alpha : {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}) {
    SCOPED_TRACE(alpha);
    auto& drawn = DrawHud();
    ASSERT_FALSE(drawn.empty());
    ExpectFade(drawn[0], 640, 480, alpha);
    Step(0.5f);
  }
  EXPECT_EQ(Hud().meFadeMode, HUDManager::EFADE_NONE);
  EXPECT_EQ(Hud().mfFadeTimeLeft, 0.0f);
  // Once the mode is back to none the overlay is left out altogether, not drawn with strength 0.
  for (const CGlyphsRenderable& r : DrawHud())
    EXPECT_NE(r.mpTexture, Texture("data://menuhud/textures/fade"));
}

TEST_F(HudManagerTest, DetachedOrDisabledTheDisplayDrawsNothingNotEvenTheFade) {
  // A fade of zero length is at full strength without any update. With the letterbox also on, a
  // live display would have something to draw, so the empty lists below are due to the switch and
  // the missing scene.
  Hud().FadeOut(0.0f);
  Hud().mbLetterbox = true;
  Hud().mbEnabled = false;
  EXPECT_TRUE(DrawHud().empty());
  Hud().mbEnabled = true;
  Hud().AttachScene(nullptr);
  EXPECT_TRUE(DrawHud().empty());
  Step(0.5f);
  // With no scene attached the request is dropped, and neither it nor the update before it may
  // rely on a scene.
  Hud().AddItemSpring(Player(0), 0);
  EXPECT_EQ(Hud().mItemSprings[0].second.size(), 0);
}

TEST_F(HudManagerTest, LetterboxBarsAreATenthOfTheHeightInTheFirstTexelsColourAndHideTheRest) {
  struct Case {
    int width, height;
    float bar;
  };
  for (const Case& c : {Case{640, 480, 48}, Case{1280, 960, 96}, Case{800, 600, 60}}) {
    SCOPED_TRACE(c.width);
    mTarget.SetViewport(0, 0, c.width, c.height);
    Hud().mbLetterbox = true;
    Hud().FadeOut(0.0f);
    auto& drawn = DrawHud();
    // The letterbox replaces the counters, gauges and portraits; only the fade is still drawn with
    // it.
    EXPECT_EQ(Names(drawn), (std::vector<std::string>{"fade", "letterbox"}));
    ASSERT_EQ(drawn.size(), 2u);
    ExpectFade(drawn[0], float(c.width), float(c.height), 1.0f);
    const CGlyphsRenderable& bars = drawn[1];
    EXPECT_EQ(bars.meBlendingMode, vix::lev2::EBLENDING_OFF);
    ASSERT_EQ(bars.miNumQuads, 2);
    const float w = float(c.width);
    const float h = float(c.height);
    // The first quad is the top bar, the second the bottom one: at 480 high they cover y 0 to 48
    // and 432 to 480.
    const float expect[2][4][2] = {{{0, 0}, {w, 0}, {w, c.bar}, {0, c.bar}},
                                   {{0, h - c.bar}, {w, h - c.bar}, {w, h}, {0, h}}};
    for (int q = 0; q < 2; ++q)
      for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(Vertex(bars, q, k).mX, expect[q][k][0]);
        EXPECT_FLOAT_EQ(Vertex(bars, q, k).mY, expect[q][k][1]);
        // All four corners share texture coordinate (0, 0), so the bar is filled with one texel's
        // colour instead of a stretched picture.
        EXPECT_EQ(Vertex(bars, q, k).mU, 0.0f);
        EXPECT_EQ(Vertex(bars, q, k).mV, 0.0f);
        // The bars follow the fade in the list but lie behind it, at depth 0.6 against 0.51, so a
        // fade darkens them too.
        EXPECT_FLOAT_EQ(Vertex(bars, q, k).mZ, 0.6f);
        EXPECT_EQ(Vertex(bars, q, k).mColor, 0xffffffffu);
      }
  }
}

TEST_F(HudManagerTest, TheNoSkipNoticeIsItsIconAndTextOneInRedAndNothingElse) {
  Hud().mbShowSkipNotice = true;
  auto& drawn = DrawHud();
  EXPECT_EQ(Names(drawn), (std::vector<std::string>{"no_skip_button", "page"}));
  ASSERT_EQ(drawn.size(), 2u);
  const CGlyphsRenderable& icon = drawn[0];
  EXPECT_EQ(icon.meBlendingMode, vix::lev2::EBLENDING_ALPHA);
  EXPECT_EQ(icon.mColor, vix::TVector4<float>(1, 1, 1, 1));
  EXPECT_EQ(Vertex(icon, 0, 0).mX, 20.0f);
  EXPECT_EQ(Vertex(icon, 0, 0).mY, 15.0f);
  // Corner 2 is the one opposite corner 0: 20 + 32 across and 15 + 32 down.
  EXPECT_EQ(Vertex(icon, 0, 2).mX, 52.0f);
  EXPECT_EQ(Vertex(icon, 0, 2).mY, 47.0f);
  EXPECT_FLOAT_EQ(Vertex(icon, 0, 0).mZ, 0.1f);
  const CGlyphsRenderable& text = drawn[1];
  EXPECT_EQ(text.meBlendingMode, vix::lev2::EBLENDING_ALPHA);
  EXPECT_EQ(text.miNumQuads, 6); // "text 1"
  const uint32_t red = mTarget.CColor4ToU32(vix::TVector4<float>(1, 0, 0, 1));
  EXPECT_EQ(Vertex(text, 0, 0).mColor, 0xffffffffu);
  EXPECT_EQ(text.mColor.GetRGBAU32(), red); // the renderable's tint
  EXPECT_FLOAT_EQ(Vertex(text, 0, 0).mZ, 0.1f);
  // Scale 0.75 on a 20-unit line: the text's box is 15 high, centred on 27,
  // and its glyphs stand on the box's bottom line.
  EXPECT_FLOAT_EQ(Vertex(text, 0, 1).mX, 60.0f);
  // This gives y 34.5. In a glyph's quad corner 1 is the lower left one, unlike the overlay's,
  // where it is the upper right.
  EXPECT_FLOAT_EQ(Vertex(text, 0, 1).mY, 27.0f - 7.5f + 15.0f);
  // Quad 5 is the "1". The space has a quad of its own, so five advances lie before it, each
  // scaled by 0.75.
  EXPECT_FLOAT_EQ(Vertex(text, 5, 1).mX, 60.0f + 5 * menutest::kDecorativeAdvance * 0.75f);
}

TEST_F(HudManagerTest, TheInLevelDisplayIsDrawnInOrderCountersGaugesSpringsBossBar) {
  SetVariable("numberpowercells", "1");
  SetVariable("key", "1");
  Step(0.1f);
  mCamera = vix::lev2::CameraData();
  Hud().AddItemSpring(Player(0), HUDManager::EITEM_SALVAGE);
  // Each "page" is the number beside the icon before it. Gauge textures follow the slot order,
  // while portraits come as grix, tobble, quorr, kesh, so a portrait's place in the list must not
  // be taken from its gauge's.
  EXPECT_EQ(Names(DrawHud()),
            (std::vector<std::string>{"skull_icon",    "page",           "salvage_icon",    "page",
                                      "flower_icon",   "page",           "powercell_icon",  "key_icon",
                                      "grix_portrait", "grix_lifebar",   "tobble_portrait", "kesh_lifebar",
                                      "quorr_portrait", "tobble_lifebar", "kesh_portrait",  "quorr_lifebar",
                                      "salvage_icon"}));
  // The boss bar hides the flowers, power cells and keys.
  SetVariable("bossmaxhealth", "100");
  SetVariable("bosshealth", "50");
  Step(0.1f);
  // Skulls, salvage, gauges and item springs stay, and the boss bar comes after them. "none" is
  // its one renderable without a texture.
  EXPECT_EQ(Names(DrawHud()),
            (std::vector<std::string>{"skull_icon", "page", "salvage_icon", "page", "grix_portrait",
                                      "grix_lifebar", "tobble_portrait", "kesh_lifebar", "quorr_portrait",
                                      "tobble_lifebar", "kesh_portrait", "quorr_lifebar", "salvage_icon",
                                      "bosshealthbar02", "none", "bosshealthfg"}));
  // Without the in-level switch only the fade would be drawn.
  Hud().mbShowHud = false;
  EXPECT_TRUE(DrawHud().empty());
}

TEST_F(HudManagerTest, TheFlowerCounterShowsOnlyWhileTheProfilesLastWorldIsAtMostOne) {
  struct Case {
    const char* last;
    bool flowers;
  };
  // An empty path counts as a world of at most one, so a profile that has loaded no scene yet
  // shows the flowers.
  for (const Case& c : {Case{"", true}, Case{"levels/1/2/1_2", true}, Case{"levels/2/1/2_1", false},
                        Case{"levels/7/1/7_1", false}}) {
    SCOPED_TRACE(c.last);
    tolv::TolvGameProfile& profile = Profile(mApp.GetCurrentProfile());
    std::strncpy(profile.LastSceneLoaded, c.last, sizeof(profile.LastSceneLoaded) - 1);
    // There is no Step after the profile changes: the choice is made while drawing.
    const auto names = Names(DrawHud());
    EXPECT_EQ(std::count(names.begin(), names.end(), "flower_icon"), c.flowers ? 1 : 0);
  }
}

TEST_F(HudManagerTest, TheKeyRowOfTheLevelIsChosenFromItsPath) {
  struct Case {
    const char* path;
    const char* icon;
  };
  SetVariable("key", "2");
  Step(0.1f);
  // Cards belong to 2/1 and flea boxes to 6/1 only; other levels of those worlds, and a path with
  // no level in it, fall back to keys.
  for (const Case& c :
       {Case{"data://levels/1/1/1_1.qsx", "key_icon"}, Case{"data://levels/2/1/2_1.qsx", "card_icon"},
        Case{"data://levels/6/1/6_1.qsx", "fleabox_icon"}, Case{"data://levels/3/2/3_2.qsx", "key_icon"},
        Case{"data://levels/2/2/2_2.qsx", "key_icon"}, Case{"data://levels/6/2/6_2.qsx", "key_icon"},
        Case{"data://x", "key_icon"}}) {
    SCOPED_TRACE(c.path);
    SetLevel(c.path);
    const auto names = Names(DrawHud());
    // With "key" at 2 the chosen row draws two icons and the other two rows none, though all three
    // hold the same count.
    for (const char* icon : {"key_icon", "card_icon", "fleabox_icon"})
      EXPECT_EQ(std::count(names.begin(), names.end(), icon), std::strcmp(icon, c.icon) == 0 ? 2 : 0) << icon;
  }
  // On a menu scene no counter or row is drawn.
  mLevel.mScene->mCurrentScenePath = tolv::GetMenuScenePath();
  // The variable is still 2 here, so the missing icons come from the scene's path and not from an
  // empty count.
  const auto names = Names(DrawHud());
  for (const char* icon : {"key_icon", "skull_icon", "salvage_icon", "flower_icon"})
    EXPECT_EQ(std::count(names.begin(), names.end(), icon), 0) << icon;
}

} // namespace
