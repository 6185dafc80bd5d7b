// One frame of 10,000 small draws with state changes, through the drawing
// device and straight to OpenGL in the same context. Compare the two times:
// the device's bookkeeping (recorded states, redundant-change filtering,
// layout and uniform upload) is what separates them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/d3d9/driver.h"
#include "platform/win32/window.h"

namespace {

using namespace plat::gfx;

constexpr int kDraws = 10000;
constexpr int kTriangles = 256; // distinct small triangles in the buffer
constexpr uint32_t kSize = 256;

struct Vertex {
  float x, y, z;
  uint32_t color;
};

const char kVs[] = R"(
uniform vec4 tint;
out vec4 vColor;
void main() { gl_Position = vec4(vix_Position.xyz, 1.0); vColor = vix_Color0 * tint; }
)";
const char kFs[] = "in vec4 vColor;\nvoid main() { vix_FragColor = vColor; }\n";

struct Fixture {
  plat::Window* window = nullptr;
  Driver* driver = nullptr;
  Device* device = nullptr;
  VertexBuffer* vb = nullptr;
  VertexDecl* decl = nullptr;
  Program* program = nullptr;
  int tint = -1;
  std::vector<Vertex> vertices;

  bool Init() {
    // The rasteriser takes a 64 KiB block from the C heap for every draw and
    // gives it back: with the heap's thresholds left to adapt, the heap's top
    // goes back to the kernel and is faulted in again draw after draw, a cost
    // that swings with the machine's load and swamps both frames. Fixed
    // thresholds keep both frames in the same mode.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::WindowDesc desc;
    desc.caption = "bench";
    desc.width = kSize;
    desc.height = kSize;
    desc.visible = false;
    window = plat::Window::Create(desc);
    if (!window) {
      return false;
    }
    driver = Driver::Create(32);
    PresentParams p;
    p.deviceWindow = window;
    if (driver->CreateDevice(0, window, kCreateHardwareVertexProcessing, &p, &device) != Result::Ok) {
      return false;
    }
    for (int i = 0; i < kTriangles; ++i) {
      float x = -1.0f + 2.0f * static_cast<float>(i % 16) / 16.0f, y = -1.0f + 2.0f * static_cast<float>(i / 16) / 16.0f;
      uint32_t c = 0xFF000000u | (static_cast<uint32_t>(i) * 0x010305u);
      vertices.push_back({x, y, 0.5f, c});
      vertices.push_back({x + 0.1f, y, 0.5f, c});
      vertices.push_back({x, y + 0.1f, 0.5f, c});
    }
    device->CreateVertexBuffer(static_cast<uint32_t>(vertices.size() * sizeof(Vertex)), kUsageWriteOnly, Pool::Managed,
                               &vb);
    void* mem = nullptr;
    vb->Lock(0, 0, &mem, 0);
    std::copy(vertices.begin(), vertices.end(), static_cast<Vertex*>(mem));
    vb->Unlock();
    const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                                {0, 12, DeclType::Color, DeclUsage::Color, 0}};
    device->CreateVertexDeclaration(el, 2, &decl);
    device->CreateProgram(kVs, kFs, &program, nullptr);
    tint = program->FindUniform("tint");
    return true;
  }
};

Fixture& Shared() {
  static Fixture f;
  static bool ok = f.Init();
  if (!ok) {
    std::abort();
  }
  return f;
}

float Tint(int i) { return 0.5f + 0.5f * static_cast<float>(i & 7) / 7.0f; }

void BM_DeviceFrame(benchmark::State& state) {
  Fixture& f = Shared();
  Device* d = f.device;
  uint64_t calls0 = d->GlStateCalls();
  for (auto _ : state) {
    d->SetProgram(f.program);
    d->SetVertexDeclaration(f.decl);
    d->SetStreamSource(0, f.vb, 0, sizeof(Vertex));
    d->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    for (int i = 0; i < kDraws; ++i) {
      d->SetRenderState(RenderState::AlphaBlendEnable, static_cast<uint32_t>(i & 1));
      d->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
      d->SetRenderState(RenderState::DestBlend, (i & 2) ? Blend::One : Blend::InvSrcAlpha);
      d->SetRenderState(RenderState::ZFunc, (i & 4) ? Cmp::Always : Cmp::LessEqual);
      d->SetRenderState(RenderState::CullMode, Cull::None);
      float tint[4] = {Tint(i), Tint(i + 1), Tint(i + 2), 1.0f};
      f.program->SetFloats(f.tint, tint, 4);
      d->DrawPrimitive(Primitive::TriangleList, static_cast<uint32_t>((i % kTriangles) * 3), 1);
    }
    glFinish();
  }
  state.counters["draws/s"] = benchmark::Counter(static_cast<double>(kDraws) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["gl/draw"] = static_cast<double>(d->GlStateCalls() - calls0) /
                              (static_cast<double>(kDraws) * static_cast<double>(state.iterations()));
}
// The first frames compile the rasteriser's pipelines for every state
// combination; the warm-up keeps that out of the measurement.
BENCHMARK(BM_DeviceFrame)->MinWarmUpTime(vixbench::Seconds(3.0))->MinTime(vixbench::Seconds(2.0))->Unit(benchmark::kMillisecond);

// The same frame written against OpenGL by hand, in the same context: its own
// program, vertex array and buffer, only the calls each draw needs. It changes
// the context behind the device's back, so it runs last.
void BM_OpenGLFrame(benchmark::State& state) {
  Fixture& f = Shared();
  const char* vs = R"(#version 330 core
layout(location = 0) in vec4 pos;
layout(location = 4) in vec4 color;
uniform vec4 tint;
out vec4 vColor;
void main() { gl_Position = vec4(pos.x, -pos.y, 2.0 * pos.z - 1.0, 1.0); vColor = color * tint; }
)";
  const char* fs = R"(#version 330 core
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";
  GLuint prog = glCreateProgram();
  for (int s = 0; s < 2; ++s) {
    GLuint sh = glCreateShader(s ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    glShaderSource(sh, 1, s ? &fs : &vs, nullptr);
    glCompileShader(sh);
    glAttachShader(prog, sh);
    glDeleteShader(sh);
  }
  glLinkProgram(prog);
  GLint tint = glGetUniformLocation(prog, "tint");
  GLuint vao = 0, vbo = 0, fbo = 0, color = 0, depth = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.vertices.size() * sizeof(Vertex)), f.vertices.data(),
               GL_STATIC_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glVertexAttribPointer(4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(4);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  glViewport(0, 0, kSize, kSize);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glUseProgram(prog);
  for (auto _ : state) {
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < kDraws; ++i) {
      if (i & 1) {
        glEnable(GL_BLEND);
      } else {
        glDisable(GL_BLEND);
      }
      glBlendFunc(GL_SRC_ALPHA, (i & 2) ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      glDepthFunc((i & 4) ? GL_ALWAYS : GL_LEQUAL);
      float t[4] = {Tint(i), Tint(i + 1), Tint(i + 2), 1.0f};
      glUniform4fv(tint, 1, t);
      glDrawArrays(GL_TRIANGLES, (i % kTriangles) * 3, 3);
    }
    glFinish();
  }
  state.counters["draws/s"] = benchmark::Counter(static_cast<double>(kDraws) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &color);
  glDeleteRenderbuffers(1, &depth);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(prog);
}
BENCHMARK(BM_OpenGLFrame)->MinWarmUpTime(vixbench::Seconds(3.0))->MinTime(vixbench::Seconds(2.0))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
