// What the Direct3D target's draws, viewports, scissors and clears put into
// the window's back buffer (64 x 48), read back pixel by pixel.
#include "dx_test_support.h"

#include "vix/lev2/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vix::lev2;
using namespace vixtest;
namespace pg = plat::gfx;
using vix::TVector3;
using vix::TVector4;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Clip-space coordinates of a pixel's centre (y counted from the top row).
float Cx(int px) { return -1.0f + (float(px) + 0.5f) * 2.0f / 64.0f; }
float Cy(int py) { return 1.0f - (float(py) + 0.5f) * 2.0f / 48.0f; }

using Pixels = std::vector<std::pair<int, int>>;

class DxPixelTest : public DxTargetTest {
protected:
  void TearDown() override {
    target->VtxBuf_Release(vb);
    DxTargetTest::TearDown();
  }
  void Fill(std::initializer_list<std::pair<float, float>> points) {
    FillVertices(target, vb, points, kGreen);
  }
  void ExpectPixels(const Pixels& on, const Pixels& off, uint32_t color = kGreen) {
    for (auto [x, y] : on)
      EXPECT_EQ(BackBufferPixel(x, y), color) << "on " << x << "," << y;
    for (auto [x, y] : off)
      EXPECT_EQ(BackBufferPixel(x, y), kBlack) << "off " << x << "," << y;
  }

  DynamicVertexBuffer<SVtxV12C4T8> vb{16, 0, EPRIM_TRIANGLES};
};

TEST_F(DxPixelTest, EveryPrimitiveTypeDrawsItsShape) {
  struct Case {
    const char* name;
    EPrimitiveType type;
    std::initializer_list<std::pair<float, float>> vertices;
    std::vector<unsigned short> indices; // empty: a plain draw
    float pointsize;
    Pixels on, off;
  };
  const std::initializer_list<std::pair<float, float>> corners = {
      {-1, 1}, {1, 1}, {1, -1}, {-1, -1}}; // TL, TR, BR, BL
  const Case cases[] = {
      {"triangles", EPRIM_TRIANGLES, {{-1, 1}, {1, 1}, {-1, -1}}, {}, 1,
       {{2, 2}, {2, 45}, {60, 1}}, {{60, 44}, {40, 30}}},
      {"quads", EPRIM_QUADS, {{-1, 1}, {0, 1}, {0, -1}, {-1, -1}}, {}, 1,
       {{2, 2}, {30, 45}, {2, 45}, {30, 2}}, {{40, 20}, {62, 46}}},
      {"triangle strip", EPRIM_TRIANGLESTRIP, {{-1, 1}, {0, 1}, {-1, -1}, {0, -1}}, {}, 1,
       {{2, 2}, {30, 45}}, {{40, 20}}},
      {"triangle fan", EPRIM_TRIANGLEFAN, {{0, 0}, {-1, 1}, {1, 1}, {1, -1}}, {}, 1,
       {{32, 2}, {62, 24}}, {{2, 40}, {20, 45}}},
      {"lines", EPRIM_LINES, {{Cx(0) - 0.02f, Cy(10)}, {1.0f, Cy(10)}}, {}, 1,
       {{1, 10}, {32, 10}, {62, 10}}, {{32, 9}, {32, 11}}},
      {"line strip", EPRIM_LINESTRIP, {{Cx(4), Cy(10)}, {Cx(60), Cy(10)}, {Cx(60), Cy(40)}}, {}, 1,
       {{32, 10}, {60, 30}}, {{32, 30}, {59, 30}}},
      {"points", EPRIM_POINTS, {{Cx(20) + 0.01f, Cy(20) - 0.01f}}, {}, 3,
       {{19, 19}, {20, 20}, {21, 21}}, {{23, 20}, {20, 23}}},
      {"indexed triangles", EPRIM_TRIANGLES, corners, {0, 1, 2}, 1,
       {{60, 2}, {62, 44}}, {{2, 45}, {10, 40}}},
      {"indexed triangle strip", EPRIM_TRIANGLESTRIP, corners, {0, 1, 3, 2}, 1,
       {{2, 2}, {62, 46}, {2, 45}}, {}},
      {"indexed lines", EPRIM_LINES,
       {{Cx(4), Cy(10)}, {Cx(60), Cy(10)}, {Cx(4), Cy(30)}, {Cx(60), Cy(30)}}, {2, 3}, 1,
       {{32, 30}}, {{32, 10}}},
      // Indexed points scale with the viewport height, as sprites do.
      {"indexed points", EPRIM_POINTS, {{Cx(10), Cy(10)}, {Cx(50) + 0.01f, Cy(30) - 0.01f}}, {1},
       3.0f / 48.0f, {{49, 29}, {50, 30}, {51, 31}}, {{10, 10}, {53, 30}}},
  };
  target->BeginFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->Clear(0, nullptr, pg::kClearTarget, kBlack, 1.0f, 0);
    Fill(c.vertices);
    material.RefRasterState().SetPointSize(c.pointsize);
    target->BindMaterial(&material);
    if (c.indices.empty()) {
      target->DrawPrimitive(vb, c.type, 0, 0);
    } else {
      StaticIndexBuffer<unsigned short> ib(int(c.indices.size()));
      auto* indices = static_cast<unsigned short*>(target->IdxBuf_Lock(ib, 0, 0));
      std::copy(c.indices.begin(), c.indices.end(), indices);
      target->IdxBuf_UnLock(ib);
      target->DrawIndexedPrimitive(vb, ib, c.type, 0, 0);
      target->IdxBuf_Release(ib);
    }
    ExpectPixels(c.on, c.off);
  }
  target->EndFrame();
}

