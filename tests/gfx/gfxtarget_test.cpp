// The drawing target's frame: Draw, the base BeginFrame and EndFrame, event
// forwarding, colour packing and the target's performance item.
#include "gfx_test_support.h"

#include "../testing/death.h"
#include "vix/kernel/perf_item.h"
#include "vix/lev2/gfx/gfxbuffer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace vix::lev2;
using vixtest::RecordingTarget;
using vixtest::RecordingWidget;

// Gives each test a 320 by 240 window whose root widget records what reaches it, and the window's
// drawing context as a RecordingTarget. The base fixture is set up before the window and torn down
// after it. The target pointer is borrowed from the window and is not deleted here, so tests must
// not use it once the window is gone.
class GfxTargetTest : public vixtest::GfxTest {
protected:
  void SetUp() override {
    GfxTest::SetUp();
    window = std::make_unique<GfxWindow>(0, 0, 320, 240, "frame");
    window->SetRootWidget(&widget);
    target = vix::rtti::downcast<RecordingTarget*>(window->GetContext());
  }
  void TearDown() override {
    window.reset();
    GfxTest::TearDown();
  }

  // Called after a frame to show that each push was matched by a pop; a depth left above zero
  // would carry over into the next frame.
  void ExpectAllStacksAtZero() {
    EXPECT_EQ(target->GetMStackDepth(), 0);
    EXPECT_EQ(target->GetVStackDepth(), 0);
    EXPECT_EQ(target->GetPStackDepth(), 0);
    EXPECT_EQ(target->GetModColorStackDepth(), 0);
    EXPECT_EQ(target->GetViewportStackDepth(), 0);
  }

  RecordingWidget widget;
  std::unique_ptr<GfxWindow> window;
  RecordingTarget* target = nullptr;
};

TEST_F(GfxTargetTest, ConstructionDefaults) {
  EXPECT_TRUE(target->IsFullScreen());
  EXPECT_TRUE(target->IsValid());
  EXPECT_TRUE(target->IsClearAtBeginFrame());
  EXPECT_FALSE(target->IsOffscreen());
  // A new target reports an open frame before any BeginFrame. After the first Draw the flag is
  // false.
  EXPECT_TRUE(target->IsFrameOpen());
  EXPECT_EQ(target->GetFrameCounter(), 0);
  EXPECT_EQ(target->GetCurMaterial(), nullptr);
  // The modulation colour starts as black with full alpha; BeginFrame later makes its red 1.
  EXPECT_EQ(target->RefModColor().x, 0.0f);
  EXPECT_EQ(target->RefModColor().w, 1.0f);
  EXPECT_EQ(target->GetClearColor().x, 0.0f);
  EXPECT_EQ(target->GetClearColor().w, 1.0f);
  EXPECT_EQ(target->GetRenderFrameInfo(), nullptr);
  EXPECT_EQ(target->GetPickState(), 0);
  EXPECT_FALSE(target->IsLoading());
  EXPECT_EQ(target->GetUIOrthoProjectionMatrix(), vix::TMatrix4<float>());
  ExpectAllStacksAtZero();

  // Every target gets the next index.
  GfxBuffer other(nullptr, 0, 0, 4, 4, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "other");
  // Holds only while no other target is created between the fixture's window and this buffer,
  // since the index counts up across targets.
  EXPECT_EQ(other.GetContext()->GetTargetIndex(), target->GetTargetIndex() + 1);
}

// Draw pops its stacks and releases the lock before it returns, so the callback copies matrix,
// material, depths and lock state while the frame is running, and the checks follow afterwards.
TEST_F(GfxTargetTest, DrawRunsTheUserInterfacePassAndCountsFrames) {
  int depth_m = -1, depth_p = -1;
  vix::TMatrix4<float> projection;
  GfxMaterial* material = nullptr;
  bool locked = false;
  widget.on_draw = [&](GfxTarget* t) {
    depth_m = t->GetMStackDepth();
    depth_p = t->GetPStackDepth();
    projection = t->RefPMatrix();
    material = t->GetCurMaterial();
    locked = GfxEnv::GetRef()->GetGlobalLock().IsLocked();
  };
  target->Draw();
  EXPECT_EQ(widget.draws, 1);
  EXPECT_EQ(target->begin_frames, 1);
  EXPECT_EQ(target->end_frames, 1);
  EXPECT_EQ(target->GetFrameCounter(), 1);
  EXPECT_EQ(depth_m, 1);
  EXPECT_EQ(depth_p, 2); // the frame's identity, then the UI projection
  vix::TMatrix4<float> expected;
  // The UI projection takes its extent from the window, 320 wide and 240 high, so it changes with
  // the size given in SetUp.
  expected.Ortho(0, 320, 0, 240, 0, 1);
  EXPECT_EQ(projection, expected);
  EXPECT_EQ(target->GetUIProjection(), expected);
  EXPECT_EQ(material, GfxEnv::GetDefaultUIMaterial());
  EXPECT_TRUE(locked);
  EXPECT_FALSE(GfxEnv::GetRef()->GetGlobalLock().IsLocked());
  ExpectAllStacksAtZero();
  EXPECT_FALSE(target->IsFrameOpen());

  // A second frame shows that the counter adds up and that the first one left nothing behind that
  // blocks drawing.
  target->Draw();
  EXPECT_EQ(target->GetFrameCounter(), 2);
  EXPECT_EQ(widget.draws, 2);
}

