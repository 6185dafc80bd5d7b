// Widgets and the performance display drawn headless through a window
// target's frame (GfxTarget::Draw) with a viewport as the root widget, read
// back from the device's back buffer (rows from the top). Immediate lines
// land one pixel up and left of their coordinate (a line at x = 17 fills
// column 16), and the filled boxes of a flush go down after its lines.
#include "lev2_dx_window.h"
#include "perf_testing.h"

#include "vix/kernel/perf_item.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/ui/ui.h"
#include "vix/lev2/ui/uitile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace vix::lev2;
using V3 = vix::TVector3<float>;
using V4 = vix::TVector4<float>;

constexpr int kPixW = 64, kPixH = 48; // the program window's size
constexpr uint32_t kPixClear = 0x3F3F3Fu; // the clear colour 0.25
constexpr uint32_t kPixGrey = 0x7F7F7Fu;  // medium grey, filled
constexpr uint32_t kPixBlack = 0x000000u;
constexpr uint32_t kPixWhite = 0xFFFFFFu;
constexpr uint32_t kPixGreen = 0x00FF00u;

struct PixFrame {
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * kPixW + size_t(x)] & 0xFFFFFFu; }
};

// Channels within 3 of each other.
bool PixNear(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3)
      return false;
  return true;
}

// The grey gradient of an idle box (greys 0.33 to 0.38 at alpha 0.6 over
// what the frame drew before): grey, every channel alike, not tinted.
bool PixIdleGradient(uint32_t p) {
  const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r == g && g == b && r >= 0x50 && r <= 0x68;
}

// A debug-font page whose every texel is opaque white: each glyph shows as
// its whole 6 x 12 cell.
CTexture* PixGlyphTexture() {
  static CTexture* sTexture = [] {
    CTexture* texture = CTexture::CreateBlank(78, 96, 0);
    std::vector<uint8_t>& texels = texture->RefUploadBuffer();
    std::fill(texels.begin(), texels.end(), uint8_t(0xFF));
    texture->SetDirty(true);
    return texture;
  }();
  return sTexture;
}

// One frame of the program's window with the viewport as its root widget. The
// debug fonts are the frame's own: the default font is made on the window's
// target with the white page (the font texture asset may have been loaded
// for a null target by an earlier test) and released after the frame.
PixFrame PixDrawFrame(CUIViewport& root) {
  vixtest::DxWindow& window = vixtest::Lev2DxWindow();
  window.target->SetClearColor(V4(0.25f, 0.25f, 0.25f, 1));
  CFontMan::AddDefaultFont(window.target);
  CFontMan::GetRef().GetCurrentFont()->GetMaterial()->SetTexture(
      ETEXDEST_DIFFUSE, TextureContext(PixGlyphTexture(), 1.0f, 1.0f));
  window.window->SetRootWidget(&root);
  window.target->Draw();
  window.window->SetRootWidget(nullptr);
  PixFrame frame{vixtest::BackBufferPixels(kPixW, kPixH)};
  CFontMan::Reset(window.target);
  EXPECT_EQ(frame.pixels.size(), size_t(kPixW * kPixH));
  return frame;
}

class UIDrawPixels : public ::testing::Test {
protected:
  void SetUp() override {
    mSavedColor = GfxEnv::GetRef()->GetColor();
    mSavedMode = GfxEnv::GetUIColorMode();
  }
  void TearDown() override {
    GfxEnv::GetRef()->SetColor(mSavedColor);
    GfxEnv::SetUIColorMode(mSavedMode);
    CUIWidget::SetUIMatrixTarget(nullptr);
  }

private:
  V4 mSavedColor;
  EUIColorMode mSavedMode = EUICOLOR_MOD;
};