// The viewport counts y from the top; scissor and clear rectangles count it
// from the bottom.
TEST_F(DxPixelTest, ViewportScissorAndClearRectanglesLandWhereTheyShould) {
  target->BeginFrame();
  const std::initializer_list<std::pair<float, float>> whole = {{-1, 1}, {1, 1}, {-1, -1},
                                                                {-1, -1}, {1, 1}, {1, -1}};
  // Viewport 16, 8, 16 x 16: pixels 16..31 across, 8..23 down.
  device->Clear(0, nullptr, pg::kClearTarget, kBlack, 1.0f, 0);
  Fill(whole);
  target->BindMaterial(&material);
  target->SetViewport(16, 8, 16, 16);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
  ExpectPixels({{16, 8}, {31, 23}, {24, 16}}, {{15, 8}, {32, 8}, {16, 7}, {16, 24}, {2, 40}});
  target->SetViewport(0, 0, 64, 48);

  // Scissor 8, 4, 16 x 8 from the bottom: rows 48 - 4 - 8 = 36 .. 43.
  device->Clear(0, nullptr, pg::kClearTarget, kBlack, 1.0f, 0);
  device->SetRenderState(pg::RenderState::ScissorTestEnable, 1u);
  target->SetScissor(8, 4, 16, 8);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
  ExpectPixels({{8, 36}, {23, 43}}, {{7, 36}, {24, 36}, {8, 35}, {8, 44}, {8, 4}});

  // A viewport widget sets both: viewport 10, 20, 16 x 16 (rows 20..35 from
  // the top) and the scissor rows 48 - 20 - 16 = 12 .. 27; both apply.
  device->Clear(0, nullptr, pg::kClearTarget, kBlack, 1.0f, 0);
  CUIViewport widget("vp", 10, 20, 16, 16, TVector3<float>(1, 0, 0), 1.0f);
  target->SetViewportFromWidget(&widget);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
  ExpectPixels({{10, 20}, {25, 27}}, {{10, 19}, {10, 28}, {9, 24}, {26, 24}});
  device->SetRenderState(pg::RenderState::ScissorTestEnable, 0u);
  target->SetViewport(0, 0, 64, 48);

  // ClearViewport clears the widget's rectangle counted from the bottom: rows
  // 48 - 20 - 16 = 12 .. 27, in the widget's colour.
  device->Clear(0, nullptr, pg::kClearTarget, kBlack, 1.0f, 0);
  target->ClearViewport(&widget);
  ExpectPixels({{10, 12}, {25, 27}}, {{10, 11}, {10, 28}, {9, 20}, {26, 20}}, 0xFFFF0000u);
  target->EndFrame();
}

