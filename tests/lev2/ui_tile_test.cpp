// Styled boxes, coordinate conversion, tiles with their bar, drag and press
// events and drawing, boxes and buttons.
#include "testing/death.h"
#include "ui_testing.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/ui/uicoord.h"
#include "vix/lev2/ui/uistyle.h"
#include "vix/lev2/ui/uitile.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using uitest::UITest;
using vixtest::AssertCondition;
using vixtest::AssertMessage;
using V4 = vix::TVector4<float>;

// What one style must append. The counts are vertices: 8 in the line queue are four edges with two
// ends each, 6 in a quad or solid queue are two triangles. The colour is compared only for a queue
// with a nonzero count, so the rows that draw nothing leave it 0.
struct StyleCase {
  int style;
  int lines, quads, solids; // vertices appended to each queue
  uint32_t color;           // of the first vertex appended
};

// The queues keep filling from case to case, so each case notes the sizes before its draw and
// checks the differences. The old size is also the index of the first vertex the style appended,
// where its colour is looked up. Styles 15 and -1 lie outside the drawn set and must add nothing.
TEST_F(UITest, EachStyleDrawsItsShapeInItsColours) {
  const StyleCase cases[] = {
      {0, 8, 0, 0, V4(0, 0, 0, 1).GetRGBAU32()},
      {1, 8, 0, 0, V4(0.2f, 0.2f, 0.2f, 1).GetRGBAU32()},
      {2, 8, 0, 0, V4(0.4f, 0.4f, 0.4f, 1).GetRGBAU32()},
      {3, 8, 0, 0, V4(0.6f, 0.6f, 0.6f, 1).GetRGBAU32()},
      {4, 8, 0, 0, V4(0.8f, 0.8f, 0.8f, 1).GetRGBAU32()},
      {5, 8, 0, 0, V4(1, 1, 1, 1).GetRGBAU32()},
      {6, 0, 0, 6, V4(0.5f, 0.5f, 0.5f, 1).GetRGBAU32()},
      {7, 0, 0, 6, V4(0.2f, 0.2f, 0.2f, 0.7f).GetRGBAU32()},
      {8, 0, 0, 6, V4(0.4f, 0.4f, 0.4f, 0.7f).GetRGBAU32()},
      {9, 0, 6, 0, V4(0.35f, 0.35f, 0.35f, 0.6f).GetRGBAU32()},
      {10, 0, 6, 0, 0xff0000ffu},
      {11, 0, 6, 0, 0xff100000u},
      {12, 0, 6, 0, 0xff200000u},
      {13, 8, 0, 0, V4::MediumGrey().GetRGBAU32()},
      {14, 8, 0, 0, V4::DarkGrey().GetRGBAU32()},
      {15, 0, 0, 0, 0},
      {-1, 0, 0, 0, 0},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.style);
    const int lines = Lines().GetNumVertices(), quads = Quads().GetNumVertices();
    const int solids = Solids().GetNumVertices();
    NUI::DrawStyledBox(&target, 1, 2, 30, 40, NUI::EBoxStyle(c.style));
    EXPECT_EQ(Lines().GetNumVertices() - lines, c.lines);
    EXPECT_EQ(Quads().GetNumVertices() - quads, c.quads);
    EXPECT_EQ(Solids().GetNumVertices() - solids, c.solids);
    if (c.lines > 0) {
      EXPECT_EQ(Lines().GetVertices()[lines].mColor, c.color);
    }
    if (c.quads > 0) {
      EXPECT_EQ(Quads().GetVertices()[quads].mColor, c.color);
    }
    if (c.solids > 0) {
      EXPECT_EQ(Solids().GetVertices()[solids].mColor, c.color);
    }
  }
}