// A tile split by a vertical bar under the viewport, with two boxes: "l"
// entered (the highlight gradient), "r" idle (the grey gradient).
//
// Layout: the viewport gives the tile its own x and width; the tile gives the
// first box its width c = 40 and the second the rest after the 7-pixel bar:
// "l" (0, 8, 40, 40), bar x 40..46 from y 8 to 48, "r" (47, 8, 17, 40). Each
// box draws its frame, outline and name once, in its own rectangle.
TEST_F(UIDrawPixels, ATileShowsItsBoxesBarAndOutlinesAtTheirWindowPixels) {
  CUIViewport root("root", 0, 0, kPixW, kPixH, V3(0, 0, 0), 1.0f);
  CUITile tile("tile", 0, 8, kPixW, 40, CUITile::ETYPE_VERTICAL_BAR);
  CUIBox left("l", 0, 8, 40, 40);
  CUIBox right("r", 40, 8, 10, 40);
  for (CUIWidget* w : {static_cast<CUIWidget*>(&tile), static_cast<CUIWidget*>(&left),
                       static_cast<CUIWidget*>(&right)})
    w->GetFlagsRef().SetOwned(false);
  tile.AddWidget(&left);
  tile.AddWidget(&right);
  root.AddWidget(&tile);
  root.resize();
  tile.resize(); // the bar is placed before the tile's first draw
  ASSERT_EQ(left.GetW(), 40);
  ASSERT_EQ(right.GetX(), 47);
  ASSERT_EQ(right.GetW(), 17);
  ASSERT_EQ(tile.GetBarLeft(), 40);
  ASSERT_EQ(tile.GetBarRight(), 46);
  left.Enter();
  GfxEnv::GetRef()->SetColor(V4(0, 1, 0, 1)); // the viewport's diagonals
  const PixFrame f = PixDrawFrame(root);

  // The names, centred with the debug font's 6-pixel cells, 4 pixels below
  // each box's top: "l" at 0 + 40/2 - 3 = 17, "r" at 47 + 17/2 - 3 = 52; each
  // glyph its whole cell, once.
  auto inName = [](int x, int y) { return y >= 12 && y < 24 && ((x >= 17 && x < 23) || (x >= 52 && x < 58)); };
  for (int y = 0; y < kPixH; ++y)
    for (int x = 0; x < kPixW; ++x)
      EXPECT_EQ(f.At(x, y) == kPixWhite, inName(x, y)) << x << "," << y << ": " << std::hex << f.At(x, y);

  for (int y = 9; y < 47; ++y) {
    // "l": the highlight gradient in red, its right edge in medium grey (the
    // fill of a flush goes down after its lines and covers the left edges).
    for (int x = 1; x < 39; ++x)
      if (!inName(x, y)) {
        EXPECT_EQ(f.At(x, y), 0xFF0000u) << x << "," << y << ": " << std::hex << f.At(x, y);
      }
    EXPECT_TRUE(PixNear(f.At(39, y), kPixGrey)) << y << ": " << std::hex << f.At(39, y);
    // "r": the grey gradient in its own frame, its right edge medium grey.
    for (int x = 48; x < 63; ++x)
      if (!inName(x, y)) {
        EXPECT_TRUE(PixIdleGradient(f.At(x, y))) << x << "," << y << ": " << std::hex << f.At(x, y);
      }
    EXPECT_TRUE(PixNear(f.At(63, y), kPixGrey)) << y << ": " << std::hex << f.At(63, y);
  }
  // Both boxes' bottom edges in black along their bottom row.
  for (int x = 1; x < 39; ++x)
    EXPECT_EQ(f.At(x, 47), kPixBlack) << x;
  for (int x = 48; x < 63; ++x)
    EXPECT_EQ(f.At(x, 47), kPixBlack) << x;

  // The bar between them: filled medium grey over x 40..45 below its black
  // top edge.
  for (int x = 40; x < 46; ++x) {
    EXPECT_EQ(f.At(x, 7), kPixBlack) << x;
    for (int y : {8, 20, 46})
      EXPECT_TRUE(PixNear(f.At(x, y), kPixGrey)) << x << "," << y << ": " << std::hex << f.At(x, y);
  }

  // The viewport above the tile: filled medium grey with its diagonals in
  // the environment colour: the one from the top right corner passes y = 2
  // near x = 61, the one from the top left corner near x = 2.
  EXPECT_TRUE(PixNear(f.At(30, 3), kPixGrey)) << std::hex << f.At(30, 3);
  for (int diagonal_x : {2, 61}) {
    bool green = false;
    for (int x = diagonal_x - 2; x <= diagonal_x + 2; ++x)
      green = green || f.At(x, 2) == kPixGreen;
    EXPECT_TRUE(green) << "diagonal near " << diagonal_x << ",2";
  }
}

