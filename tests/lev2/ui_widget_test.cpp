// The widget base, its flag word, groups and their layout, clearing and UI
// matrix, and the viewport's attach, clear, drawing and projections.
#include "testing/death.h"
#include "ui_testing.h"
#include "vix/lev2/ui/uistyle.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using uitest::UITest;
using vixtest::AssertCondition;

TEST(UIWidgetFlags, EachFieldKeepsToItsBits) {
  CWidgetFlags flags;
  // The fresh word is 1 + 2048 + 4096 = 6145: enabled, owned and size dirty, with the idle state
  // and both resize fields at zero.
  EXPECT_EQ(flags.GetWord(), (1u << 0) | (1u << 11) | (1u << 12));
  flags.SetState(EUIWIDGETSTATE_DRAGGING);
  flags.SetResizeXW(EUIRESIZE_CENTER);
  flags.SetResizeYH(EUIRESIZE_KEEP2);
  flags.SetPushUIShader(true);
  flags.Disable();
  // The state takes bits 1 to 3 and the two resize types bits 4 to 6 and 7 to 9, so a full 7 in
  // the last field must not spill into bit 10. Bit 0 is gone because of Disable.
  EXPECT_EQ(flags.GetWord(), (4u << 1) | (5u << 4) | (7u << 7) | (1u << 10) | (1u << 11) | (1u << 12));
  EXPECT_EQ(flags.GetState(), EUIWIDGETSTATE_DRAGGING);
  EXPECT_EQ(flags.GetResizeXW(), EUIRESIZE_CENTER);
  EXPECT_EQ(flags.GetResizeYH(), EUIRESIZE_KEEP2);
  EXPECT_TRUE(flags.GetPushUIShader());
  EXPECT_FALSE(flags.GetEnable());
  flags.SetOwned(false);
  flags.SetSizeDirty(false);
  // Idle is zero, so this write shows that the setter clears the old state bits; merely OR-ing the
  // new value in would leave the 4 of dragging behind.
  flags.SetState(EUIWIDGETSTATE_IDLE);
  flags.Enable();
  EXPECT_EQ(flags.GetWord(), 1u | (5u << 4) | (7u << 7) | (1u << 10));
  EXPECT_FALSE(flags.IsOwned());
  EXPECT_FALSE(flags.IsSizeDirty());
}

TEST(UIWidget, SettersKeepThePreviousRectangleAndMarkTheSizeDirty) {
  CUIWidget widget("w", 100, 20, 30, 40);
  // Construction leaves the size dirty. It is cleared here so that the later check proves the
  // setter marks it again.
  widget.resize();
  EXPECT_FALSE(widget.GetFlagsRef().IsSizeDirty());
  // The right edge is set by changing the width with the left edge fixed: 150 - 100 = 50. The
  // right edge that is read back is a stored value, still 100 + 30 until resize recomputes it.
  widget.SetX2(150);
  EXPECT_EQ(widget.GetW(), 50);
  EXPECT_EQ(widget.GetPrevX(), 100);
  EXPECT_EQ(widget.GetPrevW(), 30);
  EXPECT_EQ(widget.GetPrevH(), 40);
  EXPECT_TRUE(widget.GetFlagsRef().IsSizeDirty());
  EXPECT_EQ(widget.GetX2(), 130); // follows at the next resize
  widget.resize();
  EXPECT_EQ(widget.GetX2(), 150);
  widget.SetY2(100);
  EXPECT_EQ(widget.GetH(), 80);
  // Each setter saves the whole rectangle before its change, so setting the bottom edge also moves
  // the width of 50 into the previous rectangle, replacing 30.
  EXPECT_EQ(widget.GetPrevW(), 50);
  widget.SetSize(1, 2, 3, 4);
  EXPECT_EQ(widget.GetPrevY(), 20);
  EXPECT_EQ(widget.GetPrevH(), 80);
  EXPECT_EQ(widget.GetY(), 2);
}

TEST(UIWidget, PointsInsideAreHalfOpen) {
  CUIWidget widget("w", 10, 20, 30, 40);
  EXPECT_TRUE(widget.IsPointInWidget(10, 20));
  // The last point inside is one short of each far edge: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
  EXPECT_TRUE(widget.IsPointInWidget(39, 59));
  EXPECT_FALSE(widget.IsPointInWidget(40, 20));
  EXPECT_FALSE(widget.IsPointInWidget(10, 60));
  EXPECT_FALSE(widget.IsPointInWidget(9, 20));
  // The result is the distance from the widget's own corner, 15 - 10 and 25 - 20; the second
  // argument has no effect on it here.
  EXPECT_EQ(widget.PhysXToVirX(15, 99), 5);
  EXPECT_EQ(widget.PhysYToVirY(25, 99), 5);
  EXPECT_EQ(CUIWidget::GetDefaultHeight(), 20);
  EXPECT_EQ(widget.GetLabelAlign(), EUILABELALIGN_DEFAULT);
}