TEST_F(UITest, GradientColoursGoToTheirCornersAndBoxesFollowTheModelTranslation) {
  vix::TMatrix4<float> move;
  // The box runs from corner (1, 2) to corner (30, 40); the last two numbers are not a size. Moved
  // by (10.7, 20.2) with the fractions dropped, it spans x 11 to 40 and y 22 to 60.
  move.SetTranslation(10.7f, 20.2f, 5);
  target.PushMMatrix(move);
  NUI::DrawStyledBox(&target, 1, 2, 30, 40, NUI::EBOXSTYLE_PRESSED_GRADIENT);
  target.PopMMatrix();
  // Corners (x1, y1), (x2, y2), (x1, y2), then (x1, y1), (x2, y1), (x2, y2).
  const int16_t x[6] = {11, 40, 11, 11, 40, 40}, y[6] = {22, 60, 60, 22, 22, 60};
  // The colour depends on x alone: 0xff100000 at the left corners and 0xff080000 at the right
  // ones, so the gradient runs across the box.
  const uint32_t c[6] = {0xff100000u, 0xff080000u, 0xff100000u, 0xff100000u, 0xff080000u, 0xff080000u};
  ASSERT_EQ(Quads().GetNumVertices(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Quads().GetVertices()[i].mX, x[i]);
    EXPECT_EQ(Quads().GetVertices()[i].mY, y[i]);
    EXPECT_EQ(Quads().GetVertices()[i].mColor, c[i]);
  }
}

TEST_F(UITest, BevelsLightTopAndRightAndLeaveTheLastColour) {
  NUI::DrawStyledBox(&target, 0, 0, 10, 20, NUI::EBOXSTYLE_BEVEL);
  const uint32_t grey = V4::MediumGrey().GetRGBAU32(), black = V4::Black().GetRGBAU32();
  // Top, right, left, bottom.
  const int16_t ends[8][2] = {{0, 0}, {10, 0}, {10, 0}, {10, 20}, {0, 0}, {0, 20}, {0, 20}, {10, 20}};
  ASSERT_EQ(Lines().GetNumVertices(), 8);
  // The edge order puts the lit top and right in vertices 0 to 3 and the dark left and bottom in 4
  // to 7.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Lines().GetVertices()[i].mX, ends[i][0]);
    EXPECT_EQ(Lines().GetVertices()[i].mY, ends[i][1]);
    EXPECT_EQ(Lines().GetVertices()[i].mColor, i < 4 ? grey : black);
  }
  // The environment colour is left at whatever the last edges used: black here, medium grey after
  // the dark bevel.
  EXPECT_EQ(GfxEnv::GetRef()->GetColor(), V4::Black());
  NUI::DrawStyledBox(&target, 0, 0, 10, 20, NUI::EBOXSTYLE_BEVEL_DARK);
  // The second box is appended behind the first eight vertices, so its top edge starts at 8 and
  // its left edge at 12. Here the top and right are the darker pair.
  EXPECT_EQ(Lines().GetVertices()[8].mColor, V4::DarkGrey().GetRGBAU32());
  EXPECT_EQ(Lines().GetVertices()[12].mColor, grey);
  EXPECT_EQ(GfxEnv::GetRef()->GetColor(), V4::MediumGrey());
}

// The point (x, y) is given in system from, and (ex, ey) is the same point expected in system to.
struct CoordCase {
  CUICoord::ECOORDSYS from, to;
  float x, y, ex, ey;
};

