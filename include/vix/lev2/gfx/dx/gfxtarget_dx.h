// The Direct3D 9 drawing target over the platform's drawing device: one
// device per process, made on the first context; frames with lost-device
// recovery; viewports and scissors; raster state; buffers and draws.
#pragma once

#include "vix/lev2/gfx/gfxtarget.h"

#include "platform/d3d9/driver.h"

#include <memory>
#include <vector>

namespace vix::lev2 {

// A draw list: plain and indexed draws replayed in order.
struct DisplayList {
  struct Item {
    VertexBufferBase* vb;
    IndexBufferBase* ib; // null for a plain draw
    EPrimitiveType type;
  };
  std::vector<Item> items;
};

class GfxTargetDX : public rtti::RTTI<GfxTargetDX, GfxTarget> {
public:
  GfxTargetDX();
  ~GfxTargetDX() override;

  static void SetAsTargetClass();
  // The process's device, null until the first context is made.
  static plat::gfx::Device* GetDevice() { return s_pd3dDevice; }
  // Called with the device after every successful reset (the effects reload
  // through it).
  using ResetHook = void (*)(plat::gfx::Device*);
  static void SetResetHook(ResetHook hook) { s_ResetHook = hook; }

  void InitializeContext(GfxBuffer* buffer) override;
  void InitializeContext(GfxWindow* window, CTXBASE* ctx) override;
  void SetSize(int x, int y, int w, int h) override;
  void ReservedSlot5() override {}

  void* VtxBuf_Lock(VertexBufferBase& vb, int ibase, int icount) override;
  void VtxBuf_UnLock(VertexBufferBase& vb) override;
  void VtxBuf_Release(VertexBufferBase& vb) override;
  void DrawPrimitive(VertexBufferBase& vb, EPrimitiveType etype, int ivbase,
                     int ivcount) override;
  void DrawIndexedPrimitive(VertexBufferBase& vb, IndexBufferBase& ib, EPrimitiveType etype,
                            int iarg0, int iarg1) override;
  void DrawPrimitiveEML(VertexBufferBase& vb, EPrimitiveType etype, int ivbase,
                        int ivcount) override;
  void DrawIndexedPrimitiveEML(VertexBufferBase& vb, IndexBufferBase& ib, EPrimitiveType etype,
                               int iarg0, int iarg1) override;
  void* IdxBuf_Lock(IndexBufferBase& ib, int ibase, int icount) override;
  void IdxBuf_UnLock(IndexBufferBase& ib) override;
  void IdxBuf_Release(IndexBufferBase& ib) override;

  // Draw lists: made by the target, freed with it.
  void DisplayListCreate(DisplayList*& list) override;
  void DisplayListAddPrimitive(DisplayList* list, VertexBufferBase& vb) override;
  void DisplayListAddIndexedPrimitive(DisplayList* list, VertexBufferBase& vb,
                                      IndexBufferBase& ib, EPrimitiveType etype) override;
  void DisplayListEnd(DisplayList*) override {}
  void DisplayListDraw(DisplayList* list) override;
  void DisplayListDrawEML(DisplayList* list) override;

  // Effects and textures come with the effect and texture assets; until then
  // these answer as the null target's.
  int FxBeginBlock(FxShader* shader, RenderDrawContext* ctx) override;
  bool FxBeginPass(FxShader*, int) override { return false; }
  bool FxBindTechnique(FxShader*, const FxShaderTechnique*) override { return false; }
  void FxEndPass(FxShader*) override {}
  void FxEndBlock(FxShader*) override {}
  void FxCommitParams() override {}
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
  FxShader* FxLoadShader(const char*) override { return nullptr; }
  bool FxLoadShaderAsset(FxShader*) override { return false; }
  void TexInit(CTexture*) override {}
  void TexCheckPackage(CTexture*) override {}
  void ReservedSlot49() override {}
  bool TexHasPackage(CTexture*) override { return false; }
  CTexture* TexCreate(void*) override { return nullptr; }
  bool LoadTexture(const file::Path&, CTexture*) override { return false; }
  bool LoadTexture(CTexture*) override { return false; }
  void SaveTexture(const file::Path&, CTexture*) override {}