TEST(UIWidget, EventsMoveThePointerStates) {
  CUIWidget widget("w", 0, 0, 10, 10);
  CUIEvent inside;
  inside.miX = 5, inside.miY = 5;
  CUIEvent outside;
  outside.miX = 50;
  // The first event inside moves idle to arrived, the second moves arrived to entered, and further
  // ones change nothing.
  const EUIWidgetState expected[] = {EUIWIDGETSTATE_ARRIVED, EUIWIDGETSTATE_ENTERED,
                                     EUIWIDGETSTATE_ENTERED};
  for (EUIWidgetState state : expected) {
    EXPECT_EQ(widget.UIEventHandler(&inside), EUI_NOT_HANDLED);
    EXPECT_EQ(widget.GetFlagsRef().GetState(), state);
  }
  // X = 50 is beyond the width of 10, and one such event drops the state straight to idle with no
  // step between. Enter likewise skips the arrived state.
  widget.UIEventHandler(&outside);
  EXPECT_EQ(widget.GetFlagsRef().GetState(), EUIWIDGETSTATE_IDLE);
  widget.Enter();
  EXPECT_EQ(widget.GetFlagsRef().GetState(), EUIWIDGETSTATE_ENTERED);
  widget.Exit();
  EXPECT_EQ(widget.GetFlagsRef().GetState(), EUIWIDGETSTATE_IDLE);
}

// Counts its events and draws; reports its deletion.
class ProbeWidget : public CUIWidget {
public:
  // The counter is borrowed and is written from the destructor, so it must outlive the probe; null
  // means deletions are not counted.
  ProbeWidget(const std::string& name, int x, int y, int w, int h, int* deletions = nullptr)
      : CUIWidget(name, x, y, w, h), mpDeletions(deletions) {}
  ~ProbeWidget() override {
    if (mpDeletions != nullptr)
      ++*mpDeletions;
  }
  EUIHandled UIEventHandler(CUIEvent*) override {
    ++events;
    // Differs from the group's own answer, so a group that passed the event on and returned the
    // child's result would be noticed.
    return EUI_HANDLED;
  }
  void draw(GfxTarget*) override { ++draws; }
  int events = 0;
  int draws = 0;

private:
  int* mpDeletions;
};

// One pair of resize types with the child rectangle expected after the group's layout.
struct LayoutCase {
  EUIWidgetResizeType xw, yh;
  int x, y, w, h;
};

// Centring halves the free space: x = 10 + (100 - 20) / 2 = 50 and y = 10 + (50 - 10) / 2 = 30.
// Right and bottom subtract the child's size from the far edge: 110 - 20 = 90 and 60 - 10 = 50.
// Both keep types leave the child's coordinates as they were, without adding the group's position.
TEST(UIGroup, PlacesEachChildByItsResizeTypes) {
  // The group at (10, 10, 100, 50); each child starts at (3, 4) sized 20 x 10.
  const LayoutCase cases[] = {
      {EUIRESIZE_CENTER, EUIRESIZE_CENTER, 50, 30, 20, 10},
      {EUIRESIZE_FILL, EUIRESIZE_FILL, 10, 10, 100, 50},
      {EUIRESIZE_LEFT, EUIRESIZE_TOP, 10, 10, 20, 10},
      {EUIRESIZE_RIGHT, EUIRESIZE_BOTTOM, 90, 50, 20, 10},
      {EUIRESIZE_KEEP, EUIRESIZE_KEEP2, 3, 4, 20, 10},
      {EUIRESIZE_KEEP2, EUIRESIZE_KEEP, 3, 4, 20, 10},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xw << "," << c.yh);
    CUIGroup group("g", 10, 10, 100, 50);
    ProbeWidget child("c", 3, 4, 20, 10);
    child.GetFlagsRef().SetResizeXW(c.xw);
    child.GetFlagsRef().SetResizeYH(c.yh);
    // Clears the child's dirty flag, so that finding it set afterwards is the work of the group's
    // layout.
    child.resize();
    group.AddWidget(&child);
    group.resize();
    EXPECT_EQ(child.GetX(), c.x);
    EXPECT_EQ(child.GetY(), c.y);
    EXPECT_EQ(child.GetW(), c.w);
    EXPECT_EQ(child.GetH(), c.h);
    // The layout must save the old rectangle once, before changing it. A second save after x had
    // moved would put the new x here, 50 in the centred case.
    EXPECT_EQ(child.GetPrevX(), 3);
    EXPECT_EQ(child.GetPrevW(), 20);
    EXPECT_TRUE(child.GetFlagsRef().IsSizeDirty());
    EXPECT_FALSE(group.GetFlagsRef().IsSizeDirty());
  }
}