TEST(UICoord, ConvertsBetweenTheSystemsOfItsViewport) {
  CUIViewport viewport("vp", 100, 100, 200, 100, vix::TVector3<float>(0, 0, 0), 1.0f);
  // The viewport is 200 x 100 at (100, 100), so swapped axes or a forgotten origin would show.
  // Unit (0.5, 0.5) becomes window 100 + 0.5 x 200 = 200 and 100 + 0.5 x 100 = 150. Back the other
  // way, window (150, 175) is (50, 75) inside the viewport and (50/200, 75/100) = (0.25, 0.75) in
  // units. Relative input gives the same window result as unit input would.
  const CoordCase cases[] = {
      {CUICoord::ECS_UNIT, CUICoord::ECS_WINDOW, 0.5f, 0.5f, 200, 150},
      {CUICoord::ECS_UNIT, CUICoord::ECS_VIEWPORT, 0.5f, 0.25f, 100, 25},
      {CUICoord::ECS_UNIT, CUICoord::ECS_UNIT, 0.5f, 0.25f, 0.5f, 0.25f},
      {CUICoord::ECS_RELATIVE, CUICoord::ECS_WINDOW, 0.25f, 1, 150, 200},
      {CUICoord::ECS_VIEWPORT, CUICoord::ECS_UNIT, 50, 50, 0.25f, 0.5f},
      {CUICoord::ECS_VIEWPORT, CUICoord::ECS_WINDOW, 50, 50, 150, 150},
      {CUICoord::ECS_WINDOW, CUICoord::ECS_UNIT, 150, 175, 0.25f, 0.75f},
      {CUICoord::ECS_WINDOW, CUICoord::ECS_VIEWPORT, 150, 175, 50, 75},
  };
  for (const CoordCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
    const CUICoord out = CUICoord(c.x, c.y, &viewport, c.from).Convert(c.to);
    EXPECT_FLOAT_EQ(out.GetX(), c.ex);
    EXPECT_FLOAT_EQ(out.GetY(), c.ey);
    EXPECT_EQ(out.GetSystem(), c.to);
    EXPECT_EQ(out.GetViewport(), &viewport);
  }
  // Unit coordinates convert among themselves without a viewport.
  EXPECT_FLOAT_EQ(CUICoord(0.5f, 0.5f, nullptr, CUICoord::ECS_UNIT).Convert(CUICoord::ECS_UNIT).GetX(), 0.5f);
}

TEST(UICoordDeathTest, ConversionsWithoutAViewportOrToTheRelativeSystemStop) {
  CUIViewport viewport("vp", 0, 0, 10, 10, vix::TVector3<float>(0, 0, 0), 1.0f);
  // The relative system is a source only: converting to it stops even when there is a viewport.
  EXPECT_DEATH(CUICoord(0, 0, &viewport, CUICoord::ECS_UNIT).Convert(CUICoord::ECS_RELATIVE),
               AssertCondition("0"));
  const std::pair<CUICoord::ECOORDSYS, CUICoord::ECOORDSYS> stops[] = {
      {CUICoord::ECS_RELATIVE, CUICoord::ECS_UNIT},
      {CUICoord::ECS_VIEWPORT, CUICoord::ECS_UNIT},
      {CUICoord::ECS_WINDOW, CUICoord::ECS_UNIT},
      {CUICoord::ECS_UNIT, CUICoord::ECS_VIEWPORT},
      {CUICoord::ECS_UNIT, CUICoord::ECS_WINDOW},
  };
  // Each of these pairs needs the viewport's rectangle, so a null viewport must stop it. The death
  // runs in a child process, which lets the loop go on to the next pair.
  for (const auto& s : stops)
    EXPECT_DEATH(CUICoord(0, 0, nullptr, s.first).Convert(s.second), AssertCondition("mpViewport"));
}

// A tile of each type at (10, 20, 200, 100) with two children.
struct TileFixture : UITest {
  CUIBox left{"left", 10, 20, 80, 100};
  CUIBox right{"right", 100, 20, 110, 100};
  CUIBox top{"top", 10, 20, 200, 30};
  CUIBox bottom{"bottom", 10, 60, 200, 60};
  CUITile across{"across", 10, 20, 200, 100, CUITile::ETYPE_VERTICAL_BAR};
  CUITile down{"down", 10, 20, 200, 100, CUITile::ETYPE_HORIZONTAL_BAR};
  void SetUp() override {
    // The base set-up comes first, since it binds the material and opens the queues that the
    // drawing tests read.
    UITest::SetUp();
    // The order of adding counts: the second child may not begin before the first one ends. Here
    // left ends at x = 90 and right begins at 100, while top ends at y = 50 and bottom begins at
    // 60.
    across.AddWidget(&left);
    across.AddWidget(&right);
    down.AddWidget(&top);
    down.AddWidget(&bottom);
  }
  // The last position matters for drag moves (code 6), which shift the bar by the difference
  // between the two positions.
  static CUIEvent Event(int code, int x, int y, int lastx = 0, int lasty = 0) {
    CUIEvent event;
    event.miEventCode = code;
    event.miX = x, event.miY = y, event.miLastX = lastx, event.miLastY = lasty;
    return event;
  }
  static void ExpectRect(const CUIWidget& w, int x, int y, int width, int height) {
    EXPECT_EQ(w.GetX(), x);
    EXPECT_EQ(w.GetY(), y);
    EXPECT_EQ(w.GetW(), width);
    EXPECT_EQ(w.GetH(), height);
  }
};

