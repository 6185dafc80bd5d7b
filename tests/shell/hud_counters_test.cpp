// Counters, icon rows and item springs: the spring's integration, reading the
// variables, when counters and rows come on screen and leave, where they and
// their icons are drawn, and the item springs' launch, flight and retirement.
#include "hud_testing.h"

#include "common/menu/menusprite.h"

#include "pkg/ent/entity.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/math/transform.h"

#include <cmath>
#include <string>

namespace {

using namespace hudtest;
using vix::TVector2;
using vix::lev2::CGlyphsRenderable;

// The helpers of the counter tests. With the identity camera of the "game" view, a world position
// from -1 to 1 is at the same time a place across the viewport, so PlacePlayer decides where on
// screen an item spring starts.
class HudCountersTest : public HudTest {
protected:
  void PlacePlayer(int character, float x, float y) {
    Player(character)->GetDagNode().GetTransformNode().GetTransform()->SetPosition(vix::TVector3<float>(x, y, 0));
  }
  // The index names an array of springs, which is not always the kind passed to AddItemSpring:
  // kind 4 lands in array 4, 5 or 6 depending on the level.
  const HUDManager::SpringArray& Springs(int kind) { return Hud().mItemSprings[kind].second; }
};

// The same spring integrated in double precision: whole sub-steps of at most
// 0.01 s until they cover dt.
struct DoubleSpring {
  // Position, velocity and target for both axes. Stiffness 150 and damping 25 are the values that
  // the item springs are checked for below. For a unit mass critical damping would be 2 *
  // sqrt(150), about 24.5, so 25 lies just above it and the spring settles without swinging.
  double px, py, vx, vy, tx, ty;
  void Step(double dt) {
    if (dt <= 0)
      return;
    // A frame shorter than 0.01 s is one sub-step of its own length; a longer one is cut into
    // steps of 0.01 s, the last of which is not shortened. A dt of 0.025 makes three steps, at t =
    // 0, 0.01 and 0.02, and so advances the spring by 0.03 s.
    const double h = std::min(dt, 0.01);
    for (double t = 0; t < dt - 1e-9; t += h) {
      const double ax = -150.0 * (px - tx) - 25.0 * vx;
      const double ay = -150.0 * (py - ty) - 25.0 * vy;
      // The velocity is updated before the position, and the position uses the new velocity.
      // Swapping the two gives another integration, and the comparison with HudSpring would drift
      // apart.
      vx += ax * h;
      vy += ay * h;
      px += vx * h;
      py += vy * h;
    }
  }
};

// The frame times lie below, at and above the sub-step length, to cover the single step as well as
// the split ones. Each run lasts 3 s of spring time, which is 30 frames at 0.1 s.
TEST(HudSpringStep, FollowsAnIndependentDoubleIntegrationAndSettles) {
  for (const float dt : {0.001f, 0.01f, 0.016f, 0.025f, 0.1f}) {
    SCOPED_TRACE(dt);
    HudSpring spring(TVector2<float>(320, -40));
    spring.mTarget = {320, 20};
    // The spring starts 60 pixels above its target and exactly on it in x. Without distance or
    // speed in x there is no force, so x must stay 320 to the last bit.
    DoubleSpring reference{320, -40, 0, 0, 320, 20};
    for (int frame = 0; frame * dt < 3.0f; ++frame) {
      spring.Step(dt);
      reference.Step(dt);
      // The two asserts stop at the first frame that differs, since every later frame would differ
      // as well.
      ASSERT_NEAR(spring.mPosition.y, reference.py, 1e-2) << "frame " << frame;
      ASSERT_NEAR(spring.mVelocity.y, reference.vy, 1e-1) << "frame " << frame;
      EXPECT_EQ(spring.mPosition.x, 320.0f);
    }
    // Nearly critically damped: it comes to rest at the target.
    EXPECT_NEAR(spring.mPosition.y, 20.0f, 0.05f);
  }
}

// The spring is far from its target and already moving, so a step of any length would show. NaN
// needs its own case because a comparison such as dt <= 0 is false for it.
TEST(HudSpringStep, NoStepOrABackwardStepLeavesItWhereItIs) {
  for (const float dt : {0.0f, -0.5f, std::nanf("")}) {
    HudSpring spring(TVector2<float>(5, 6));
    spring.mTarget = {100, 100};
    spring.mVelocity = {1, 2};
    spring.Step(dt);
    EXPECT_EQ(spring.mPosition, TVector2<float>(5, 6));
    EXPECT_EQ(spring.mVelocity, TVector2<float>(1, 2));
  }
}

TEST_F(HudCountersTest, VariablesReadAsWholeNumbersOrZero) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // The text counts only if the whole of it is a number that fits: "4x" and "1.5" give 0 rather
  // than 4 and 1. 2147483647 is the largest 32-bit value, and one more gives 0 instead of being
  // clamped or wrapping round.
  for (const Case& c : {Case{"4", 4}, Case{"-3", -3}, Case{"0", 0}, Case{"2147483647", 2147483647},
                        Case{"abc", 0}, Case{"", 0}, Case{"2147483648", 0}, Case{"1.5", 0}, Case{"4x", 0}}) {
    SCOPED_TRACE(c.text);
    SetVariable("skulls", c.text);
    EXPECT_EQ(ReadHudVariable(*mLevel.mScene, vix::AddPooledString("skulls")), c.value);
  }
  EXPECT_EQ(ReadHudVariable(*mLevel.mScene, vix::AddPooledString("no such variable")), 0);
}

