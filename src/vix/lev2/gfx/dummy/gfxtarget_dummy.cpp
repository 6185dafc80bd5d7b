#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"

#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/texture.h"

#include <cstdlib>

namespace vix::lev2 {

// The first null target of the process registers the shader folder.
GfxTargetDummy::GfxTargetDummy() {
  static const bool sRegistered = [] {
    RegisterShaderUrlBase("shaders\\dummy\\", "fxml");
    return true;
  }();
  (void)sRegistered;
}

// The immediate queues keep their plain memory until the target goes.
GfxTargetDummy::~GfxTargetDummy() {
  VtxBuf_Release(mVtxBufUILine);
  VtxBuf_Release(mVtxBufUIQuad);
  VtxBuf_Release(mVtxBufUITexQuad);
  VtxBuf_Release(mVtxBufUIBatch);
}

void GfxTargetDummy::SetAsTargetClass() { GfxEnv::SetTargetClass(GetClassStatic()); }

void GfxTargetDummy::SetSize(int x, int y, int w, int h) {
  miX = x;
  miY = y;
  miW = w;
  miH = h;
}

void* GfxTargetDummy::VtxBuf_Lock(VertexBufferBase& VBuf, int, int) {
  VIX_ASSERT(false == VBuf.IsLocked());
  if (VBuf.mhHandle == nullptr) {
    VBuf.mhHandle = std::malloc(size_t(VBuf.miMaxVerts) * size_t(VBuf.miVtxSize));
    VBuf.mpVertices = VBuf.mhHandle;
  }
  VBuf.miWriteIndex = 0;
  VBuf.miNumVerts = 0;
  VBuf.mbLocked = true;
  return VBuf.mhHandle;
}

void GfxTargetDummy::VtxBuf_UnLock(VertexBufferBase& VBuf) {
  VIX_ASSERT(VBuf.IsLocked());
  VBuf.mbLocked = false;
}

// The buffer keeps no pointer into the freed block, so a later lock makes a
// new one and nothing writes into the old.
void GfxTargetDummy::VtxBuf_Release(VertexBufferBase& VBuf) {
  if (VBuf.mpVertices == VBuf.mhHandle)
    VBuf.mpVertices = nullptr;
  std::free(VBuf.mhHandle);
  VBuf.mhHandle = nullptr;
}

void* GfxTargetDummy::IdxBuf_Lock(IndexBufferBase& ib, int, int) {
  if (ib.GetHandle() == nullptr)
    ib.SetHandle(std::malloc(size_t(ib.GetNumIndices()) * size_t(ib.GetIndexSize())));
  return ib.GetHandle();
}

void GfxTargetDummy::IdxBuf_Release(IndexBufferBase& ib) {
  std::free(ib.GetHandle());
  ib.SetHandle(nullptr);
}

int GfxTargetDummy::FxBeginBlock(FxShader*, RenderDrawContext* ctx) {
  mpCurrentDrawContext = ctx;
  return 0;
}

FxShader* GfxTargetDummy::FxLoadShader(const char* name) {
  auto* shader = new FxShader;
  shader->SetName(AddPooledString(name));
  const bool bOK = FxLoadShaderAsset(shader);
  VIX_ASSERT(bOK);
  return shader;
}

// Nothing to compile: the shader stays without an effect and records.
bool GfxTargetDummy::FxLoadShaderAsset(FxShader*) { return true; }

CTexture* GfxTargetDummy::TexCreate(void*) { return new CTexture; }

// No device frame and none of the base frame steps: only the immediate queues
// are locked for the frame and unlocked after it, so that immediate drawing
// works headless.
void GfxTargetDummy::BeginFrame() { ImmQueBeginFrame(); }

void GfxTargetDummy::EndFrame() {
  for (VertexBufferBase* vb : {static_cast<VertexBufferBase*>(&mVtxBufUIQuad),
                               static_cast<VertexBufferBase*>(&mVtxBufUILine),
                               static_cast<VertexBufferBase*>(&mVtxBufUITexQuad)}) {
    if (vb->IsLocked())
      VtxBuf_UnLock(*vb);
    vb->Reset();
  }
}

void GfxTargetDummy::Ortho(TMatrix4<float>& out, float left, float right, float top,
                           float bottom, float fnear, float ffar) {
  out.SetToIdentity();
  out.Ortho(left, right, top, bottom, fnear, ffar);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxTargetDummy, "GfxTargetDummy");