TEST_F(TileFixture, LayoutSplitsTheAreaAroundTheBar) {
  across.resize();
  // c = (200 - 0)/2 + 80 = 180.
  ExpectRect(left, 10, 20, 180, 100);
  // The bar takes 7 pixels after the first child: 10 + 180 = 190 up to 196. The second child
  // starts at 197 and gets the remaining 200 - 180 - 7 = 13.
  ExpectRect(right, 197, 20, 13, 100);
  EXPECT_EQ(across.GetBarLeft(), 190);
  EXPECT_EQ(across.GetBarRight(), 196);
  EXPECT_EQ(across.GetX2(), 210);
  EXPECT_FALSE(across.GetFlagsRef().IsSizeDirty());
  down.resize();
  ExpectRect(top, 10, 20, 200, 30);
  // The same sum downwards: top keeps its height of 30, the bar covers 50 to 56, and bottom starts
  // at 57 with 100 - 30 - 7 = 63.
  ExpectRect(bottom, 10, 57, 200, 63);
  EXPECT_EQ(down.GetBarTop(), 50);
  EXPECT_EQ(down.GetBarBottom(), 56);
  EXPECT_EQ(down.GetBarLeft(), 10);
  EXPECT_EQ(down.GetBarRight(), 210);
}

TEST_F(TileFixture, AStartedDragMovesTheBarAndTheChildren) {
  across.resize();
  testing::internal::CaptureStdout();
  // The point lies on the bar, and this single event takes the tile through hovering into
  // dragging, which is why both messages are expected from one call.
  CUIEvent start = Event(3, 192, 50);
  EXPECT_EQ(across.UIEventHandler(&start), EUI_HANDLED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[across] hovering\n[across] drag\n");
  EXPECT_EQ(across.GetFlagsRef().GetState(), EUIWIDGETSTATE_DRAGGING);
  // Moving from 192 to 202 shifts the bar by 10: left grows from 180 to 190, the bar from 190 to
  // 200, and right shrinks from 13 to 3. The event moves the bar although it is reported as not
  // handled.
  CUIEvent move = Event(6, 202, 50, 192, 50);
  EXPECT_EQ(across.UIEventHandler(&move), EUI_NOT_HANDLED);
  EXPECT_EQ(across.GetBarLeft(), 200);
  ExpectRect(left, 10, 20, 190, 100);
  ExpectRect(right, 207, 20, 3, 100);
  // Any other event ends the drag.
  CUIEvent other = Event(0, 0, 0);
  across.UIEventHandler(&other);
  EXPECT_EQ(across.GetFlagsRef().GetState(), EUIWIDGETSTATE_IDLE);
}

TEST_F(TileFixture, ADragDownPastTheHeightSplitsInHalves) {
  down.resize();
  // Sets the state directly, so this test does not depend on a starting event or its printed
  // messages.
  down.GetFlagsRef().SetState(EUIWIDGETSTATE_DRAGGING);
  // Ten rows down: the height of top goes from 30 to 40, the bar from 50 to 60, and bottom keeps
  // 100 - 40 - 7 = 53.
  CUIEvent small = Event(6, 0, 60, 0, 50);
  down.UIEventHandler(&small);
  ExpectRect(top, 10, 0, 200, 40);
  ExpectRect(bottom, 10, 67, 200, 53);
  EXPECT_EQ(down.GetBarTop(), 60);
  // Another 40 rows would bring top to 80. The layout falls back to halves instead, with top at 50
  // of the 100 rows.
  CUIEvent far = Event(6, 0, 100, 0, 60);
  down.UIEventHandler(&far);
  ExpectRect(top, 10, 0, 200, 50);
  ExpectRect(bottom, 10, 58, 200, 42);
}

TEST_F(TileFixture, HitAreasPressAndRelease) {
  across.resize();
  down.resize();
  struct HitCase {
    CUITile* tile;
    int x, y;
    bool on;
  };
  // The cases sit on both sides of each edge. The vertical bar answers for x 190 to 195 and y 20
  // to 119; the horizontal one for x 10 to 209 and y 51 to 56, so its first row, 50, does not
  // count while 56 does.
  const HitCase hits[] = {
      {&across, 190, 20, true},  {&across, 195, 119, true}, {&across, 196, 50, false},
      {&across, 189, 50, false}, {&across, 192, 120, false}, {&down, 10, 51, true},
      {&down, 209, 56, true},    {&down, 10, 50, false},     {&down, 10, 57, false},
      {&down, 210, 52, false},
  };
  for (const HitCase& h : hits) {
    SCOPED_TRACE(testing::Message() << h.tile->GetName() << " " << h.x << "," << h.y);
    // The two tiles are reused throughout the table, so each case starts without keyboard focus.
    h.tile->LostKeyboardFocus();
    CUIEvent press = Event(7, h.x, h.y);
    // The tile prints its state changes; capturing and dropping the text keeps it out of the
    // test's output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(h.tile->UIEventHandler(&press), h.on ? EUI_HANDLED : EUI_NOT_HANDLED);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(h.tile->IsPressed(), h.on);
  }
  // Off the bar the press is let go; code 5 ends any state.
  CUIEvent away = Event(0, 0, 0);
  down.UIEventHandler(&away);
  EXPECT_FALSE(down.IsPressed());
  down.GetFlagsRef().SetState(EUIWIDGETSTATE_ENTERED);
  CUIEvent end = Event(5, 0, 0);
  down.UIEventHandler(&end);
  EXPECT_EQ(down.GetFlagsRef().GetState(), EUIWIDGETSTATE_IDLE);
  // States from 2 up other than dragging ignore the event.
  down.GetFlagsRef().SetState(EUIWIDGETSTATE_ARRIVED);
  CUIEvent press = Event(7, 10, 51);
  EXPECT_EQ(down.UIEventHandler(&press), EUI_NOT_HANDLED);
  EXPECT_FALSE(down.IsPressed());
}

TEST_F(TileFixture, DrawingShowsTheBarInItsStateAndTheChildrenOnce) {
  across.resize();
  across.draw(&target); // the bar is flushed before the children draw
  // The children's gradient boxes: each box once.
  EXPECT_EQ(Quads().GetNumVertices(), 2 * 6);
  EXPECT_EQ(target.GetCurMaterial(), UIMaterial());
}

TEST(UITileDeathTest, ChildrenAreCheckedAndUnknownTypesStop) {
  CUITile tile("t", 0, 0, 100, 100, CUITile::ETYPE_VERTICAL_BAR);
  CUIBox a("a", 0, 0, 50, 100), b("b", 40, 0, 50, 100), c("c", 60, 0, 40, 100);
  tile.AddWidget(&a);
  // Box a ends at x = 50 and b begins at 40, so they overlap. The failing call runs in a child
  // process, so this process's tile still holds only a, and c can be added as its second child.
  EXPECT_DEATH(tile.AddWidget(&b), AssertMessage("pW1->GetX2() <= pW->GetX()"));
  tile.AddWidget(&c);
  CUIBox d("d", 0, 0, 1, 1);
  // A third child is refused whatever its rectangle.
  EXPECT_DEATH(tile.AddWidget(&d), AssertMessage("iNumChildren < 2"));
  CUITile down("t", 0, 0, 100, 100, CUITile::ETYPE_HORIZONTAL_BAR);
  CUIBox e("e", 0, 0, 100, 50), f("f", 0, 40, 100, 50);
  down.AddWidget(&e);
  EXPECT_DEATH(down.AddWidget(&f), AssertMessage("pW1->GetY2() <= pW->GetY()"));
  // A type outside the two known ones passes the constructor and stops at the first event.
  CUITile odd("t", 0, 0, 100, 100, CUITile::EType(2));
  CUIEvent event;
  EXPECT_DEATH(odd.UIEventHandler(&event), AssertCondition("false"));
}

TEST_F(UITest, ABoxDrawsItsGradientWithALitTopAndRight) {
  CUIBox box("box", 40, 50, 30, 20);
  box.draw(&target);
  // In the box's own rectangle: its corner (40, 50), its far corner (70, 70).
  ASSERT_EQ(Quads().GetNumVertices(), 6);
  // Vertex 1 is the far corner, as in the order (x1, y1), (x2, y2), (x1, y2) of the gradient's
  // first triangle.
  EXPECT_EQ(Quads().GetVertices()[1].mX, 70);
  EXPECT_EQ(Quads().GetVertices()[1].mY, 70);
  ASSERT_EQ(Lines().GetNumVertices(), 8);
  EXPECT_EQ(Lines().GetVertices()[0].mX, 40);
  EXPECT_EQ(Lines().GetVertices()[0].mY, 50);
  EXPECT_EQ(Lines().GetVertices()[3].mX, 70);
  EXPECT_EQ(Lines().GetVertices()[3].mY, 70);
  const uint32_t grey = V4::MediumGrey().GetRGBAU32(), black = V4::Black().GetRGBAU32();
  const uint32_t colors[8] = {grey, grey, grey, grey, black, black, black, black};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Lines().GetVertices()[i].mColor, colors[i]);
  // A bare bevel leaves black behind, whereas a whole box ends with the environment colour at
  // white.
  EXPECT_EQ(GfxEnv::GetRef()->GetColor(), V4::White());
  CUIEvent event;
  EXPECT_EQ(box.UIEventHandler(&event), EUI_NOT_HANDLED);
}