TEST_F(HudCountersTest, ASkullCountComesOnForFiveSecondsAfterEachChange) {
  HudCounter& skulls = *Hud().mpSkullCounter;
  // The hidden place is 40 pixels above the screen's edge. An icon 32 pixels high ends at -8 there
  // and is out of sight.
  const TVector2<float> shown(20, 20), hidden(20, -40);
  // A level starting with 4 skulls: a change from the last value, 0.
  SetVariable("skulls", "4");
  Step(0.5f);
  EXPECT_EQ(skulls.miValue, 4);
  EXPECT_EQ(skulls.miPrevValue, 0);
  EXPECT_EQ(skulls.mSpring.mTarget, shown);
  // The step that notices the change sets the full 5 s without taking its own 0.5 s off, so the
  // countdown starts with the next step.
  EXPECT_EQ(Hud().mfSkullShowTime, 5.0f);
  for (int i = 0; i < 4; ++i)
    Step(0.5f); // 2 s of the 5
  SetVariable("skulls", "5");
  Step(0.5f);
  // Four steps had brought the time down to 3 s. The new change sets it back to 5 and does not add
  // to what was left.
  EXPECT_EQ(Hud().mfSkullShowTime, 5.0f);
  // Nine steps take the 5 s down to 0.5, so the counter must still be asked to stay; the tenth
  // step ends it.
  for (int i = 0; i < 9; ++i) {
    Step(0.5f);
    EXPECT_EQ(skulls.mSpring.mTarget, shown) << i;
  }
  Step(0.5f); // 5 s after the second change
  EXPECT_EQ(Hud().mfSkullShowTime, 0.0f);
  // The target turns back in this step, yet the position checked below is still near 20. The new
  // target acts on the spring from the next step on.
  EXPECT_EQ(skulls.mSpring.mTarget, hidden);
  // Meanwhile the spring carried it on screen.
  EXPECT_NEAR(skulls.mSpring.mPosition.y, 20.0f, 0.5f);
}