// A viewport drawing only the performance display, as the game's viewport
// does at the end of its draw.
class PerfViewport : public CUIViewport {
public:
  PerfViewport() : CUIViewport("perf", 0, 0, kPixW, kPixH, V3(0, 0, 0), 1.0f) {}
  void draw(GfxTarget* target) override { vix::CPerformanceTracker::Draw(target); }
};

// The root item's time is what it has gathered since the interval opened.
// An item timed over at least 8 ticks right after the interval opens (the
// root's interval closed right after it) takes at least 8/10 of the root's
// time; nothing else runs in between, so the root (always first, the whole
// width) and that item are the two rows.
TEST_F(UIDrawPixels, ThePerformanceBarsAddTheirGreenAtTheirRows) {
  vix::CPerformanceItem item("ui pixels item");
  vix::CPerformanceTracker::AddItem(&item);
  vix::CPerformanceTracker::Calculate();
  perftest::TimeOverTicks(item, 8);
  vix::CPerformanceTracker::GetRef().GetRoot().Exit();
  PerfViewport root;
  const PixFrame f = PixDrawFrame(root);
  vix::CPerformanceTracker::RemoveItem(&item);

  // Row k: from y = H - 24 - 16k + 1 down to H - 8 - 16k - 1, from x = 9 to
  // f (W - 8) + 8 - 1. The clear colour plus (0, 0.5, 0).
  const uint32_t bar = 0x40BF40u;
  auto rowTop = [](int k) { return kPixH - 24 - 16 * k + 1; };
  auto rowBottom = [](int k) { return kPixH - 8 - 16 * k - 1; }; // exclusive
  auto isBar = [&](int x, int y) { return PixNear(f.At(x, y), bar); };
  for (int k : {0, 1}) {
    // The timing lines start at x = 12 and the memory lines at x = 40 on
    // rows the bars share: the bars' left columns and their text-free rows.
    for (int y = rowTop(k); y < rowBottom(k); ++y)
      for (int x = 9; x < 12; ++x)
        EXPECT_TRUE(isBar(x, y)) << k << ": " << x << "," << y << ": " << std::hex << f.At(x, y);
    const int textfree = k == 0 ? rowBottom(k) - 1 : rowTop(k);
    // The item's bar reaches at least 8/10 of 56 + 7; its text-free row
    // ends where the first memory line starts.
    const int right = k == 0 ? kPixW - 1 : 40;
    for (int x = 9; x < right; ++x)
      EXPECT_TRUE(isBar(x, textfree)) << k << ": " << x << "," << textfree << ": " << std::hex
                                      << f.At(x, textfree);
    EXPECT_EQ(f.At(8, rowTop(k)), kPixClear) << k;
    EXPECT_EQ(f.At(8, rowBottom(k) - 1), kPixClear) << k;
  }
  // The root's bar ends at x = 63; no third row; nothing between the rows
  // or below them.
  EXPECT_EQ(f.At(kPixW - 1, rowBottom(0) - 1), kPixClear);
  for (int x = 9; x < 12; ++x) {
    for (int y : {rowBottom(1), rowTop(0) - 1, rowBottom(0)})
      EXPECT_EQ(f.At(x, y), kPixClear) << x << "," << y;
    for (int y = 0; y < rowTop(1) - 1; ++y)
      EXPECT_EQ(f.At(x, y), kPixClear) << x << "," << y;
  }
  for (int y = rowBottom(0); y < kPixH; ++y)
    for (int x = 0; x < kPixW; ++x)
      EXPECT_EQ(f.At(x, y), kPixClear) << x << "," << y;
}

} // namespace
