// One frame of 10,000 indexed draws of small buffers through the Direct3D
// drawing target (one-pass material binding a raster state per pass), against
// the same draws and render states issued to the platform device directly.
#include <benchmark/benchmark.h>

#include "../tests/gfx/dx_window.h"

#include "vix/gfx/renderer/rendercontext.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/rtti/Class.h"

#include "platform/d3d9/buffer.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;
namespace pg = plat::gfx;

// Measures what the drawing target adds to a device call, by drawing the same small triangles
// through it and straight on the device. The fixture makes the buffers through the target, and the
// direct benchmark takes the device buffers out of them by handle, so both draw identical
// geometry. A third benchmark times a frame without draws, which shows how much of the target's
// time belongs to the frame itself. The two drawing benchmarks also report state calls per frame
// from the device's running counter.
constexpr int kDraws = 10000;
// Draws take the buffers in turn by i % kBuffers, so neighbouring draws never use the same pair.
// Over 10,000 draws, buffers 0 to 15 are drawn 157 times and the rest 156 times.
constexpr int kBuffers = 64;
constexpr uint32_t kWindowSize = 256;

struct Fixture {
  GfxWindow* window;
  GfxTargetDX* target;
  vixtest::OnePassRasterMaterial material;
  std::vector<std::unique_ptr<StaticVertexBuffer<SVtxV12C4T8>>> vbs;
  std::vector<std::unique_ptr<StaticIndexBuffer<unsigned short>>> ibs;
  pg::VertexDecl* decl = nullptr;

  Fixture() {
    vix::rtti::Class::InitializeClasses();
    const vixtest::DxWindow made = vixtest::MakeDxWindow(int(kWindowSize), int(kWindowSize), "bench");
    window = made.window;
    target = made.target;
    // The engine's shaders, so that the loader target makes the default
    // materials the frame binds.
    vixtest::UseEngineShaders(window, std::string(VIX_SOURCE_DIR) + "/data/");
    for (int i = 0; i < kBuffers; ++i) {
      auto vb = std::make_unique<StaticVertexBuffer<SVtxV12C4T8>>(3, 0, EPRIM_TRIANGLES);
      // Vertices can be added only between the lock and the unlock.
      target->VtxBuf_Lock(*vb, 0, 0);
      // Places the triangles on an 8 by 8 grid with steps of 0.25. Buffer 10 is in column 2, row
      // 1, so it starts at x -0.5, y -0.75. With sides of 0.2 the triangles do not touch, and the
      // furthest one ends at 0.95.
      const float x = float(i % 8) / 4.0f - 1.0f, y = float(i / 8) / 4.0f - 1.0f;
      for (auto [dx, dy] : {std::pair{0.f, 0.f}, {0.2f, 0.f}, {0.f, 0.2f}})
        vb->AddVertex(SVtxV12C4T8(vix::TVector3<float>(x + dx, y + dy, 0),
                                  vix::TVector2<float>(0, 0), 0xFF20A040u));
      target->VtxBuf_UnLock(*vb);
      auto ib = std::make_unique<StaticIndexBuffer<unsigned short>>(3);
      auto* indices = static_cast<unsigned short*>(target->IdxBuf_Lock(*ib, 0, 0));
      indices[0] = 0, indices[1] = 1, indices[2] = 2;
      target->IdxBuf_UnLock(*ib);
      vbs.push_back(std::move(vb));
      ibs.push_back(std::move(ib));
    }
    // Each offset is the sum of the sizes before it: three floats put the colour at 12, and its 4
    // bytes put the texture coordinates at 16.
    const pg::VertexElement elements[3] = {
        {0, 0, pg::DeclType::Float3, pg::DeclUsage::Position, 0},
        {0, 12, pg::DeclType::Color, pg::DeclUsage::Color, 0},
        {0, 16, pg::DeclType::Float2, pg::DeclUsage::TexCoord, 0}};
    // Used only by the direct benchmark, which has to set a declaration itself.
    GfxTargetDX::GetDevice()->CreateVertexDeclaration(elements, 3, &decl);
  }
};

Fixture& Get() {
  static Fixture* sFixture = new Fixture;
  return *sFixture;
}