TEST_F(HudCountersTest, PlacementOfSalvageFlowersPowerCellsAndKeys) {
  HUDManager& hud = Hud();
  SetVariable("salvage", "2");
  SetVariable("numberpowercells", "3");
  SetVariable("key", "1");
  Step(0.5f);
  EXPECT_EQ(hud.mpSalvageCounter->mSpring.mTarget, TVector2<float>(500, 20));
  EXPECT_EQ(hud.mfSalvageShowTime, 5.0f);
  EXPECT_EQ(hud.mpFlowerCounter->mSpring.mTarget, TVector2<float>(300, -40));
  // The four rows share one place on screen. The card and flea box rows have no variable set under
  // a name of their own here; they come and go with the two that are set.
  for (HudIconRow* row : {hud.mpPowerCellRow, hud.mpKeyRow, hud.mpCardRow, hud.mpFleaBoxRow})
    EXPECT_EQ(row->mSpring.mTarget, TVector2<float>(320, 20));
  // Positive counts stay on screen; salvage leaves after its 5 s.
  for (int i = 0; i < 12; ++i)
    Step(0.5f);
  EXPECT_EQ(hud.mpSalvageCounter->mSpring.mTarget, TVector2<float>(500, -40));
  for (HudIconRow* row : {hud.mpPowerCellRow, hud.mpKeyRow, hud.mpCardRow, hud.mpFleaBoxRow})
    EXPECT_EQ(row->mSpring.mTarget, TVector2<float>(320, 20));
  // The flowers once asked for stay; used keys and cells leave.
  hud.mbShowFlowers = true;
  SetVariable("numberpowercells", "0");
  SetVariable("key", "0");
  // Going from 3 to 0 is a change, and a change shows the row even when the new count is 0. The
  // next step sees neither a change nor a positive count and sends it away.
  Step(0.5f);
  EXPECT_EQ(hud.mpFlowerCounter->mSpring.mTarget, TVector2<float>(300, 20));
  EXPECT_EQ(hud.mpPowerCellRow->mSpring.mTarget, TVector2<float>(320, 20)); // it changed: shown once more
  Step(0.5f);
  for (HudIconRow* row : {hud.mpPowerCellRow, hud.mpKeyRow, hud.mpCardRow, hud.mpFleaBoxRow})
    EXPECT_EQ(row->mSpring.mTarget, TVector2<float>(320, -40));
  EXPECT_EQ(hud.mpFlowerCounter->mSpring.mTarget, TVector2<float>(300, 20));
}