// Validity guards the widget pass alone. BeginFrame, EndFrame and the frame counter still run, so
// a rising counter does not prove that anything was drawn.
TEST_F(GfxTargetTest, AnInvalidTargetSkipsTheUserInterfacePassOnly) {
  target->SetValid(false);
  target->Draw();
  EXPECT_EQ(widget.draws, 0);
  EXPECT_EQ(target->begin_frames, 1);
  EXPECT_EQ(target->end_frames, 1);
  EXPECT_EQ(target->GetFrameCounter(), 1);
  ExpectAllStacksAtZero();
}

TEST_F(GfxTargetTest, WithoutRootWidgetTheFrameStillRuns) {
  window->SetRootWidget(nullptr);
  target->Draw();
  EXPECT_EQ(target->GetFrameCounter(), 1);
  EXPECT_EQ(target->begin_frames, 1);
  ExpectAllStacksAtZero();
}

// The widget draws from inside its own draw callback. Without the nesting guard that call would
// reach the widget again and recurse without end.
TEST_F(GfxTargetTest, ANestedDrawReturnsAtOnce) {
  int nested_frames = -1;
  widget.on_draw = [&](GfxTarget* t) {
    EXPECT_EQ(GfxTarget::GetDrawNesting(), 1);
    t->Draw();
    // Reads 0 because the outer frame is not counted until its widget pass is over. The starting
    // value of -1 would show that this line was not reached.
    nested_frames = t->GetFrameCounter();
  };
  target->Draw();
  EXPECT_EQ(nested_frames, 0); // the nested call counted nothing
  EXPECT_EQ(widget.draws, 1);
  EXPECT_EQ(target->begin_frames, 1);
  EXPECT_EQ(target->GetFrameCounter(), 1);
  // The early return must leave both the nesting count and the global lock balanced, or later
  // draws would be refused or blocked.
  EXPECT_EQ(GfxTarget::GetDrawNesting(), 0);
  EXPECT_FALSE(GfxEnv::GetRef()->GetGlobalLock().IsLocked());
}

// Dirties the per-frame values first, since a reset of values that are still at their defaults
// would prove nothing.
TEST_F(GfxTargetTest, BeginFrameResetsPerFrameStateAndEndFrameRestoresTheStacks) {
  target->AddPrimitiveCount(12);
  int dummy = 0;
  target->SetPickObject(&dummy);
  target->SetLastCommittedFxMaterial(&ui_material);
  for (int field = 0; field < ERASTER_NUMFIELDS; ++field)
    target->SetRasterOverride(ERasterField(field), true);

  target->BeginFrame();
  EXPECT_EQ(target->GetPrimitiveCount(), 0);
  EXPECT_EQ(target->GetPickObject(), nullptr);
  EXPECT_EQ(target->GetLastCommittedFxMaterial(), nullptr);
  EXPECT_EQ(target->GetCurrentDrawContext(), nullptr);
  for (int field = 0; field < ERASTER_NUMFIELDS; ++field)
    EXPECT_FALSE(target->GetRasterOverride(ERasterField(field))) << field;
  EXPECT_EQ(target->GetCurMaterial(), GfxEnv::GetDefaultUIMaterial());
  EXPECT_EQ(target->GetMStackDepth(), 1);
  EXPECT_EQ(target->GetVStackDepth(), 1);
  // One here, against two inside the widget's draw: the UI projection is pushed by the widget pass
  // and not by BeginFrame.
  EXPECT_EQ(target->GetPStackDepth(), 1);
  EXPECT_EQ(target->GetModColorStackDepth(), 1);
  EXPECT_EQ(target->RefModColor().x, 1.0f);
  EXPECT_EQ(target->RefMMatrix(), vix::TMatrix4<float>());

  // Pushes inside the frame are popped before its end.
  target->PushMMatrix(vix::TMatrix4<float>());
  target->PopMMatrix();
  target->EndFrame();
  ExpectAllStacksAtZero();
  EXPECT_EQ(target->GetCurMaterial(), GfxEnv::GetDefaultUIMaterial()); // EndFrame keeps the current material
}