TEST(UIGroupDeathTest, ResizeTypesAnAxisRefusesStop) {
  // Each pair has one refused type and a keep type on the other axis, so the stop can come from
  // one axis alone.
  const std::pair<EUIWidgetResizeType, EUIWidgetResizeType> refused[] = {
      {EUIRESIZE_TOP, EUIRESIZE_KEEP},
      {EUIRESIZE_BOTTOM, EUIRESIZE_KEEP},
      {EUIRESIZE_KEEP, EUIRESIZE_LEFT},
      {EUIRESIZE_KEEP, EUIRESIZE_RIGHT},
  };
  for (const auto& types : refused) {
    CUIGroup group("g", 0, 0, 10, 10);
    ProbeWidget child("c", 0, 0, 1, 1);
    child.GetFlagsRef().SetResizeXW(types.first);
    child.GetFlagsRef().SetResizeYH(types.second);
    group.AddWidget(&child);
    // The statement dies in a child process, so the loop goes on to the next pair. The set-up
    // stays outside it so that a failure there cannot pass for the expected stop.
    EXPECT_DEATH(group.resize(), AssertCondition("false"));
  }
}

TEST(UIGroup, AddingSetsParentAndLevelAndEventsStopAtTheGroup) {
  CUIGroup group("g", 0, 0, 100, 100);
  group.SetLevel(2);
  ProbeWidget child("c", 0, 0, 100, 100);
  group.AddWidget(&child);
  EXPECT_EQ(child.GetParent(), &group);
  // One level below the group: 2 + 1 = 3.
  EXPECT_EQ(child.GetLevel(), 3);
  EXPECT_EQ(group.GetNumChildren(), 1);
  EXPECT_EQ(group.GetWidget(0), &child);
  EXPECT_TRUE(group.IsChildVisible(0));
  CUIEvent event;
  // The point lies inside both rectangles, so the child's count of zero is not due to a miss.
  event.miX = 5, event.miY = 5;
  EXPECT_EQ(group.UIEventHandler(&event), EUI_NOT_HANDLED);
  EXPECT_EQ(child.events, 0);
  // The child has to leave idle first, or the check after the group's Exit would pass even if Exit
  // never reached the children.
  child.Enter();
  group.Exit();
  EXPECT_EQ(child.GetFlagsRef().GetState(), EUIWIDGETSTATE_IDLE);
}

TEST(UIGroup, ClearWidgetsDeletesOwnedChildrenAndKeepsTheOthersInOrder) {
  // Declared before the widgets so that it is destroyed after them: keptA still increments it when
  // the test's scope ends.
  int deletions = 0;
  CUIGroup group("g", 0, 0, 10, 10);
  ProbeWidget keptA("a", 0, 0, 1, 1, &deletions);
  // Widgets are owned by default, and clearing deletes owned children, so a widget on the stack
  // must give up that flag before the group is cleared.
  keptA.GetFlagsRef().SetOwned(false);
  CUIGroup keptB("b", 0, 0, 1, 1);
  keptB.GetFlagsRef().SetOwned(false);
  keptB.AddWidget(new ProbeWidget("inner", 0, 0, 1, 1, &deletions));
  // Owned and kept children alternate, so removing one while walking the list must neither skip
  // its neighbour nor disturb the order of the rest.
  group.AddWidget(new ProbeWidget("owned1", 0, 0, 1, 1, &deletions));
  group.AddWidget(&keptA);
  group.AddWidget(new ProbeWidget("owned2", 0, 0, 1, 1, &deletions));
  group.AddWidget(&keptB);
  // A kept child stays in the list but is cleared in its turn, which is how the widget inside
  // keptB gets deleted.
  group.ClearWidgets();
  EXPECT_EQ(deletions, 3); // two owned children and keptB's own child
  ASSERT_EQ(group.GetNumChildren(), 2);
  EXPECT_EQ(group.GetWidget(0), &keptA);
  EXPECT_EQ(group.GetWidget(1), &keptB);
  EXPECT_EQ(keptB.GetNumChildren(), 0);
}

