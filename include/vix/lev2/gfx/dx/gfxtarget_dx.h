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
  static ResetHook GetResetHook() { return s_ResetHook; }

  void InitializeContext(GfxBuffer* buffer) override;
  void InitializeContext(GfxWindow* window, CTXBASE* ctx) override;
  void SetSize(int x, int y, int w, int h) override;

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

  // FX operations over the shaders' effects. A null technique or parameter
  // binds nothing (a technique bind answers false).
  int FxBeginBlock(FxShader* shader, RenderDrawContext* ctx) override;
  bool FxBeginPass(FxShader* shader, int ipass) override;
  bool FxBindTechnique(FxShader* shader, const FxShaderTechnique* technique) override;
  void FxEndPass(FxShader* shader) override;
  void FxEndBlock(FxShader* shader) override;
  // Only inside a block; remembers the current material as last committed.
  void FxCommitParams() override;
  // The technique's effect lookup runs once per technique.
  const FxShaderTechnique* FxTechnique(FxShader* shader, const std::string& name) override;
  const FxShaderParam* FxParameter(FxShader* shader, const std::string& name) override;
  void FxBindParamBool(FxShader* shader, const FxShaderParam* param, bool value) override;
  void FxBindParamInt(FxShader* shader, const FxShaderParam* param, int value) override;
  void FxBindParamVect2(FxShader* shader, const FxShaderParam* param,
                        const TVector2<float>& value) override;
  void FxBindParamVect3(FxShader* shader, const FxShaderParam* param,
                        const TVector3<float>& value) override;
  void FxBindParamVect4(FxShader* shader, const FxShaderParam* param,
                        const TVector4<float>& value) override;
  void FxBindParamVect4Array(FxShader* shader, const FxShaderParam* param,
                             const TVector4<float>* values, int count) override;
  void FxBindParamFloatArray(FxShader* shader, const FxShaderParam* param, const float* values,
                             int count) override;
  void FxBindParamFloat(FxShader* shader, const FxShaderParam* param, float value) override;
  void FxBindParamFloat2(FxShader* shader, const FxShaderParam* param, float x, float y) override;
  void FxBindParamFloat3(FxShader* shader, const FxShaderParam* param, float x, float y,
                         float z) override;
  void FxBindParamFloat4(FxShader* shader, const FxShaderParam* param, float x, float y, float z,
                         float w) override;
  void FxBindParamMatrix(FxShader* shader, const FxShaderParam* param,
                         const TMatrix4<float>& value) override;
  void FxBindParamMatrixArray(FxShader* shader, const FxShaderParam* param,
                              const TMatrix4<float>* values, int count) override;
  // Four floats, the lowest byte first, each / 255.
  void FxBindParamU32(FxShader* shader, const FxShaderParam* param, uint32_t value) override;
  // Makes the texture resident first; a null texture, or one that cannot be
  // made resident, binds none.
  void FxBindParamCTex(FxShader* shader, const FxShaderParam* param,
                       const CTexture* texture) override;
  FxShader* FxLoadShader(const char* name) override;
  // Compiles the file of the shader's name with the extension "fx".
  bool FxLoadShaderAsset(FxShader* shader) override;
  // Makes the device texture from the record by the texture's data kind:
  // file images by their resource type, raw pixels uploaded when dirty.
  void TexInit(CTexture* texture) override;
  void TexCheckPackage(CTexture* texture) override;
  bool TexHasPackage(CTexture* texture) override;
  CTexture* TexCreate(void* unused) override;
  // Opens the path as ".tga", then ".dds", then ".png"; a missing file
  // leaves the texture dirty without record. Always true.
  bool LoadTexture(const file::Path& path, CTexture* texture) override;
  bool LoadTexture(CTexture* texture) override;
  // Level 0 of the device texture as a TGA file.
  void SaveTexture(const file::Path& path, CTexture* texture) override;
  // Four-float captures become a four-float texture; others get a record
  // without device texture.
  bool TexInitFromBuffer(CaptureBuffer& buffer, CTexture* texture) override;

  // The state after overrides, mapped to render states, recorded as last bound.
  void BindRasterState(const SRasterState& state, bool force) override;
  void BeginFrame() override;
  void EndFrame() override;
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
  // And back: the inverse of the packing above (a text's colour word becomes
  // its renderable's colour through it).
  TVector4<float> U32ToCColor4(unsigned int color) override {
    TVector4<float> out;
    out.SetARGBU32(color);
    return out;
  }
  TVector3<float> U32ToCColor3(unsigned int color) override {
    TVector3<float> out(0.0f, 0.0f, 0.0f);
    out.SetARGBU32(color);
    return out;
  }
  // Binds the group's targets (made on its first bind) with a full-size
  // viewport, cleared; null binds this target's own again and copies the
  // group's read-back surfaces.
  void SetRtGroup(RtGroup* group) override;
  // Clamped to 0..4096 (position) and 8..4096 (size); y from the top.
  void SetViewport(int x, int y, int w, int h) override;
  // y counted upward from the bottom edge.
  void SetScissor(int x, int y, int w, int h) override;
  void SetScissorTest(bool on) override;
  bool TexReadTexels(CTexture* texture, std::vector<uint32_t>& texels) override;
  void ClearColorRect(int x, int y, int w, int h, const TVector4<float>& color) override;
  void SetViewportFromWidget(CUIViewport* viewport) override;
  void ClearViewport(CUIViewport* viewport) override;
  // The pixel at a normalised position of the group targets the context names.
  void GetPixel(const TVector2<float>& at, GetPixelContext& ctx) override;
  // Managed device buffers over the shared bytes (no copy).
  void VtxBuf_FillShared(VertexBufferBase& vb, std::shared_ptr<const uint8_t> bytes, int count) override;
  void IdxBuf_FillShared(IndexBufferBase& ib, std::shared_ptr<const uint8_t> bytes) override;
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
  // For the first target of the process: registers the shader folder and
  // reloads the effects after every reset.
  static void PrepareEffectsOnce();
  // The texture's device texture, made or uploaded again when needed; null
  // when it has none.
  plat::gfx::BaseTexture* TexMakeResident(CTexture* texture);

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
  bool mbOwnsFontQueues = true; // this frame locked the font queues and draws them at its end

  static plat::gfx::Driver* s_pD3D;
  static plat::gfx::Device* s_pd3dDevice;
  static plat::gfx::Caps s_caps;
  static plat::gfx::PresentParams s_ResetParams;
  static ResetHook s_ResetHook;
  static plat::gfx::Surface* s_pDeviceDepth; // the device's own depth surface
  static plat::Window* s_pHiddenWindow;      // made when an offscreen target comes first
};

} // namespace vix::lev2