// The name goes to the current debug font, centred by the manager's character
// width and 4 pixels down, in the target's modulation colour. The box's UI
// matrix moves it to the box's place, on top of whatever translation the model
// matrix already holds.
TEST_F(UITest, ABoxQueuesItsNameCentredInTheCurrentFont) {
  CFont* font = CFontMan::GetRef().GetCurrentFont();
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(CFontMan::GetRef().GetCharWidth(), 6);
  target.PushModColor(V4(1, 0.5f, 0, 1));
  vix::TMatrix4<float> moved;
  // A nonzero model translation shows that the box's own matrix is added to it and does not
  // replace it.
  moved.SetTranslation(3, 5, 0);
  target.PushMMatrix(moved);
  CUIBox box("ab", 40, 50, 31, 20);
  box.draw(&target);
  target.PopMMatrix();
  target.PopModColor();
  // Held by reference, so the same name shows the queue filled now and empty after the flush.
  const FontVertexBuffer& glyphs = *font->GetVertexBuffer();
  ASSERT_EQ(glyphs.GetNumVertices(), 12);
  // x = 31/2 - (6 x 2)/2 = 9 from the box's corner (40, 50), moved by the
  // model translation (3, 5); the first vertex is each cell's top left.
  EXPECT_EQ(glyphs.GetVertices()[0].mX, 52);
  // The box's 50, the translation's 5 and the 4 pixels down make 59; across, 40 + 3 + 9 = 52.
  EXPECT_EQ(glyphs.GetVertices()[0].mY, 59);
  // Six vertices to a glyph, so index 6 starts the second character, one 6-pixel cell to the
  // right.
  EXPECT_EQ(glyphs.GetVertices()[6].mX, 58);
  // Glyph vertices pack their colour as ABGR, where the line and quad checks use RGBA. The unequal
  // channels of the modulation colour would expose a mix-up.
  EXPECT_EQ(glyphs.GetVertices()[0].mColor, V4(1, 0.5f, 0, 1).GetABGRU32());
  // A flush draws the queued name and empties the queue.
  target.ImmQueFlush();
  EXPECT_EQ(glyphs.GetNumVertices(), 0);
}

TEST(UIButton, ToggleFlipsItsByte) {
  CUIButton button("b", 0, 0, 1, 1);
  EXPECT_FALSE(button.GetToggle());
  button.toggle();
  EXPECT_TRUE(button.GetToggle());
  button.toggle();
  EXPECT_FALSE(button.GetToggle());
}

} // namespace
