// A drawing target that records what reaches its back-end slots, a material
// that counts its pass-protocol calls, and a widget that records its draws.
#pragma once

#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/ui/ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vixtest {

// The null target with the base frame steps and recorded viewports.
class RecordingTarget : public vix::rtti::RTTI<RecordingTarget, vix::lev2::GfxTargetDummy> {
public:
  void InitializeContext(vix::lev2::GfxBuffer* buffer) override;
  void InitializeContext(vix::lev2::GfxWindow* window, vix::lev2::CTXBASE* ctx) override;
  void BeginFrame() override;
  void EndFrame() override;
  void SetViewport(int x, int y, int w, int h) override;
  // Records the draw; a buffer with vertices is drawn through every pass of
  // the current material, an empty one begins no material block.
  void DrawPrimitive(vix::lev2::VertexBufferBase& vb, vix::lev2::EPrimitiveType etype,
                     int ivbase, int ivcount) override;

  struct DrawCall {
    const vix::lev2::VertexBufferBase* vb;
    vix::lev2::EPrimitiveType type;
    int count;
    vix::lev2::GfxMaterial* material;
    std::vector<unsigned char> bytes; // the vertices drawn
    vix::TMatrix4<float> model;       // the model matrix at the draw
  };
  std::vector<DrawCall> draws;

  struct Viewport {
    int x, y, w, h;
    bool operator==(const Viewport&) const = default;
  };
  std::vector<Viewport> viewports;
  // Effect blocks begun (by the default UI material, among others), each
  // answering fx_passes passes.
  int FxBeginBlock(vix::lev2::FxShader* shader, vix::lev2::RenderDrawContext* ctx) override;
  int fx_blocks = 0;
  int fx_passes = 0;
  int begin_frames = 0;
  int end_frames = 0;
  int init_buffer_calls = 0;
  int init_window_calls = 0;
  vix::lev2::CTXBASE* init_ctx = nullptr;

  static int sConstructed;
  static int sDestroyed;
  RecordingTarget() { ++sConstructed; }
  ~RecordingTarget() override { ++sDestroyed; }
};

// A material that counts the calls of the pass protocol.
class CountingMaterial : public vix::lev2::GfxMaterial {
public:
  void ReservedHook() override {}
  void Init(vix::lev2::GfxTarget*) override { ++inits; }
  bool BeginPass(vix::lev2::GfxTarget*, int ipass) override {
    passes_begun.push_back(ipass);
    return ipass != refused_pass;
  }
  void EndPass(vix::lev2::GfxTarget*) override { ++passes_ended; }
  int BeginBlock(vix::lev2::GfxTarget*, const vix::lev2::RenderDrawContext&) override {
    ++blocks_begun;
    return miNumPasses;
  }
  void EndBlock(vix::lev2::GfxTarget*) override { ++blocks_ended; }

  void SetNumPasses(int n) { miNumPasses = n; }

  int inits = 0;
  int blocks_begun = 0;
  int blocks_ended = 0;
  int passes_ended = 0;
  int refused_pass = -1;
  std::vector<int> passes_begun;
};

// A root widget whose draw runs a caller's function and records the target.
class RecordingWidget : public vix::lev2::CUIWidget {
public:
  RecordingWidget() : CUIWidget("recorder", 0, 0, 100, 100) {}
  vix::lev2::EUIHandled UIEventHandler(vix::lev2::CUIEvent* event) override {
    last_event = event;
    return vix::lev2::EUI_HANDLED;
  }
  void draw(vix::lev2::GfxTarget* target) override {
    ++draws;
    if (on_draw)
      on_draw(target);
  }
  int draws = 0;
  vix::lev2::CUIEvent* last_event = nullptr;
  std::function<void(vix::lev2::GfxTarget*)> on_draw;
};

// Makes the recording target the back end for the length of a test, and a
// recording target the loader target, which makes the default materials.
class GfxTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  CountingMaterial ui_material;

private:
  vix::rtti::Class* mSavedClass = nullptr;
};

} // namespace vixtest
