// The widget base, the viewport and the debug font manager as the graphics
// layer uses them.
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/ui/ui.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace vix::lev2;

TEST(UIWidgetBase, RectangleFlagsAndKeyboardFocus) {
  CUIWidget widget("w", 10, 20, 30, 40);
  EXPECT_EQ(widget.GetX(), 10);
  EXPECT_EQ(widget.GetY(), 20);
  EXPECT_EQ(widget.GetW(), 30);
  EXPECT_EQ(widget.GetH(), 40);
  EXPECT_EQ(widget.GetX2(), 40);
  EXPECT_EQ(widget.GetY2(), 60);
  EXPECT_EQ(widget.GetName(), "w");
  EXPECT_EQ(widget.GetParent(), nullptr);
  // Enabled, owned, size dirty, vertical resize type 6.
  EXPECT_EQ(widget.GetFlagsRef().GetWord(), 0x1u | (1u << 11) | (1u << 12) | (6u << 7));
  EXPECT_FALSE(widget.HasKeyboardFocus());
  widget.GotKeyboardFocus();
  EXPECT_TRUE(widget.HasKeyboardFocus());
  widget.LostKeyboardFocus();
  EXPECT_FALSE(widget.HasKeyboardFocus());
  CUIEvent event;
  EXPECT_EQ(widget.UIEventHandler(&event), EUI_NOT_HANDLED);
  widget.draw(nullptr);
}

TEST(UIWidgetBase, ViewportKeepsItsClearColourAndDepth) {
  CUIViewport viewport("vp", 0, 0, 640, 480, vix::TVector3<float>(0.1f, 0.2f, 0.3f), 1.0f);
  EXPECT_EQ(viewport.GetClearColorRef().y, 0.2f);
  viewport.GetClearColorRef().x = 0.5f;
  EXPECT_EQ(viewport.GetClearColorRef().x, 0.5f);
  EXPECT_EQ(viewport.GetClearDepth(), 1.0f);
  EXPECT_EQ(viewport.GetTarget(), nullptr);
}

TEST(UIEventRecord, Defaults) {
  CUIEvent event;
  EXPECT_EQ(event.miEventCode, 0);
  EXPECT_EQ(event.miWord0, -1);
  EXPECT_EQ(event.mName, "NONE");
  EXPECT_EQ(event.miWord4, 3);
  EXPECT_EQ(event.mVec0.w, 0.0f);
}

// In a fresh process: frames of a device target earlier in this program
// make the default font.
TEST(FontManagerSeam, StartsWithoutFonts) {
  EXPECT_EXIT(
      {
        CFontMan& fonts = CFontMan::GetRef();
        std::exit(&fonts == &CFontMan::GetRef() && fonts.GetNumFonts() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RenderFrameInfoRecord, StartsEmpty) {
  RenderFrameInfo info;
  EXPECT_EQ(info.mpRenderer, nullptr);
  EXPECT_EQ(info.mpLightManager, nullptr);
  EXPECT_EQ(info.mpCameraData, nullptr);
}

} // namespace
