// The level-end screen: start-up, showing, closing on Select from any of the
// four pads, and the panel's elements at their places.
#include "hud_testing.h"

#include "common/menu/levelend.h"
#include "common/menu/menusprite.h"

#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/input/input_manager.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace {

using namespace hudtest;
using vix::lev2::CGlyphsRenderable;

class LevelEndTest : public HudTest {
protected:
  void SetUp() override {
    HudTest::SetUp();
    sDone = 0;
    Screen().Init();
  }
  void TearDown() override {
    LevelEndScreen& screen = Screen();
    screen.mbActive = false;
    screen.mpDoneCallback = nullptr;
    HudTest::TearDown();
  }
  static LevelEndScreen& Screen() { return LevelEndScreen::GetRef(); }
  // Select pressed on the pad this frame, the screen updated, then let go.
  void PressSelectOn(int device) {
    vix::lev2::InputState& state = vix::lev2::CInputManager::GetRef().GetInputDevice(device)->RefInputState();
    state.SetTrigger(EMENUTRIGGER_SELECT, 127);
    state.BeginCycle();
    Screen().Update();
    state.SetTrigger(EMENUTRIGGER_SELECT, 0);
    state.BeginCycle();
    state.ClearEdges();
  }
  static void Done() { ++sDone; }
  static int sDone;
};
int LevelEndTest::sDone = 0;

TEST_F(LevelEndTest, InitLoadsTheFontTheSpritesAndTheAtlas) {
  LevelEndScreen& screen = Screen();
  EXPECT_EQ(screen.mpFont, MenuManager::GetDecorativeFont());
  ASSERT_NE(screen.mpSkullIcon, nullptr);
  EXPECT_EQ(screen.mpSkullIcon->mpTexture, Texture("data://menuhud/textures/skull_icon"));
  ASSERT_NE(screen.mpSalvageIcon, nullptr);
  EXPECT_EQ(screen.mpSalvageIcon->mpTexture, Texture("data://menuhud/textures/salvage_icon"));
  EXPECT_EQ(screen.mpBackground, nullptr); // its texture is missing
  EXPECT_EQ(screen.mpElementsTexture, Texture("data://menuhud/textures/level_end_elements01"));
  EXPECT_FALSE(screen.mbActive);
}

TEST_F(LevelEndTest, SelectOnAnyOfTheFourPadsClosesItOnceFromTheFrameAfterShow) {
  // The pads present here (the keyboard is device 0).
  const int devices = int(std::min<size_t>(4, vix::lev2::CInputManager::GetRef().GetNumDevices()));
  ASSERT_GE(devices, 1);
  for (int device = 0; device < devices; ++device) {
    SCOPED_TRACE(device);
    sDone = 0;
    // The frame the driver shows it: the screen's update came first.
    vix::lev2::InputState& state = vix::lev2::CInputManager::GetRef().GetInputDevice(device)->RefInputState();
    state.SetTrigger(EMENUTRIGGER_SELECT, 127);
    state.BeginCycle();
    Screen().Update();
    Screen().Show(2, &Done);
    EXPECT_TRUE(Screen().mbActive);
    EXPECT_EQ(Screen().miWorld, 2);
    // Next frame: still held, no new edge.
    state.BeginCycle();
    Screen().Update();
    EXPECT_TRUE(Screen().mbActive);
    state.SetTrigger(EMENUTRIGGER_SELECT, 0);
    state.BeginCycle();
    state.ClearEdges();
    Screen().Update();
    EXPECT_TRUE(Screen().mbActive);
    EXPECT_EQ(sDone, 0);
    PressSelectOn(device);
    EXPECT_FALSE(Screen().mbActive);
    EXPECT_EQ(sDone, 1);
    PressSelectOn(device);
    EXPECT_EQ(sDone, 1);
  }
}

