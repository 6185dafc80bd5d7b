// A frame of 10,000 callback renderables with mixed signed keys on a window
// target: each callback draws one small quad buffer through the one-pass solid
// material ("modcolor") with its own modulation colour. The renderer's frame
// (queue, sort, draw) is measured against a plain OpenGL loop issuing the same
// 10,000 draws in the same order with the same program, one uniform change per
// draw, in the same context and frame. Queuing and sorting alone are measured
// too, to give their share of the frame.
//
// Both frames are checked once before measuring: they must leave the same
// pixels in the back buffer and draw into the same viewport, or every
// benchmark reports an error instead of a figure. The plain loop gives the
// device back the GL bindings it changed, so the device's own record of them
// stays true.
//
// The software rasteriser records every draw's state in command memory it
// allocates anew each frame: about 48 MB for this frame, 5 KB a draw, the
// same in both frames. With the C library's default limits that memory goes
// back to the system at every frame's end and is faulted in again by the
// next one, which costs more than the draws and varies from run to run by a
// factor of three; the program raises those limits once, for both frames.
#include <benchmark/benchmark.h>

#include "../tests/gfx/dx_window.h"
#include "../tests/testing/test_renderer.h"

#include "vix/gfx/renderer/rendercontext.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/math/vector.h"
#include "vix/rtti/Class.h"

#include "platform/d3d9/gl.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <malloc.h>