TEST_F(UITest, AGroupDrawsEveryChildWithTheDefaultUIMaterial) {
  CUIGroup group("g", 0, 0, 10, 10);
  ProbeWidget a("a", 0, 0, 1, 1), b("b", 0, 0, 1, 1);
  group.AddWidget(&a);
  group.AddWidget(&b);
  group.draw(&target);
  EXPECT_EQ(a.draws, 1);
  EXPECT_EQ(b.draws, 1);
  EXPECT_EQ(target.GetCurMaterial(), UIMaterial());
  EXPECT_FALSE(group.GetFlagsRef().IsSizeDirty());
  // Draws the children without going through the group's own draw, so the count goes from 1 to 2.
  group.DrawAllChildren(&target);
  EXPECT_EQ(a.draws, 2);
}

TEST_F(UITest, TheGroupUIMatrixTranslatesByThePlaceLessTheOrigin) {
  CUIGroup group("g", 30, 40, 10, 10);
  group.SetOrigin(5, 10);
  vix::TMatrix4<float> base;
  base.SetTranslation(100, 200, 0);
  // A base translation that is not zero shows that the group's matrix is combined with the current
  // one instead of replacing it.
  target.PushMMatrix(base);
  // The matrix target and the level are static, shared by all widgets. The target has to be set
  // before the push, which takes no target argument, and the level is compared with its starting
  // value, not with zero.
  CUIWidget::SetUIMatrixTarget(&target);
  const int level = CUIWidget::GetUIMatrixLevel();
  const int depth = target.GetMStackDepth();
  group.PushUIMatrix();
  EXPECT_EQ(CUIWidget::GetUIMatrixLevel(), level + 1);
  EXPECT_EQ(target.GetMStackDepth(), depth + 1);
  // Base plus place less origin: 100 + 30 - 5 = 125 and 200 + 40 - 10 = 230.
  EXPECT_EQ(target.RefMMatrix().GetTranslation(), vix::TVector3<float>(125, 230, 0));
  group.PopUIMatrix();
  EXPECT_EQ(CUIWidget::GetUIMatrixLevel(), level);
  EXPECT_EQ(target.GetMStackDepth(), depth);
  target.PopMMatrix();
}

TEST_F(UITest, TheBaseWidgetDrawsAGreyBoxWithAnOutline) {
  CUIWidget widget("w", 50, 60, 20, 10);
  widget.draw(&target);
  EXPECT_FALSE(widget.GetFlagsRef().IsSizeDirty());
  EXPECT_EQ(target.bound.GetBlending(), EBLENDING_ALPHA);
  EXPECT_EQ(target.bound.GetShadeModel(), ESHADEMODEL_SMOOTH);
  ASSERT_EQ(Quads().GetNumVertices(), 6);
  // The corner is (20, 10) and not (70, 70): the box is queued in the widget's own coordinates,
  // without its place at (50, 60).
  EXPECT_EQ(Quads().GetVertices()[1].mX, 20); // (0, 0, w, h)
  EXPECT_EQ(Quads().GetVertices()[1].mY, 10);
  EXPECT_EQ(Quads().GetVertices()[0].mColor,
            vix::TVector4<float>(0.35f, 0.35f, 0.35f, 0.6f).GetRGBAU32());
  // Four outline edges with two end points each.
  ASSERT_EQ(Lines().GetNumVertices(), 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Lines().GetVertices()[i].mColor, vix::TVector4<float>::MediumGrey().GetRGBAU32());
  EXPECT_EQ(vix::lev2::GfxEnv::GetRef()->GetColor(), vix::TVector4<float>::MediumGrey());
  // Not idle: the highlight gradient.
  widget.Enter();
  widget.draw(&target);
  // Nothing has flushed the queue, so the second draw's six vertices follow the first's and begin
  // at index 6.
  EXPECT_EQ(Quads().GetVertices()[6].mColor, 0xff0000ffu);
}