void BM_FrameThroughTarget(benchmark::State& state) {
  Fixture& f = Get();
  // The device's counter keeps running, so its value is noted after the fixture is built and
  // subtracted at the end; setup calls are not counted.
  const uint64_t calls = GfxTargetDX::GetDevice()->GlStateCalls();
  for (auto _ : state) {
    f.target->BeginFrame();
    // Bound once for the whole frame; the draws below name only their buffers and primitive type.
    f.target->BindMaterial(&f.material);
    for (int i = 0; i < kDraws; ++i)
      f.target->DrawIndexedPrimitive(*f.vbs[i % kBuffers], *f.ibs[i % kBuffers], EPRIM_TRIANGLES, 0, 0);
    f.target->EndFrame();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  state.counters["gl_state_calls"] = benchmark::Counter(
      double(GfxTargetDX::GetDevice()->GlStateCalls() - calls) / double(state.iterations()));
}
BENCHMARK(BM_FrameThroughTarget)->Unit(benchmark::kMillisecond);

// The target's frame alone (begin, clear, immediate queues, end, present).
void BM_EmptyFrameThroughTarget(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    f.target->BeginFrame();
    f.target->EndFrame();
  }
}
BENCHMARK(BM_EmptyFrameThroughTarget)->Unit(benchmark::kMillisecond);

// The same render states the material's raster state maps to, per draw.
void SetRasterStates(pg::Device* d) {
  using R = pg::RenderState;
  // This list has to follow the raster state of the fixture's material. If only one of them
  // changes, the two frames no longer do the same work.
  d->SetRenderState(R::CullMode, pg::Cull::None);
  d->SetRenderState(R::ZWriteEnable, 1u);
  d->SetRenderState(R::StencilRef, 0u);
  d->SetRenderState(R::StencilMask, 0xFFFFFFFFu);
  d->SetRenderState(R::StencilPass, pg::StencilOp::Keep);
  d->SetRenderState(R::StencilFail, pg::StencilOp::Keep);
  d->SetRenderState(R::StencilFunc, pg::Cmp::Always);
  d->SetRenderState(R::StencilEnable, 0u);
  d->SetRenderState(R::AlphaTestEnable, 0u);
  // With depth testing off Direct3D writes no depth either, whatever ZWriteEnable says. Such
  // states are still set, because the cost of setting them is part of the comparison.
  d->SetRenderState(R::ZEnable, 0u);
  d->SetRenderState(R::AlphaBlendEnable, 0u);
  d->SetRenderState(R::ShadeMode, pg::Shade::Gouraud);
}

void BM_FrameOnDevice(benchmark::State& state) {
  Fixture& f = Get();
  pg::Device* d = GfxTargetDX::GetDevice();
  const uint64_t calls = d->GlStateCalls();
  for (auto _ : state) {
    d->BeginScene();
    // The whole window, as the target's frame sets it: the same pixels to fill.
    d->SetViewport(pg::Viewport{0, 0, kWindowSize, kWindowSize, 0.0f, 1.0f});
    // No rectangles are passed, so the clear covers the current viewport, which is why the
    // viewport is set first.
    d->Clear(0, nullptr, pg::kClearTarget | pg::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    for (int i = 0; i < kDraws; ++i) {
      // Repeated for every draw although the values do not change, to match a target that binds
      // the raster state on each pass.
      SetRasterStates(d);
      d->SetVertexDeclaration(f.decl);
      d->SetStreamSource(0, static_cast<pg::VertexBuffer*>(f.vbs[i % kBuffers]->GetHandle()), 0, 32);
      d->SetIndices(static_cast<pg::IndexBuffer*>(f.ibs[i % kBuffers]->GetHandle()));
      // One triangle uses three vertices and three indices, the full contents of each buffer pair.
      d->DrawIndexedPrimitive(pg::Primitive::TriangleList, 0, 0, 3, 0, 1);
    }
    d->EndScene();
    // Presenting stays inside the timed loop, since the target's frame includes it too.
    d->Present(nullptr, nullptr, d->GetWindow());
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  state.counters["gl_state_calls"] =
      benchmark::Counter(double(d->GlStateCalls() - calls) / double(state.iterations()));
}
BENCHMARK(BM_FrameOnDevice)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