TEST_F(LevelEndTest, WithoutACallbackSelectOnlyHidesIt) {
  Screen().Show(0, nullptr);
  PressSelectOn(0);
  EXPECT_FALSE(Screen().mbActive);
  Screen().Draw(&mRenderer);
  EXPECT_TRUE(mRenderer.Flush().empty());
}

void ExpectBox(const CGlyphsRenderable& r, int quad, float x0, float y0, float x1, float y1) {
  EXPECT_FLOAT_EQ(Vertex(r, quad, 0).mX, x0);
  EXPECT_FLOAT_EQ(Vertex(r, quad, 0).mY, y0);
  EXPECT_FLOAT_EQ(Vertex(r, quad, 2).mX, x1);
  EXPECT_FLOAT_EQ(Vertex(r, quad, 2).mY, y1);
}

void ExpectUV(const CGlyphsRenderable& r, int quad, const float (&uv)[4][2]) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(Vertex(r, quad, k).mU, uv[k][0]) << k;
    EXPECT_FLOAT_EQ(Vertex(r, quad, k).mV, uv[k][1]) << k;
  }
}

TEST_F(LevelEndTest, ThePanelShowsTheWorldsResultsBesideTheBestAtThePlacesGiven) {
  tolv::TolvGameProfile& profile = Profile(mApp.GetCurrentProfile());
  profile.LastWorldSkulls = 12;
  profile.LastWorldMaxSkulls = 15;
  profile.LastWorldSalvage = 340;
  profile.LastWorldMaxSalvage = 512;
  Screen().Show(1, &Done);
  Screen().Draw(&mRenderer);
  auto& drawn = mRenderer.Flush();
  ASSERT_EQ(drawn.size(), 16u);
  vix::lev2::CTexture* atlas = Texture("data://menuhud/textures/level_end_elements01");
  vix::lev2::CTexture* page = MenuManager::GetDecorativeFont()->GetPageTexture(0);

  // Texts: the renderable, the first glyph's top-left corner (its line runs
  // 20 below), the glyph count and the colour word, which tints the
  // renderable (the vertices are white). The best figures are an opaque gold.
  // Texts are 10 per glyph.
  const uint32_t kGold = mTarget.CColor4ToU32(vix::TVector4<float>(1.0f, 0.85f, 0.3f, 1.0f));
  struct Text {
    int index;
    float x, y;
    int glyphs;
    uint32_t color;
  };
  for (const Text& t : {Text{0, 290, 65, 6, 0xFFFFFFFFu}, Text{2, 220, 155, 6, 0xFFFFFFFFu},
                        Text{3, 360, 155, 6, 0xFFFFFFFFu}, Text{6, 225, 230, 5, 0xFFFFFFFFu},
                        Text{7, 365, 230, 5, kGold}, Text{10, 220, 305, 3, 0xFFFFFFFFu},
                        Text{11, 360, 305, 3, kGold}, Text{13, 290, 380, 6, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(t.index);
    const CGlyphsRenderable& r = drawn[size_t(t.index)];
    EXPECT_EQ(r.mpTexture, page);
    EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_ALPHA);
    ASSERT_EQ(r.miNumQuads, t.glyphs);
    EXPECT_FLOAT_EQ(Vertex(r, 0, 1).mX, t.x);
    EXPECT_FLOAT_EQ(Vertex(r, 0, 1).mY, t.y + 20);
    EXPECT_EQ(Vertex(r, 0, 0).mColor, 0xFFFFFFFFu);
    EXPECT_EQ(mTarget.CColor4ToU32(r.mColor), t.color);
    EXPECT_EQ(r.mColor.w, 1.0f);
    EXPECT_FLOAT_EQ(Vertex(r, 0, 0).mZ, 0.7f);
  }

  // Panels of the atlas, blended, at 0.75, each queued after what it holds:
  // the queue is drawn from its last renderable to its first, so a panel
  // queued first would be drawn over its row's figures and icon.
  const float header[4][2] = {{0.08984f, 0.72f}, {0.898f, 0.72f}, {0.898f, 0.976f}, {0.08984f, 0.976f}};
  const float row[4][2] = {{0.08f, 0.72f}, {0.902f, 0.72f}, {0.902f, 0.976f}, {0.08f, 0.976f}};
  const float footer[4][2] = {{0.205f, 0.43f}, {0.77f, 0.43f}, {0.77f, 0.703f}, {0.205f, 0.703f}};
  struct Panel {
    int index;
    float x0, y0, x1, y1;
    const float (*uv)[4][2];
  };
  for (const Panel& p : {Panel{1, 280, 45, 360, 105, &header}, Panel{4, 210, 135, 430, 195, &header},
                         Panel{8, 210, 210, 430, 270, &row}, Panel{12, 210, 285, 430, 345, &row},
                         Panel{14, 145, 360, 495, 420, &footer}}) {
    SCOPED_TRACE(p.index);
    const CGlyphsRenderable& r = drawn[size_t(p.index)];
    EXPECT_EQ(r.mpTexture, atlas);
    EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_ALPHA);
    ASSERT_EQ(r.miNumQuads, 1);
    ExpectBox(r, 0, p.x0, p.y0, p.x1, p.y1);
    ExpectUV(r, 0, *p.uv);
    EXPECT_FLOAT_EQ(Vertex(r, 0, 0).mZ, 0.75f);
    EXPECT_EQ(Vertex(r, 0, 3).mColor, 0xFFFFFFFFu);
  }

  // The icons, unblended 50 x 50 at 0.7.
  for (const auto& [index, texture, y] :
       {std::tuple{5, "skull_icon", 215.0f}, std::tuple{9, "salvage_icon", 290.0f}}) {
    const CGlyphsRenderable& r = drawn[size_t(index)];
    EXPECT_EQ(r.mpTexture, Texture((std::string("data://menuhud/textures/") + texture).c_str()));
    EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_OFF);
    ExpectBox(r, 0, 295, y, 345, y + 50);
  }

  // The two separators: the atlas strip turned a quarter.
  const CGlyphsRenderable& separators = drawn[15];
  EXPECT_EQ(separators.mpTexture, atlas);
  EXPECT_EQ(separators.meBlendingMode, vix::lev2::EBLENDING_OFF);
  ASSERT_EQ(separators.miNumQuads, 2);
  ExpectBox(separators, 0, 220, 75, 245, 330);
  ExpectBox(separators, 1, 395, 75, 420, 330);
  const float strip[4][2] = {{0.746f, 0.298f}, {0.746f, 0.39f}, {0.222f, 0.39f}, {0.222f, 0.298f}};
  ExpectUV(separators, 0, strip);
  ExpectUV(separators, 1, strip);
  EXPECT_FLOAT_EQ(Vertex(separators, 1, 0).mZ, 0.78f);
}

TEST_F(LevelEndTest, TheBackgroundCoversTheViewportBehindEverything) {
  AnimSprite background("data://menuhud/textures/skull_icon", -1, -1, true, false);
  Screen().mpBackground = &background;
  mTarget.SetViewport(0, 0, 800, 600);
  Screen().Show(1, nullptr);
  Screen().Draw(&mRenderer);
  Screen().mpBackground = nullptr;
  auto& drawn = mRenderer.Flush();
  ASSERT_EQ(drawn.size(), 17u);
  const CGlyphsRenderable& r = drawn.back();
  EXPECT_EQ(r.mpTexture, background.mpTexture);
  EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_OFF);
  ExpectBox(r, 0, 0, 0, 800, 600);
  EXPECT_FLOAT_EQ(Vertex(r, 0, 0).mZ, 0.8f);
  // Centred on (400, 300): the title panel moved with it.
  ExpectBox(drawn[1], 0, 360, 105, 440, 165);
}

} // namespace