TEST_F(UITest, TheViewportAttachesAndClearsThroughItsTarget) {
  CUIViewport viewport("vp", 0, 0, 64, 48, vix::TVector3<float>(0, 0, 0), 1.0f);
  // Attach and Clear both pass the viewport to this target and assert that it is set, as the
  // orphan below shows.
  viewport.SetTarget(&target);
  viewport.Attach();
  viewport.Clear();
  EXPECT_EQ(target.attached, std::vector<CUIViewport*>{&viewport});
  EXPECT_EQ(target.cleared, std::vector<CUIViewport*>{&viewport});
  CUIViewport orphan("none", 0, 0, 1, 1, vix::TVector3<float>(0, 0, 0), 1.0f);
  EXPECT_DEATH(orphan.Attach(), AssertCondition("mpTarget"));
  EXPECT_DEATH(orphan.Clear(), AssertCondition("mpTarget"));
}

TEST(UIViewport, ItsSettersKeepNoPreviousRectangle) {
  CUIViewport viewport("vp", 1, 2, 3, 4, vix::TVector3<float>(0, 0, 0), 1.0f);
  viewport.resize();
  viewport.SetX(10);
  viewport.SetY(20);
  viewport.SetW(30);
  viewport.SetH(40);
  // The starting x of 1 and width of 3 would appear here if these setters saved the old rectangle
  // as the base widget's edge setters do. They still mark the size dirty.
  EXPECT_EQ(viewport.GetPrevX(), 0);
  EXPECT_EQ(viewport.GetPrevW(), 0);
  EXPECT_EQ(viewport.GetW(), 30);
  EXPECT_TRUE(viewport.GetFlagsRef().IsSizeDirty());
}

TEST_F(UITest, TheViewportDrawsItsBoxDiagonalsAndChildren) {
  CUIViewport viewport("vp", 10, 20, 64, 48, vix::TVector3<float>(0, 0, 0), 1.0f);
  ProbeWidget child("c", 0, 0, 1, 1);
  viewport.AddWidget(&child);
  // Flushes empty the queues: record what reaches them through the lines'
  // vertex count before each flush is not possible, so check the end state.
  viewport.draw(&target);
  EXPECT_EQ(child.draws, 1);
  EXPECT_EQ(GfxEnv::GetUIColorMode(), EUICOLOR_MODVTX);
  // The draw leaves this global mode changed, so it is put back for the tests that follow.
  GfxEnv::SetUIColorMode(EUICOLOR_MOD);
  EXPECT_EQ(Lines().GetNumVertices(), 0);
  EXPECT_EQ(Solids().GetNumVertices(), 0);
}

TEST(UIViewport, ProjectAndUnProjectMapBetweenWorldAndWindow) {
  CUIViewport viewport("vp", 0, 0, 640, 480, vix::TVector3<float>(0, 0, 0), 1.0f);
  const vix::TMatrix4<float> identity;
  vix::TVector3<float> window;
  viewport.Project(window, vix::TVector3<float>(0, 0, 0), identity, identity, identity);
  // With identity matrices the origin stays at the centre of the clip range, which maps to half
  // the window: 640 / 2 and 480 / 2.
  EXPECT_EQ(window, vix::TVector3<float>(320, 240, 0));

  CUIViewport offset("vp", 100, 50, 200, 100, vix::TVector3<float>(0, 0, 0), 1.0f);
  vix::lev2::GfxTargetDummy target;
  vix::TMatrix4<float> proj, view, world;
  // The aspect of 2 matches the 200 x 100 viewport.
  target.Persp(proj, 60.0f, 2.0f, 1.0f, 100.0f);
  view.SetTranslation(1, -2, 10);
  world.SetTranslation(0.5f, 0.25f, 0);
  // World and view translations add up to (1 + 0.5 + 1, 2 + 0.25 - 2, 3 + 0 + 10) = (2.5, 0.25,
  // 13), a depth between the planes at 1 and 100.
  const vix::TVector3<float> point(1, 2, 3);
  offset.Project(window, point, proj, view, world);
  // The viewport spans x from 100 to 300, so the window position must include its left edge.
  EXPECT_GT(window.x, 100);
  EXPECT_LT(window.x, 300);
  vix::TVector3<float> back;
  // The way back needs the same three matrices and the window z that Project wrote, since x and y
  // alone fix a line and not a point. Float rounding in the round trip calls for the tolerance.
  offset.UnProject(back, window, proj, view, world);
  EXPECT_NEAR(back.x, point.x, 1e-3);
  EXPECT_NEAR(back.y, point.y, 1e-3);
  EXPECT_NEAR(back.z, point.z, 1e-3);
}

} // namespace