// The target's scissor test holds for the draws that follow until it is
// turned off, and every frame begins with it off.
TEST_F(DxPixelTest, TheScissorTestHoldsUntilTurnedOffOrTheFrameEnds) {
  const std::initializer_list<std::pair<float, float>> whole = {{-1, 1}, {1, 1}, {-1, -1},
                                                                {-1, -1}, {1, 1}, {1, -1}};
  const Pixels inside = {{8, 36}, {23, 43}}, outside = {{7, 36}, {24, 36}, {8, 35}, {8, 44}, {40, 10}};
  target->BeginFrame();
  device->Clear(0, nullptr, pg::kClearTarget, kBlack, 1.0f, 0);
  Fill(whole);
  target->BindMaterial(&material);
  target->SetScissor(8, 4, 16, 8);
  target->SetScissorTest(true);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
  ExpectPixels(inside, outside);
  target->SetScissorTest(false);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
  ExpectPixels(inside, {});
  for (auto [x, y] : outside)
    EXPECT_EQ(BackBufferPixel(x, y), kGreen) << x << "," << y;
  target->SetScissorTest(true);
  target->EndFrame();

  target->BeginFrame();
  device->Clear(0, nullptr, pg::kClearTarget, kBlack, 1.0f, 0);
  target->BindMaterial(&material);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
  for (auto [x, y] : outside)
    EXPECT_EQ(BackBufferPixel(x, y), kGreen) << "next frame " << x << "," << y;
  target->EndFrame();
}

// A colour clear of a rectangle (y from the top) sets all four channels of
// its pixels and no others; a scissor test that is on limits it too.
TEST_F(DxPixelTest, AColourClearOfARectangleSetsItsPixelsOnly) {
  target->BeginFrame();
  device->Clear(0, nullptr, pg::kClearTarget, kBlack, 1.0f, 0);
  target->ClearColorRect(8, 4, 16, 8, TVector4<float>(1, 0, 0, 0));
  ExpectPixels({{8, 4}, {23, 11}, {15, 8}}, {{7, 4}, {24, 4}, {8, 3}, {8, 12}}, 0x00FF0000u);
  target->SetScissor(0, 0, 64, 40); // rows 8 .. 47
  target->SetScissorTest(true);
  target->ClearColorRect(30, 4, 8, 8, TVector4<float>(0, 0, 1, 1));
  target->SetScissorTest(false);
  ExpectPixels({{30, 8}, {37, 11}}, {{30, 7}, {30, 4}, {38, 8}}, kBlue);
  target->EndFrame();
}

TEST_F(DxPixelTest, FramesClearToTheClearColourWhileFlagged) {
  target->SetClearColor(TVector4<float>(0, 0, 1, 1));
  target->BeginFrame();
  EXPECT_EQ(BackBufferPixel(30, 30), 0xFF0000FFu);
  target->EndFrame();
  target->SetClearAtBeginFrame(false);
  target->SetClearColor(TVector4<float>(1, 0, 0, 1));
  target->BeginFrame();
  EXPECT_EQ(BackBufferPixel(30, 30), 0xFF0000FFu); // left as it was
  target->EndFrame();
  target->SetClearAtBeginFrame(true);
  target->SetClearColor(TVector4<float>(0, 0, 0, 1));
}

// While the device is lost nothing is drawn; the frame after the reset draws
// again.
TEST_F(DxPixelTest, ALostDeviceCycleDrawsAgainAfterTheReset) {
  vixtest::RecordingWidget widget;
  Env().window->SetRootWidget(&widget);
  widget.on_draw = [&](GfxTarget* t) {
    Fill({{-1, 1}, {0, 1}, {-1, -1}, {-1, -1}, {0, 1}, {0, -1}}); // left half
    t->BindMaterial(&material);
    t->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
  };
  target->SetClearColor(TVector4<float>(0, 0, 1, 1));
  target->Draw();
  EXPECT_EQ(widget.draws, 1);
  EXPECT_EQ(BackBufferPixel(10, 10), kGreen);
  EXPECT_EQ(BackBufferPixel(50, 10), 0xFF0000FFu);

  device->SimulateLost(true);
  target->Draw();
  target->Draw();
  EXPECT_EQ(widget.draws, 1); // nothing drawn while lost
  device->SimulateLost(false);
  target->SetClearColor(TVector4<float>(1, 0, 0, 1));
  target->Draw(); // resets and draws
  EXPECT_EQ(widget.draws, 2);
  EXPECT_TRUE(target->IsValid());
  EXPECT_EQ(BackBufferPixel(10, 10), kGreen);
  EXPECT_EQ(BackBufferPixel(50, 10), 0xFFFF0000u);
  Env().window->SetRootWidget(nullptr);
  target->SetClearColor(TVector4<float>(0, 0, 0, 1));
}

} // namespace
