#include "gfx_test_support.h"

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

void GfxTest::SetUp() {
  mSavedClass = vix::lev2::GfxEnv::GetTargetClass();
  mSavedMaterial = vix::lev2::GfxEnv::GetDefaultUIMaterial();
  vix::lev2::GfxEnv::SetTargetClass(RecordingTarget::GetClassStatic());
  vix::lev2::GfxEnv::SetDefaultUIMaterial(&ui_material);
}

void GfxTest::TearDown() {
  vix::lev2::GfxEnv::SetTargetClass(mSavedClass);
  vix::lev2::GfxEnv::SetDefaultUIMaterial(mSavedMaterial);
}

} // namespace vixtest

VIX_RTTI_IMPLEMENT(vixtest::RecordingTarget, "GfxRecordingTarget");
