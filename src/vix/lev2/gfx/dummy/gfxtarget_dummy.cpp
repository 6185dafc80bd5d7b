#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"

#include "vix/lev2/gfx/gfxenv.h"

namespace vix::lev2 {

GfxTargetDummy::GfxTargetDummy() = default;

void GfxTargetDummy::SetAsTargetClass() { GfxEnv::SetTargetClass(GetClassStatic()); }

void GfxTargetDummy::SetSize(int x, int y, int w, int h) {
  miX = x;
  miY = y;
  miW = w;
  miH = h;
}

// Plain-memory vertex and index buffers come with the buffer classes.
void* GfxTargetDummy::VtxBuf_Lock(VertexBufferBase&, int, int) { return nullptr; }
void GfxTargetDummy::VtxBuf_UnLock(VertexBufferBase&) {}
void GfxTargetDummy::VtxBuf_Release(VertexBufferBase&) {}
void* GfxTargetDummy::IdxBuf_Lock(IndexBufferBase&, int, int) { return nullptr; }
void GfxTargetDummy::IdxBuf_Release(IndexBufferBase&) {}

int GfxTargetDummy::FxBeginBlock(FxShader*, RenderDrawContext* ctx) {
  mpCurrentDrawContext = ctx;
  return 0;
}

// Empty shaders and textures come with the shader and texture assets.
FxShader* GfxTargetDummy::FxLoadShader(const char*) { return nullptr; }
bool GfxTargetDummy::FxLoadShaderAsset(FxShader*) { return true; }
CTexture* GfxTargetDummy::TexCreate(void*) { return nullptr; }

void GfxTargetDummy::BeginFrame() {}
void GfxTargetDummy::EndFrame() {}

void GfxTargetDummy::Ortho(TMatrix4<float>& out, float left, float right, float top,
                           float bottom, float fnear, float ffar) {
  out.SetToIdentity();
  out.Ortho(left, right, top, bottom, fnear, ffar);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxTargetDummy, "GfxTargetDummy");