// Takes the chain from target to owner window to root widget apart one link at a time. A missing
// link must answer "not handled" and must not be followed.
TEST_F(GfxTargetTest, EventsGoToTheRootWidget) {
  CUIEvent event;
  EXPECT_EQ(target->UIEventHandler(&event), EUI_HANDLED);
  EXPECT_EQ(widget.last_event, &event);
  window->SetRootWidget(nullptr);
  EXPECT_EQ(target->UIEventHandler(&event), EUI_NOT_HANDLED);
  target->SetOwner(nullptr);
  EXPECT_EQ(target->UIEventHandler(&event), EUI_NOT_HANDLED);
}

TEST_F(GfxTargetTest, BaseColourPackingIsRGBA) {
  // Red sits in the top byte and alpha in the lowest, so red with full alpha packs to 0xFF0000FF.
  // The components are just 0 and 1, which convert exactly, so the way back can be compared
  // without a tolerance.
  struct Case {
    vix::TVector4<float> colour;
    uint32_t word;
  } cases[] = {
      {{1, 0, 0, 1}, 0xFF0000FFu},
      {{0, 1, 0, 0}, 0x00FF0000u},
      {{0, 0, 1, 0}, 0x0000FF00u},
      {{0, 0, 0, 1}, 0x000000FFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(target->CColor4ToU32(c.colour), c.word);
    const vix::TVector4<float> back = target->U32ToCColor4(c.word);
    EXPECT_EQ(back.x, c.colour.x);
    EXPECT_EQ(back.w, c.colour.w);
  }
  // A three-component colour packs with full alpha: blue fills the second lowest byte and alpha
  // the lowest, giving 0x0000FFFF. Unpacking to three components drops that byte.
  EXPECT_EQ(target->CColor3ToU32(vix::TVector3<float>(0, 0, 1)), 0x0000FFFFu);
  const vix::TVector3<float> rgb = target->U32ToCColor3(0x00FF00FFu);
  EXPECT_EQ(rgb.y, 1.0f);
  EXPECT_EQ(rgb.x, 0.0f);
}

TEST_F(GfxTargetTest, BaseSlotsAnswerAsDocumented) {
  EXPECT_EQ(target->ReservedSlot79(), 0);
  DisplayList* list = nullptr;
  // The pointer is null before and after, so callers must be ready for a target that creates no
  // display list.
  target->DisplayListCreate(list);
  EXPECT_EQ(list, nullptr);
}

///////////////////////////////////////////////////////////////////////////////

TEST(GfxTargetPerformance, ADestroyedTargetLeavesTheTracker) {
  // The tracker is shared by the whole process, so the test compares against the size it finds and
  // does not assume an empty list.
  const size_t before = vix::CPerformanceTracker::GetItemList().size();
  std::string name;
  {
    GfxTargetDummy target;
    name = target.GetPerformanceItem().GetName();
    EXPECT_EQ(name.rfind("<target:", 0), 0u);
    // The part after the prefix varies from target to target, so only the length is compared:
    // eight characters between the colon and the closing bracket, 17 in all.
    EXPECT_EQ(name.size(), std::string("<target:12345678>").size());
    const auto& items = vix::CPerformanceTracker::GetItemList();
    // The list holds addresses of items that live inside their targets, so a target must take its
    // item out before its memory goes away.
    EXPECT_NE(std::find(items.begin(), items.end(), &target.GetPerformanceItem()), items.end());
    EXPECT_EQ(items.size(), before + 1);
  }
  EXPECT_EQ(vix::CPerformanceTracker::GetItemList().size(), before);
  // Many targets made and destroyed, then a calculation over the tracker:
  // no item of a dead target is left to walk (AddressSanitizer would see it).
  for (int i = 0; i < 8; ++i) {
    auto* target = new GfxTargetDummy;
    delete target;
  }
  vix::CPerformanceTracker::Calculate();
  EXPECT_EQ(vix::CPerformanceTracker::GetItemList().size(), before);
}

} // namespace
