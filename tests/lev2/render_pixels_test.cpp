// The renderer on the Direct3D target, headless: renderables queued out of
// order draw in the order of their signed keys, the later one on top.
#include "lev2_dx_window.h"
#include "testing/test_renderer.h"

#include "vix/file/file_env.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;

// A band of the window's top half, from x0 to x1 in clip space, in one colour.
struct RenderBand {
  int32_t key;
  float x0, x1, y0;
  uint32_t color;
  std::unique_ptr<DynamicVertexBuffer<SVtxV12C4T8>> vb;
};

vixtest::OnePassRasterMaterial gRenderPixelMaterial;

void DrawRenderBand(RenderDrawContext&, GfxTarget* target, const CallbackRenderable* renderable) {
  auto* band = reinterpret_cast<RenderBand*>(renderable->mUserData);
  DynamicVertexBuffer<SVtxV12C4T8>& vb = *band->vb;
  vb.Reset();
  target->VtxBuf_Lock(vb, 0, 0);
  for (auto [x, y] : {std::pair{band->x0, 1.0f}, {band->x1, 1.0f}, {band->x0, band->y0},
                      {band->x0, band->y0}, {band->x1, 1.0f}, {band->x1, band->y0}})
    vb.AddVertex(SVtxV12C4T8(vix::TVector3<float>(x, y, 0), vix::TVector2<float>(0, 0), band->color));
  target->VtxBuf_UnLock(vb);
  target->BindMaterial(&gRenderPixelMaterial);
  target->DrawPrimitive(vb, EPRIM_TRIANGLES, 0, 0);
}

TEST(RendererPixels, OverlappingRenderablesDrawInKeyOrderTheLaterOnTop) {
  // The frame binds the default UI material, which the loader target makes
  // over the engine's shaders.
  GfxTargetDX* target = vixtest::Lev2DxWindow().target;
  constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                     kYellow = 0xFFFFFF00u;
  // Queued in this order; drawn by ascending signed key: yellow (negative,
  // the whole window), red, green, blue. A unsigned order would draw yellow
  // last, over everything.
  std::vector<RenderBand> bands;
  bands.push_back({20, -0.5f, 0.25f, 0.0f, kGreen, nullptr});   // pixels 16..39
  bands.push_back({30, 0.0f, 1.0f, 0.0f, kBlue, nullptr});      // pixels 32..63
  bands.push_back({-16, -1.0f, 1.0f, -1.0f, kYellow, nullptr}); // everything
  bands.push_back({10, -1.0f, 0.5f, 0.0f, kRed, nullptr});      // pixels 0..47
  for (RenderBand& band : bands)
    band.vb = std::make_unique<DynamicVertexBuffer<SVtxV12C4T8>>(6, 0, EPRIM_TRIANGLES);

  vixtest::TestRenderer renderer(target);
  const vix::TVector4<float> grey(0.25f, 0.25f, 0.25f, 1.0f);
  const uint32_t kGrey = target->CColor4ToU32(grey);
  target->SetClearColor(grey);
  target->BeginFrame();
  for (RenderBand& band : bands) {
    CallbackRenderable* renderable = renderer.QueueCallbackRenderable();
    renderable->mSortKey = uint32_t(band.key);
    renderable->mUserData = reinterpret_cast<uintptr_t>(&band);
    renderable->mRenderCallback = &DrawRenderBand;
  }
  EXPECT_EQ(vixtest::BackBufferPixel(8, 8), kGrey); // nothing drawn while queuing
  renderer.DrawQueue();
  EXPECT_EQ(renderer.GetQueueSize(), 0);
  struct Probe {
    int x, y;
    uint32_t color;
  };
  const Probe probes[] = {{8, 8, kRed},    {20, 8, kGreen}, {36, 8, kBlue}, {60, 8, kBlue},
                          {8, 40, kYellow}, {60, 40, kYellow}};
  for (const Probe& p : probes)
    EXPECT_EQ(vixtest::BackBufferPixel(p.x, p.y), p.color) << p.x << "," << p.y;
  target->EndFrame();
  target->SetClearColor(vix::TVector4<float>(0, 0, 0, 1));
  for (RenderBand& band : bands)
    target->VtxBuf_Release(*band.vb);
}

} // namespace
