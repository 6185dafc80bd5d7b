/*
 * Records frames, viewports and draws on the null target, and installs that target for each test
 * of the fixture. A non-empty draw is stored first and then run through the current material's
 * passes, which can lead back into FxBeginBlock on the same target. SetUp swaps the global target
 * class and TearDown puts the earlier one back, while the loader buffer is made once and shared by
 * later tests.
 */
#include "gfx_test_support.h"

#include "fx_test_support.h"

#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/gfxbuffer.h"

namespace vixtest {

int RecordingTarget::sConstructed = 0;
int RecordingTarget::sDestroyed = 0;

void RecordingTarget::InitializeContext(vix::lev2::GfxBuffer* buffer) {
  ++init_buffer_calls;
  SetOwner(buffer);
  SetSize(0, 0, buffer->GetBufferW(), buffer->GetBufferH());
}

void RecordingTarget::InitializeContext(vix::lev2::GfxWindow* window, vix::lev2::CTXBASE* ctx) {
  ++init_window_calls;
  init_ctx = ctx;
  SetOwner(window);
  SetSize(0, 0, window->GetBufferW(), window->GetBufferH());
}

void RecordingTarget::BeginFrame() {
  ++begin_frames;
  GfxTarget::BeginFrame();
}

void RecordingTarget::EndFrame() {
  // end_frames rises after the base step and begin_frames before it, so a frame that is still
  // ending counts as begun but not ended.
  GfxTarget::EndFrame();
  ++end_frames;
}

void RecordingTarget::SetViewport(int x, int y, int w, int h) {
  viewports.push_back({x, y, w, h});
  miVPX = x;
  miVPY = y;
  miVPW = w;
  miVPH = h;
}

void RecordingTarget::DrawPrimitive(vix::lev2::VertexBufferBase& vb,
                                    vix::lev2::EPrimitiveType etype, int, int ivcount) {
  // A count of 0 means the whole buffer, so count stays 0 only when the buffer has no vertices.
  const int count = ivcount != 0 ? ivcount : vb.GetNumVertices();
  DrawCall call{&vb, etype != vix::lev2::EPRIM_NONE ? etype : vb.GetPrimType(), count,
                GetCurMaterial(), {}, RefMMatrix()};
  if (count > 0 && vb.mpVertices != nullptr) {
    const auto* first = static_cast<const unsigned char*>(vb.mpVertices);
    call.bytes.assign(first, first + size_t(count) * size_t(vb.GetVtxSize()));
  }
  // Stored before the check for an empty draw, so such a draw is logged although no material pass
  // runs.
  draws.push_back(std::move(call));
  if (count == 0)
    return;
  vix::lev2::GfxMaterial* material = GetCurMaterial();
  static const vix::lev2::RenderDrawContext sContext;
  material->DrawPasses(this, sContext, [] {});
}

int RecordingTarget::FxBeginBlock(vix::lev2::FxShader* shader, vix::lev2::RenderDrawContext* ctx) {
  // The base's answer is dropped; the caller gets fx_passes, which is 0 unless a test raises it.
  GfxTargetDummy::FxBeginBlock(shader, ctx);
  ++fx_blocks;
  return fx_passes;
}

void GfxTest::SetUp() {
  mSavedClass = vix::lev2::GfxEnv::GetTargetClass();
  vix::lev2::GfxEnv::SetTargetClass(RecordingTarget::GetClassStatic());
  // The loader target makes the default materials over the null target's
  // shader files (found from the first test on; a shader stays loaded once
  // it is); its buffer lives as long as the program, as the loader target
  // must.
  static vix::lev2::GfxBuffer* sLoaderBuffer = [] {
    UseShaderRoot(std::string(VIX_TEST_DATA_DIR) + "/../../data", "shaders\\dummy\\");
    return new vix::lev2::GfxBuffer(nullptr, 0, 0, 64, 48, vix::lev2::EBUFFMT_RGBA32,
                                    vix::lev2::ETGTTYPE_MRT0, "loader");
  }();
  // Set again for each test, since a test may install another loader target, as
  // UseFxMaterialShaders does.
  vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(sLoaderBuffer);
}

void GfxTest::TearDown() { vix::lev2::GfxEnv::SetTargetClass(mSavedClass); }

} // namespace vixtest

VIX_RTTI_IMPLEMENT(vixtest::RecordingTarget, "GfxRecordingTarget");