// The second case doubles the viewport: 20.7 becomes 41.4 and 20.9 becomes 41.8, while the icon
// stays 32 pixels wide and high. So places scale with the screen and sizes do not.
TEST_F(HudCountersTest, ACounterDrawsItsIconAndItsNumberBottomAlignedAtTruncatedPlaces) {
  struct Case {
    int width, height;
    TVector2<float> spring;
    float x, y;
  };
  // Decorative font: 10 wide, lines 20 high.
  for (const Case& c : {Case{640, 480, {20.7f, 20.9f}, 20.7f, 20.9f}, Case{1280, 960, {20.7f, 20.9f}, 41.4f, 41.8f}}) {
    SCOPED_TRACE(c.width);
    mTarget.SetViewport(0, 0, c.width, c.height);
    SetVariable("skulls", "12");
    // A step of no length reads the variable without moving the spring. The position is set
    // afterwards so that the drawing starts from exactly known numbers.
    Step(0.0f);
    HudCounter& skulls = *Hud().mpSkullCounter;
    skulls.mSpring.mPosition = c.spring;
    skulls.Draw(&mRenderer);
    auto& drawn = mRenderer.Flush();
    ASSERT_EQ(drawn.size(), 2u);
    const CGlyphsRenderable& icon = drawn[0];
    EXPECT_EQ(icon.mpTexture, Texture("data://menuhud/textures/skull_icon"));
    EXPECT_EQ(icon.meBlendingMode, vix::lev2::EBLENDING_OFF);
    EXPECT_FLOAT_EQ(Vertex(icon, 0, 0).mX, c.x);
    EXPECT_FLOAT_EQ(Vertex(icon, 0, 0).mY, c.y);
    EXPECT_FLOAT_EQ(Vertex(icon, 0, 2).mX, c.x + 32);
    EXPECT_FLOAT_EQ(Vertex(icon, 0, 2).mY, c.y + 32);
    EXPECT_FLOAT_EQ(Vertex(icon, 0, 0).mZ, 0.7f);
    const CGlyphsRenderable& text = drawn[1];
    ASSERT_EQ(text.miNumQuads, 2);
    // The icon keeps its fraction but the text starts from whole pixels. At 41.4 and 41.8 the
    // text's left is 41 + 32 = 73, and its top is 41 + 32 - 20 = 53, which puts its lower edge at
    // 73.
    const float left = std::trunc(c.x) + 32;
    const float top = std::trunc(c.y) + 32 - 20;
    // Corner 1 of a glyph is its lower left one, hence the 20 added to the top in the next check.
    EXPECT_FLOAT_EQ(Vertex(text, 0, 1).mX, left);
    EXPECT_FLOAT_EQ(Vertex(text, 0, 1).mY, top + 20); // standing on the icon's bottom
    EXPECT_FLOAT_EQ(Vertex(text, 1, 1).mX, left + 10);
    // The vertices stay white and the red is carried by the renderable's own colour.
    EXPECT_EQ(Vertex(text, 0, 0).mColor, 0xFFFFFFFFu);
    EXPECT_EQ(text.mColor, vix::TVector4<float>(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(Vertex(text, 0, 0).mZ, 0.7f);
  }
}

TEST_F(HudCountersTest, RowsLayOneIconPerUnitLeftOrRightOfTheirPlace) {
  struct Case {
    HudIconRow* row;
    const char* variable;
    const char* value;
    std::vector<float> xs;
  };
  HUDManager& hud = Hud();
  // Power cells grow to the left, the first one ending where the row's place begins: 320 - 32 =
  // 288. Keys grow to the right and start at 320 itself. Counts of zero and below lay no icon.
  for (const Case& c : {Case{hud.mpPowerCellRow, "numberpowercells", "3", {288, 256, 224}},
                        Case{hud.mpKeyRow, "key", "2", {320, 352}}, Case{hud.mpKeyRow, "key", "0", {}},
                        Case{hud.mpPowerCellRow, "numberpowercells", "-2", {}}}) {
    SCOPED_TRACE(std::string(c.variable) + " " + c.value);
    SetVariable(c.variable, c.value);
    Step(0.0f);
    // The place is set after the step, so the expected positions are exact and do not depend on
    // how far the spring has come.
    c.row->mSpring.mPosition = {320, 20};
    c.row->Draw(&mRenderer);
    auto& drawn = mRenderer.Flush();
    ASSERT_EQ(drawn.size(), c.xs.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(Vertex(drawn[i], 0, 0).mX, c.xs[i]);
      EXPECT_EQ(Vertex(drawn[i], 0, 0).mY, 20.0f);
      EXPECT_EQ(Vertex(drawn[i], 0, 2).mX, c.xs[i] + 32);
      EXPECT_EQ(drawn[i].meBlendingMode, vix::lev2::EBLENDING_OFF);
      EXPECT_FLOAT_EQ(drawn[i].mDepth, 0.7f);
    }
  }
}

// The count comes from a scene variable and can be huge. The row has to stop at the screen's edge:
// an eleventh key would start at 640, the right border, and an eleventh cell would start at -32
// and end at 0, so neither would show.
TEST_F(HudCountersTest, AHugeCountDrawsOnlyTheIconsThatReachTheScreen) {
  SetVariable("key", "1000000000");
  SetVariable("numberpowercells", "1000000000");
  Step(0.0f);
  Hud().mpKeyRow->mSpring.mPosition = {320, 20};
  Hud().mpPowerCellRow->mSpring.mPosition = {320, 20};
  Hud().mpKeyRow->Draw(&mRenderer);
  auto& keys = mRenderer.Flush();
  ASSERT_EQ(keys.size(), 10u); // 320 to 608: the last one still shows its left part
  EXPECT_EQ(Vertex(keys.back(), 0, 0).mX, 608.0f);
  Hud().mpPowerCellRow->Draw(&mRenderer);
  auto& cells = mRenderer.Flush();
  ASSERT_EQ(cells.size(), 10u); // 288 down to 0
  EXPECT_EQ(Vertex(cells.back(), 0, 0).mX, 0.0f);
}

TEST_F(HudCountersTest, AnItemFliesFromItsPlaceOnScreenToTheCounterOfItsKind) {
  struct Case {
    const char* level;
    int kind;
    int array;
    TVector2<float> target;
  };
  // The "game" camera has identity matrices: (0.5, -0.5) is three quarters
  // across and three quarters down the viewport.
  PlacePlayer(0, 0.5f, -0.5f);
  // The targets lie at y 32, not at the counters' 20. Kind 4 picks its array by the level: 4 for
  // the levels/3 scene, 5 for levels/2 and 6 for levels/6. Kind 6 reaches array 6 directly.
  for (const Case& c : {Case{"data://levels/1/1/1_1.qsx", 0, 0, {20, 32}},
                        Case{"data://levels/1/1/1_1.qsx", 1, 1, {500, 32}},
                        Case{"data://levels/1/1/1_1.qsx", 2, 2, {320, 32}},
                        Case{"data://levels/1/1/1_1.qsx", 3, 3, {320, 32}},
                        Case{"data://levels/3/2/3_2.qsx", 4, 4, {320, 32}},
                        Case{"data://levels/2/1/2_1.qsx", 4, 5, {320, 32}},
                        Case{"data://levels/6/1/6_1.qsx", 4, 6, {320, 32}},
                        Case{"data://levels/6/1/6_1.qsx", 6, 6, {320, 32}}}) {
    SCOPED_TRACE(std::string(c.level) + " kind " + std::to_string(c.kind));
    SetLevel(c.level);
    // The springs of earlier cases are still in their arrays, and two cases end in array 6, so the
    // new spring is found by the size from before the launch.
    const int before = Springs(c.array).size();
    Hud().AddItemSpring(Player(0), c.kind);
    ASSERT_EQ(Springs(c.array).size(), before + 1);
    const HudSpring& spring = Springs(c.array)[before];
    EXPECT_EQ(spring.mPosition, TVector2<float>(480, 360));
    EXPECT_EQ(spring.mVelocity, TVector2<float>(0, 0));
    EXPECT_EQ(spring.mTarget, c.target);
    EXPECT_EQ(spring.mfStiffness, 150.0f);
    EXPECT_EQ(spring.mfDamping, 25.0f);
  }
  // A game viewport of another size and place scales the target and offsets
  // the projected point.
  mViewport.SetSize(100, 50, 1280, 960);
  Hud().AddItemSpring(Player(0), 1);
  // Array 1 already holds a spring from the table above, so the newest one is taken from the end.
  const HudSpring& spring = Springs(1)[Springs(1).size() - 1];
  EXPECT_EQ(spring.mTarget, TVector2<float>(1000, 64));
  EXPECT_EQ(spring.mPosition, TVector2<float>(100 + 960, 50 + 720));
}

// The item arrays are numbered 0 to 6, which makes 7 the first number past them. Counting over all
// the arrays also notices a spring that landed in the wrong one.
TEST_F(HudCountersTest, UnknownKindsAndScenesWithoutAGameCameraLaunchNothing) {
  const auto total = [this] {
    int n = 0;
    for (int kind = 0; kind < 7; ++kind)
      n += Springs(kind).size();
    return n;
  };
  for (const int kind : {9, 7, -1})
    Hud().AddItemSpring(Player(0), kind);
  EXPECT_EQ(total(), 0);
  // Without the "game" camera the item's place cannot be projected to the screen, so even the
  // valid kind 0 must launch nothing.
  mLevel.mScene->SetNamedObject(vix::AddPooledString("game"), nullptr);
  Hud().AddItemSpring(Player(0), 0);
  EXPECT_EQ(total(), 0);
}

TEST_F(HudCountersTest, ArrivedSpringsRetireInOrderAndAFrozenSceneLeavesTheRestInPlace) {
  // Far, near its target (retires without moving), far, near.
  PlacePlayer(0, 0.5f, -0.5f); // (480, 360)
  // The distance to the target is 4 pixels across and 0.8 down, about 4.1 in all, so this spring
  // counts as arrived from the start.
  PlacePlayer(1, -0.95f, 0.87f); // (16, 31.2): within 10 of (20, 32)
  // Arrived springs stand between and behind flying ones, so removing one must neither skip nor
  // drop its neighbour.
  for (int character : {0, 1, 0, 1})
    Hud().AddItemSpring(Player(character), 0);
  ASSERT_EQ(Springs(0).size(), 4);
  // With no time passing, the arrived springs still retire, and the two others must keep their
  // exact starting place.
  Step(0.0f);
  ASSERT_EQ(Springs(0).size(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Springs(0)[i].mPosition, TVector2<float>(480, 360));
  // Flying, they close in and retire within 10 pixels.
  Step(0.1f);
  ASSERT_EQ(Springs(0).size(), 2);
  EXPECT_LT(Springs(0)[0].mPosition.x, 480.0f);
  // The limit of 40 steps, 4 s of flight, makes a spring that never arrives fail the test instead
  // of hanging it.
  for (int i = 0; i < 40 && Springs(0).size() > 0; ++i)
    Step(0.1f);
  EXPECT_EQ(Springs(0).size(), 0);
}

TEST_F(HudCountersTest, A129thSpringOfOneKindIsDroppedAndTheOthersFlyOn) {
  PlacePlayer(0, 0.5f, -0.5f);
  for (int i = 0; i < HUDManager::MAX_NUM_SPRINGS; ++i)
    Hud().AddItemSpring(Player(0), 1);
  ASSERT_EQ(Springs(1).size(), 128);
  // The player is moved before the extra launch. A spring that replaced an old one would start at
  // (160, 120) and show up in the loop below.
  PlacePlayer(0, -0.5f, 0.5f);
  Hud().AddItemSpring(Player(0), 1);
  EXPECT_EQ(Springs(1).size(), 128);
  for (int i = 0; i < 128; ++i)
    ASSERT_EQ(Springs(1)[i].mPosition, TVector2<float>(480, 360)) << i;
  // Another kind still takes its own.
  Hud().AddItemSpring(Player(0), 0);
  EXPECT_EQ(Springs(0).size(), 1);
  // One step with the array full: the springs start 328 pixels below their target and are still
  // too far away to retire after 0.1 s.
  Step(0.1f);
  EXPECT_EQ(Springs(1).size(), 128);
}

// Hiding the display must stop only the drawing. The springs keep flying and the variables are
// still read, so nothing is out of date when the display comes back.
TEST_F(HudCountersTest, SpringsFlyWhileTheDisplayIsOffButAreDrawnOnlyWithIt) {
  PlacePlayer(0, 0.5f, -0.5f);
  Hud().AddItemSpring(Player(0), 3);
  Hud().mbShowHud = false;
  Hud().mbLetterbox = true;
  Step(0.05f);
  SetVariable("skulls", "1");
  Step(0.05f);
  EXPECT_EQ(Hud().mpSkullCounter->miValue, 1);
  // The position is copied before drawing, and no step follows, so the icon has to appear at
  // exactly this place later on.
  const TVector2<float> at = Springs(3)[0].mPosition;
  EXPECT_NE(at, TVector2<float>(480, 360));
  for (const CGlyphsRenderable& r : DrawHud())
    EXPECT_NE(r.mpTexture, Texture("data://menuhud/textures/powercell_icon"));
  Hud().mbShowHud = true;
  Hud().mbLetterbox = false;
  // The power cell count was never set, so the row lays no icon of this texture and the one found
  // here must belong to the spring.
  int drawn = 0;
  for (const CGlyphsRenderable& r : DrawHud()) {
    if (r.mpTexture != Texture("data://menuhud/textures/powercell_icon"))
      continue;
    ++drawn;
    EXPECT_EQ(Vertex(r, 0, 0).mX, at.x);
    EXPECT_EQ(Vertex(r, 0, 0).mY, at.y);
    EXPECT_EQ(Vertex(r, 0, 2).mX, at.x + 32);
    EXPECT_EQ(r.meBlendingMode, vix::lev2::EBLENDING_OFF);
    EXPECT_FLOAT_EQ(r.mDepth, 0.7f);
  }
  EXPECT_EQ(drawn, 1);
}

// A missing picture leaves a null icon, and each user of it has to cope: the counter keeps its
// number, while a row consists of nothing but icons and draws nothing.
TEST_F(HudCountersTest, WithoutItsIconACounterStillShowsItsNumberARowAndItsSpringsNothing) {
  EXPECT_EQ(LoadHudSprite("data://menuhud/textures/missing_icon"), nullptr);
  HudCounter counter("skulls", "data://menuhud/textures/missing_icon", {20, 20}, {32, 32});
  HudIconRow row("key", "data://menuhud/textures/missing_icon", {320, 20}, {32, 32}, true);
  EXPECT_EQ(counter.mpIcon, nullptr);
  EXPECT_EQ(row.mpIcon, nullptr);
  SetVariable("skulls", "7");
  SetVariable("key", "2");
  counter.Update();
  row.Update();
  EXPECT_EQ(row.miValue, 2);
  counter.Draw(&mRenderer);
  row.Draw(&mRenderer);
  auto& drawn = mRenderer.Flush();
  // The one renderable is the counter's digit, recognised by the font's page texture; the row with
  // a value of 2 adds nothing.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].mpTexture, MenuManager::GetDecorativeFont()->GetPageTexture(0));
  EXPECT_EQ(drawn[0].miNumQuads, 1);

  // The icon is taken away from a running display. The pointer has to be cleared after the delete,
  // or the next drawing would use freed memory.
  delete Hud().mItemIcons[3].second;
  Hud().mItemIcons[3].second = nullptr;
  PlacePlayer(0, 0.5f, -0.5f);
  // A launch does not need the icon. The spring is stored and flies, and only its picture is left
  // out.
  Hud().AddItemSpring(Player(0), 3);
  Step(0.05f);
  ASSERT_EQ(Springs(3).size(), 1);
  for (const CGlyphsRenderable& r : DrawHud())
    EXPECT_NE(Vertex(r, 0, 0).mX, Springs(3)[0].mPosition.x);
}

TEST_F(HudCountersTest, HudTextsAreDataAndLongOnesGoOnInFurtherRenderables) {
  MenuFont* font = MenuManager::GetDecorativeFont();
  // An empty text and a missing font both draw nothing.
  DrawHudText("", &mRenderer, font, 0, 0, 0.7f, 1.0f, 0xffffffffu);
  DrawHudText("abc", &mRenderer, nullptr, 0, 0, 0.7f, 1.0f, 0xffffffffu);
  EXPECT_TRUE(mRenderer.Flush().empty());
  // The six characters must come out as six glyphs. Used as a format string, this text would read
  // arguments that were not passed, and %n would write to memory.
  DrawHudText("%s%n%d", &mRenderer, font, 5, 0, 0.7f, 1.0f, 0x12345678u);
  auto& formats = mRenderer.Flush();
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].miNumQuads, 6);
  EXPECT_EQ(formats[0].meBlendingMode, vix::lev2::EBLENDING_ALPHA);
  EXPECT_EQ(Vertex(formats[0], 0, 0).mColor, 0xFFFFFFFFu);
  EXPECT_EQ(formats[0].mColor.GetRGBAU32(), 0x12345678u);
  const std::string text(200, 'x');
  DrawHudText(text.c_str(), &mRenderer, font, 0, 0, 0.7f, 1.0f, 0xffffffffu);
  auto& drawn = mRenderer.Flush();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].miNumQuads + drawn[1].miNumQuads, 200);
  // The last of 200 glyphs stands 199 advances from the start, so the second renderable carries on
  // where the first one ended and does not begin again at the left.
  EXPECT_FLOAT_EQ(Vertex(drawn[1], drawn[1].miNumQuads - 1, 0).mX, 199 * menutest::kDecorativeAdvance);
}

} // namespace
