// The null target: a drawing target that draws nothing, so that the engine's
// logic, loaders and materials run without a graphics device.
#pragma once

#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

// Stands in for a real drawing target by overriding its interface mostly with empty bodies and
// fixed answers. Frame, buffer, shader and texture calls can run in their usual order, but draws,
// state changes and parameter binds have no effect. Buffer locks, shader loading, texture creation
// and the projection have bodies of their own, because callers use what they give back.
// SetAsTargetClass has to run before the engine makes its targets for this class to be the one
// chosen.
class GfxTargetDummy : public rtti::RTTI<GfxTargetDummy, GfxTarget> {
public:
  GfxTargetDummy();
  ~GfxTargetDummy() override;

  // Makes the null target the back end.
  static void SetAsTargetClass();

  // Neither overload reads its arguments, so a null buffer, window or context is accepted here.
  void InitializeContext(GfxBuffer*) override {}
  void InitializeContext(GfxWindow*, CTXBASE*) override {}
  void SetSize(int x, int y, int w, int h) override;

  // A lock answers with a pointer, so it cannot be an empty body like the draws below.
  void* VtxBuf_Lock(VertexBufferBase& vb, int ibase, int icount) override;
  void VtxBuf_UnLock(VertexBufferBase& vb) override;
  void VtxBuf_Release(VertexBufferBase& vb) override;
  void DrawPrimitive(VertexBufferBase&, EPrimitiveType, int, int) override {}
  void DrawIndexedPrimitive(VertexBufferBase&, IndexBufferBase&, EPrimitiveType, int,
                            int) override {}
  void DrawPrimitiveEML(VertexBufferBase&, EPrimitiveType, int, int) override {}
  void DrawIndexedPrimitiveEML(VertexBufferBase&, IndexBufferBase&, EPrimitiveType, int,
                               int) override {}
  void* IdxBuf_Lock(IndexBufferBase& ib, int ibase, int icount) override;
  // Unlike the vertex unlock this does nothing, so any work that ends an index lock has to sit in
  // the lock or the release.
  void IdxBuf_UnLock(IndexBufferBase&) override {}
  void IdxBuf_Release(IndexBufferBase& ib) override;

  // Makes the draw context current; no passes.
  int FxBeginBlock(FxShader* shader, RenderDrawContext* ctx) override;
  // False means the pass did not begin; a caller that draws only in passes that begin skips its
  // draws.
  bool FxBeginPass(FxShader*, int) override { return false; }
  bool FxBindTechnique(FxShader*, const FxShaderTechnique*) override { return false; }
  void FxEndPass(FxShader*) override {}
  void FxEndBlock(FxShader*) override {}
  void FxCommitParams() override {}
  // Null for every name, so callers must accept null handles. The binds below never look at the
  // handle and can be given it back.
  const FxShaderTechnique* FxTechnique(FxShader*, const std::string&) override { return nullptr; }
  const FxShaderParam* FxParameter(FxShader*, const std::string&) override { return nullptr; }
  void FxBindParamBool(FxShader*, const FxShaderParam*, bool) override {}
  void FxBindParamInt(FxShader*, const FxShaderParam*, int) override {}
  void FxBindParamVect2(FxShader*, const FxShaderParam*, const TVector2<float>&) override {}
  void FxBindParamVect3(FxShader*, const FxShaderParam*, const TVector3<float>&) override {}
  void FxBindParamVect4(FxShader*, const FxShaderParam*, const TVector4<float>&) override {}
  void FxBindParamVect4Array(FxShader*, const FxShaderParam*, const TVector4<float>*,
                             int) override {}
  void FxBindParamFloatArray(FxShader*, const FxShaderParam*, const float*, int) override {}
  void FxBindParamFloat(FxShader*, const FxShaderParam*, float) override {}
  void FxBindParamFloat2(FxShader*, const FxShaderParam*, float, float) override {}
  void FxBindParamFloat3(FxShader*, const FxShaderParam*, float, float, float) override {}
  void FxBindParamFloat4(FxShader*, const FxShaderParam*, float, float, float, float) override {}
  void FxBindParamMatrix(FxShader*, const FxShaderParam*, const TMatrix4<float>&) override {}
  void FxBindParamMatrixArray(FxShader*, const FxShaderParam*, const TMatrix4<float>*,
                              int) override {}
  void FxBindParamU32(FxShader*, const FxShaderParam*, uint32_t) override {}
  void FxBindParamCTex(FxShader*, const FxShaderParam*, const CTexture*) override {}
  FxShader* FxLoadShader(const char* name) override;
  bool FxLoadShaderAsset(FxShader* shader) override;

  void TexInit(CTexture*) override {}
  void TexCheckPackage(CTexture*) override {}
  // Stays false even after LoadTexture has answered true, so waiting for it to change would never
  // end.
  bool TexHasPackage(CTexture*) override { return false; }
  CTexture* TexCreate(void* unused) override;
  // Reports success without opening the path or touching the texture; true does not mean that
  // there are pixels.
  bool LoadTexture(const file::Path&, CTexture*) override { return true; }
  bool LoadTexture(CTexture*) override { return true; }
  void SaveTexture(const file::Path&, CTexture*) override {}

  // The state is not recorded as last bound, and the force flag changes nothing.
  void BindRasterState(const SRasterState&, bool) override {}
  // No device frame: the base frame steps do not run either; the immediate
  // queues are locked for the frame.
  void BeginFrame() override;
  void EndFrame() override;
  void ImmDrawLine3D(const TVector3<float>&, const TVector3<float>&) override {}
  void ImmDrawPoint3D(float, float, float) override {}
  // Neither the pointer nor the count is read, so 3 vertices given as lines pass unnoticed here.
  void ImmDrawPrimUP(const void*, int, EPrimitiveType) override {}
  // Identity, then the engine's orthographic projection.
  void Ortho(TMatrix4<float>& out, float left, float right, float top, float bottom, float fnear,
             float ffar) override;
  void SetRtGroup(RtGroup*) override {}
  void SetViewport(int, int, int, int) override {}
  void SetScissor(int, int, int, int) override {}
  void SetViewportFromWidget(CUIViewport*) override {}
  void ClearViewport(CUIViewport*) override {}
  // The context keeps what the caller put in it; values read from it afterwards are not pixels.
  void GetPixel(const TVector2<float>&, GetPixelContext&) override {}

  // New virtuals, not overrides: each takes its own place in the virtual table, so removing or
  // reordering them shifts those that follow.
  virtual void ReservedSlot87() {}
  virtual void ReservedSlot88() {}
  virtual void ReservedSlot89() {}
  virtual void ReservedSlot90() {}
};

} // namespace vix::lev2