  // The state after overrides, mapped to render states, recorded as last bound.
  void BindRasterState(const SRasterState& state, bool force) override;
  void ReservedSlot60() override {}
  void ReservedSlot61() override {}
  void BeginFrame() override;
  void EndFrame() override;
  void ReservedSlot64() override {}
  void ReservedSlot65() override {}
  void ReservedSlot66() override {}
  // Position-only draws through the current material's passes.
  void ImmDrawLine3D(const TVector3<float>& a, const TVector3<float>& b) override;
  void ImmDrawPoint3D(float x, float y, float z) override;
  // Four floats per vertex; points, lines (even count) or triangles (count a
  // multiple of 3); other types draw nothing.
  void ImmDrawPrimUP(const void* vertices, int count, EPrimitiveType etype) override;
  void Ortho(TMatrix4<float>& out, float left, float right, float top, float bottom, float fnear,
             float ffar) override;
  void Frustum(TMatrix4<float>& out, float left, float right, float top, float bottom,
               float fnear, float ffar) override;
  // Colours reach the device as 0xAARRGGBB.
  uint32_t CColor4ToU32(const TVector4<float>& color) override { return color.GetARGBU32(); }
  uint32_t CColor3ToU32(const TVector3<float>& color) override { return color.GetARGBU32(); }
  // Binds the group's targets (made on its first bind) with a full-size
  // viewport, cleared; null binds this target's own again and copies the
  // group's read-back surfaces.
  void SetRtGroup(RtGroup* group) override;
  // Clamped to 0..4096 (position) and 8..4096 (size); y from the top.
  void SetViewport(int x, int y, int w, int h) override;
  // y counted upward from the bottom edge.
  void SetScissor(int x, int y, int w, int h) override;
  void SetViewportFromWidget(CUIViewport* viewport) override;
  void ClearViewport(CUIViewport* viewport) override;
  // The pixel at a normalised position of the group targets the context names.
  void GetPixel(const TVector2<float>& at, GetPixelContext& ctx) override;
  // Pixels of an offscreen target, converted by format into storage sized to it.
  void CaptureToBuffer(CaptureBuffer& buffer) override;
  // An offscreen target saved as TGA, or DDS for a ".dds" path.
  void Capture(const file::Path& path) override;
  RtGroup* GetCurrentRtGroup() const { return mpCurrentRtGroup; }
  plat::gfx::Texture* GetRenderTexture() const { return mpRenderTexture; }
  plat::gfx::SwapChain* GetSwapChain() const { return mpSwapChain; }
  plat::gfx::Surface* GetDepthSurface() const { return mpDepthSurface; }

  // Locks and unlocks the fourth immediate buffer once, so its device buffer exists.
  virtual void CreateUIVertexBuffer();

private:
  static plat::gfx::Device* DeviceRef();
  void CreateDevice();
  void BindVertexBuffer(VertexBufferBase& vb);
  void DrawQuads(VertexBufferBase& vb, int ibase, int inum);
  void ReplayDisplayList(DisplayList* list);
  void BindPositionDeclaration();
  // Runs fn in every pass of the current material that begins; with
  // endrefused false, a pass that does not begin is not ended either.
  template <typename Fn> void InPasses(Fn&& fn, bool endrefused = true);
  // Render target 0 and depth of this target: its own surfaces when
  // offscreen, else the additional swap chain's back buffer, else the
  // device's own back buffer and depth; targets 1 to 3 none.
  void BindOwnTargets();
  void ReleaseOffscreen();
  // A one-level render-target texture in the default pool and its level 0.
  static void CreateRenderTexture(int w, int h, plat::gfx::Format format,
                                  plat::gfx::Texture** texture, plat::gfx::Surface** surface);
  // A texture object of the render texture's size whose device record holds it.
  static CTexture* WrapRenderTexture(plat::gfx::Texture* texture);
  void ReleaseSwapChain();

  plat::Window* mhWnd = nullptr;
  plat::gfx::PresentParams mPresentParams;
  CPerformanceItem mDrawIdxPerfItem;
  DynamicIndexBuffer<unsigned short> mQuadIndexBuffer;
  std::vector<std::unique_ptr<DisplayList>> mDisplayLists;
  plat::gfx::SwapChain* mpSwapChain = nullptr;
  plat::gfx::Texture* mpRenderTexture = nullptr;
  plat::gfx::Surface* mpRenderSurface = nullptr;
  plat::gfx::Surface* mpDepthSurface = nullptr;
  plat::gfx::Format meRenderFormat = plat::gfx::Format::Unknown;
  RtGroup* mpCurrentRtGroup = nullptr;

  static plat::gfx::Driver* s_pD3D;
  static plat::gfx::Device* s_pd3dDevice;
  static plat::gfx::Caps s_caps;
  static plat::gfx::PresentParams s_ResetParams;
  static ResetHook s_ResetHook;
  static plat::gfx::Surface* s_pDeviceDepth; // the device's own depth surface
  static plat::Window* s_pHiddenWindow;      // made when an offscreen target comes first
};

} // namespace vix::lev2