namespace {

using namespace vix::lev2;

constexpr int kFrameDraws = 10000;
constexpr int kFrameQuads = 64;
constexpr int kFrameSize = 256;

struct FrameDraw {
  int quad;
  vix::TVector4<float> color;
  GfxMaterial* material;
  StaticVertexBuffer<SVtxV12C4T8>* vb;
};

// The GL names the plain loop changes and gives back to the device, which
// keeps its own record of what is bound.
struct FrameGlBindings {
  GLint program = 0, vao = 0, arrayBuffer = 0;
  void Save() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  }
  void Restore() const {
    glUseProgram(GLuint(program));
    glBindVertexArray(GLuint(vao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
  }
};

struct FrameFixture {
  vixtest::DxWindow window{};
  GfxTargetDX* target = nullptr;
  std::unique_ptr<GfxMaterial3DSolid> material;
  std::unique_ptr<vixtest::TestRenderer> renderer;
  std::vector<std::unique_ptr<StaticVertexBuffer<SVtxV12C4T8>>> quads;
  std::vector<FrameDraw> draws;  // in queuing order
  std::vector<int32_t> keys;     // in queuing order
  std::vector<int> drawOrder;    // the order the renderer draws them in
  // The plain loop: the material's own program, one buffer and vertex array
  // per quad with the same vertices and attributes.
  GLuint program = 0;
  GLint modcolor = -1, mvp = -1;
  std::array<float, 16> mvpValue{};
  std::vector<GLuint> glQuadBuffers, glQuadArrays;
  std::string error;
  std::array<GLint, 4> viewportThroughRenderer{}, viewportPlain{};

  FrameFixture() {
    vix::rtti::Class::InitializeClasses();
    window = vixtest::MakeDxWindow(kFrameSize, kFrameSize, "callback frame bench");
    target = window.target;
    vixtest::UseEngineShaders(window.window, std::string(VIX_SOURCE_DIR) + "/data/");
    material = std::make_unique<GfxMaterial3DSolid>(target);
    material->SetColorMode(GfxMaterial3DSolid::EMODE_MOD_COLOR);
    renderer = std::make_unique<vixtest::TestRenderer>(target);
    for (int i = 0; i < kFrameQuads; ++i) {
      auto vb = std::make_unique<StaticVertexBuffer<SVtxV12C4T8>>(6, 0, EPRIM_TRIANGLES);
      target->VtxBuf_Lock(*vb, 0, 0);
      for (const SVtxV12C4T8& v : QuadVertices(i))
        vb->AddVertex(v);
      target->VtxBuf_UnLock(*vb);
      quads.push_back(std::move(vb));
    }
    // The engine's 15-bit generator: signed keys from -32768 to 32767, many
    // of them equal; colours from the same stream.
    uint32_t state = 12345;
    auto next = [&state] {
      state = state * 214013u + 2531011u;
      return (state >> 16) & 0x7FFFu;
    };
    for (int i = 0; i < kFrameDraws; ++i) {
      const float shade = float(next() & 0xFF) / 255.0f;
      const int quad = int(next() % kFrameQuads);
      draws.push_back({quad, vix::TVector4<float>(shade, 0.5f, 1.0f - shade, 1.0f), material.get(),
                       quads[size_t(quad)].get()});
      const uint32_t high = next(), low = next();
      keys.push_back(int32_t((high << 17) | (low << 2)) >> 16);
    }
    // Ascending signed keys; equal keys in reverse queuing order.
    drawOrder.resize(size_t(kFrameDraws));
    std::iota(drawOrder.rbegin(), drawOrder.rend(), 0);
    std::stable_sort(drawOrder.begin(), drawOrder.end(),
                     [this](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    PreparePlain();
    CheckBothFramesDrawTheSame();
  }

  // A quad of the 8 x 8 grid over clip space, as two triangles.
  static std::array<SVtxV12C4T8, 6> QuadVertices(int i) {
    const float x = float(i % 8) / 4.0f - 1.0f, y = float(i / 8) / 4.0f - 1.0f, s = 0.2f;
    std::array<SVtxV12C4T8, 6> v;
    const float corners[6][2] = {{x, y}, {x + s, y}, {x, y + s}, {x, y + s}, {x + s, y}, {x + s, y + s}};
    for (int c = 0; c < 6; ++c)
      v[size_t(c)] = SVtxV12C4T8(vix::TVector3<float>(corners[c][0], corners[c][1], 0),
                                 vix::TVector2<float>(0, 0), 0xFFFFFFFFu);
    return v;
  }

  static void DrawQuadCallback(RenderDrawContext&, GfxTarget* target, const CallbackRenderable* renderable) {
    const auto* draw = reinterpret_cast<const FrameDraw*>(renderable->mUserData);
    target->BindMaterial(draw->material);
    target->PushModColor(draw->color);
    target->DrawPrimitive(*draw->vb, EPRIM_TRIANGLES, 0, 0);
    target->PopModColor();
  }

  void Queue(bool drawing) {
    for (int i = 0; i < kFrameDraws; ++i) {
      CallbackRenderable* renderable = renderer->QueueCallbackRenderable();
      renderable->mSortKey = uint32_t(keys[size_t(i)]);
      renderable->mUserData = reinterpret_cast<uintptr_t>(&draws[size_t(i)]);
      renderable->mRenderCallback = drawing ? &DrawQuadCallback : nullptr;
    }
  }

  void RendererDraws() {
    Queue(true);
    renderer->DrawQueue();
  }

  void PlainDraws() {
    FrameGlBindings saved;
    saved.Save();
    glUseProgram(program);
    glUniformMatrix4fv(mvp, 1, GL_FALSE, mvpValue.data());
    for (int index : drawOrder) {
      const FrameDraw& draw = draws[size_t(index)];
      glUniform4f(modcolor, draw.color.GetX(), draw.color.GetY(), draw.color.GetZ(), draw.color.GetW());
      glBindVertexArray(glQuadArrays[size_t(draw.quad)]);
      glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    saved.Restore();
  }

  // The program one draw through the material uses, its two uniforms, and
  // the plain loop's buffers and vertex arrays with the program's attributes.
  void PreparePlain() {
    target->BeginFrame();
    target->BindMaterial(material.get());
    target->DrawPrimitive(*quads[0], EPRIM_TRIANGLES, 0, 0);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    program = GLuint(current);
    modcolor = glGetUniformLocation(program, "modcolor");
    mvp = glGetUniformLocation(program, "MatMVP");
    if (mvp >= 0)
      glGetUniformfv(program, mvp, mvpValue.data());
    const GLint position = glGetAttribLocation(program, "vix_Position");
    const GLint color = glGetAttribLocation(program, "vix_Color0");
    const GLint uv = glGetAttribLocation(program, "vix_TexCoord0");
    FrameGlBindings saved;
    saved.Save();
    glQuadBuffers.resize(kFrameQuads);
    glQuadArrays.resize(kFrameQuads);
    glGenBuffers(kFrameQuads, glQuadBuffers.data());
    glGenVertexArrays(kFrameQuads, glQuadArrays.data());
    const GLsizei stride = sizeof(SVtxV12C4T8);
    for (int i = 0; i < kFrameQuads; ++i) {
      const std::array<SVtxV12C4T8, 6> v = QuadVertices(i);
      glBindVertexArray(glQuadArrays[size_t(i)]);
      glBindBuffer(GL_ARRAY_BUFFER, glQuadBuffers[size_t(i)]);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(v)), v.data(), GL_STATIC_DRAW);
      if (position >= 0) {
        glEnableVertexAttribArray(GLuint(position));
        glVertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, stride, nullptr);
      }
      if (color >= 0) {
        glEnableVertexAttribArray(GLuint(color));
        glVertexAttribPointer(GLuint(color), GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(uintptr_t(12)));
      }
      if (uv >= 0) {
        glEnableVertexAttribArray(GLuint(uv));
        glVertexAttribPointer(GLuint(uv), 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(uintptr_t(16)));
      }
    }
    saved.Restore();
    target->EndFrame();
    if (program == 0 || modcolor < 0 || mvp < 0 || position < 0)
      error = "the solid material's program or its names were not found";
    if (glGetError() != GL_NO_ERROR)
      error = "GL error while preparing the plain loop";
  }

  // One frame each way, read back before the frame ends.
  void CheckBothFramesDrawTheSame() {
    if (!error.empty())
      return;
    std::vector<uint32_t> pixels[2];
    for (int pass = 0; pass < 2; ++pass) {
      target->BeginFrame();
      if (pass == 0) {
        RendererDraws();
        glGetIntegerv(GL_VIEWPORT, viewportThroughRenderer.data());
      } else {
        glGetIntegerv(GL_VIEWPORT, viewportPlain.data());
        PlainDraws();
      }
      pixels[pass] = vixtest::BackBufferPixels(kFrameSize, kFrameSize);
      target->EndFrame();
    }
    const auto background = pixels[0].empty() ? 0u : pixels[0][0];
    const auto drawn = std::count_if(pixels[0].begin(), pixels[0].end(), [&](uint32_t p) { return p != background; });
    std::fprintf(stderr, "viewport through the renderer %d %d %d %d, plain %d %d %d %d; %ld of %d pixels drawn\n",
                 viewportThroughRenderer[0], viewportThroughRenderer[1], viewportThroughRenderer[2],
                 viewportThroughRenderer[3], viewportPlain[0], viewportPlain[1], viewportPlain[2], viewportPlain[3],
                 long(drawn), kFrameSize * kFrameSize);
    if (pixels[0].empty() || pixels[0] != pixels[1])
      error = "the renderer's frame and the plain loop's frame left different pixels";
    else if (viewportThroughRenderer != viewportPlain)
      error = "the two frames drew into different viewports";
    else if (drawn == 0)
      error = "nothing was drawn";
    else if (glGetError() != GL_NO_ERROR)
      error = "GL error in a checked frame";
  }

  static FrameFixture& Get() {
    static FrameFixture* sFixture = new FrameFixture;
    return *sFixture;
  }
};

// Whole frames drawn one way; every frame ends with glFinish, so both ways
// are timed to the last pixel.
void TimeCallbackFrames(benchmark::State& state, void (FrameFixture::*draw)()) {
  FrameFixture& f = FrameFixture::Get();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  for (auto _ : state) {
    f.target->BeginFrame();
    (f.*draw)();
    f.target->EndFrame();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kFrameDraws);
}

void BM_RendererCallbackFrame(benchmark::State& state) { TimeCallbackFrames(state, &FrameFixture::RendererDraws); }
BENCHMARK(BM_RendererCallbackFrame)->Unit(benchmark::kMillisecond);

void BM_PlainGlCallbackFrame(benchmark::State& state) { TimeCallbackFrames(state, &FrameFixture::PlainDraws); }
BENCHMARK(BM_PlainGlCallbackFrame)->Unit(benchmark::kMillisecond);

// Queuing and sorting alone: the same renderables with no callback, so the
// drawing step only walks the sorted queue.
void BM_RendererQueueAndSortOnly(benchmark::State& state) {
  FrameFixture& f = FrameFixture::Get();
  for (auto _ : state) {
    f.Queue(false);
    f.renderer->DrawQueue();
  }
  state.SetItemsProcessed(state.iterations() * kFrameDraws);
}
BENCHMARK(BM_RendererQueueAndSortOnly)->Unit(benchmark::kMillisecond);

// The target's frame with nothing drawn (begin, clear, end, present, finish).
void BM_EmptyFrame(benchmark::State& state) {
  FrameFixture& f = FrameFixture::Get();
  for (auto _ : state) {
    f.target->BeginFrame();
    f.target->EndFrame();
    glFinish();
  }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
