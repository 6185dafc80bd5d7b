// The drawing target: the abstract context through which everything draws.
// It holds the drawable area, the context stacks, the current material and
// raster state and a frame counter, and declares the operations a back end
// supplies.
#pragma once

#include "vix/kernel/perf_item.h"
#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxrasterstate.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/lev2/ui/uievent.h"
#include "vix/math/matrix4.h"
#include "vix/math/vector.h"
#include "vix/rtti/RTTI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vix::file {
class Path;
}

namespace vix::lev2 {

class GfxBuffer;
class GfxWindow;
class CTXBASE;
class GfxMaterial;
class FxShader;
struct FxShaderTechnique;
struct FxShaderParam;
class CTexture;
class CaptureBuffer;
class RtGroup;
struct GetPixelContext;
class CUIViewport;
struct RenderDrawContext;
struct RenderFrameInfo;
struct DisplayList;

// A viewport or scissor rectangle: right = x + w, bottom = y + h.
struct SRect {
  int x = 0, y = 0, right = 0, bottom = 0, w = 0, h = 0;
};

class GfxTarget
    : public rtti::RTTI<GfxTarget, rtti::ICastable, rtti::AbstractPolicy, rtti::Class> {
public:
  static constexpr int kiMatrixStackMax = 8;

  GfxTarget();
  // Destroys the owned objects, leaves the performance tracker.
  ~GfxTarget() override;
  GfxTarget(const GfxTarget&) = delete;
  GfxTarget& operator=(const GfxTarget&) = delete;

  ///////////////////////////////////////////////////////////////////////////
  // The back-end operations, in slot order. The reserved slots do nothing on
  // every target.

  virtual void InitializeContext(GfxBuffer* buffer) = 0;
  virtual void InitializeContext(GfxWindow* window, CTXBASE* ctx) = 0;
  virtual void SetSize(int x, int y, int w, int h) = 0;
  virtual void ReservedSlot5() {}

  virtual void* VtxBuf_Lock(VertexBufferBase& vb, int ibase, int icount) = 0;
  virtual void VtxBuf_UnLock(VertexBufferBase& vb) = 0;
  virtual void VtxBuf_Release(VertexBufferBase& vb) = 0;
  // Type 0 means the buffer's own, count 0 the buffer's vertex count.
  virtual void DrawPrimitive(VertexBufferBase& vb, EPrimitiveType etype = EPRIM_NONE,
                             int ivbase = 0, int ivcount = 0) = 0;
  virtual void DrawIndexedPrimitive(VertexBufferBase& vb, IndexBufferBase& ib,
                                    EPrimitiveType etype, int iarg0 = 0, int iarg1 = 0) = 0;
  virtual void DrawPrimitiveEML(VertexBufferBase& vb, EPrimitiveType etype = EPRIM_NONE,
                                int ivbase = 0, int ivcount = 0) = 0;
  virtual void DrawIndexedPrimitiveEML(VertexBufferBase& vb, IndexBufferBase& ib,
                                       EPrimitiveType etype, int iarg0 = 0, int iarg1 = 0) = 0;
  virtual void* IdxBuf_Lock(IndexBufferBase& ib, int ibase, int icount) = 0;
  virtual void IdxBuf_UnLock(IndexBufferBase& ib) = 0;
  virtual void IdxBuf_Release(IndexBufferBase& ib) = 0;

  virtual void DisplayListCreate(DisplayList*& list);
  virtual void DisplayListAddPrimitive(DisplayList* list, VertexBufferBase& vb);
  virtual void DisplayListAddIndexedPrimitive(DisplayList* list, VertexBufferBase& vb,
                                              IndexBufferBase& ib, EPrimitiveType etype);
  virtual void DisplayListEnd(DisplayList* list);
  virtual void DisplayListDraw(DisplayList* list);
  virtual void DisplayListDrawEML(DisplayList* list);

  virtual int FxBeginBlock(FxShader* shader, RenderDrawContext* ctx) = 0;
  virtual bool FxBeginPass(FxShader* shader, int ipass) = 0;
  virtual bool FxBindTechnique(FxShader* shader, const FxShaderTechnique* technique) = 0;
  virtual void FxEndPass(FxShader* shader) = 0;
  virtual void FxEndBlock(FxShader* shader) = 0;
  virtual void FxCommitParams() = 0;
  virtual const FxShaderTechnique* FxTechnique(FxShader* shader, const std::string& name) = 0;
  virtual const FxShaderParam* FxParameter(FxShader* shader, const std::string& name) = 0;
  virtual void FxBindParamBool(FxShader* shader, const FxShaderParam* param, bool value) = 0;
  virtual void FxBindParamInt(FxShader* shader, const FxShaderParam* param, int value) = 0;
  virtual void FxBindParamVect2(FxShader* shader, const FxShaderParam* param,
                                const TVector2<float>& value) = 0;
  virtual void FxBindParamVect3(FxShader* shader, const FxShaderParam* param,
                                const TVector3<float>& value) = 0;
  virtual void FxBindParamVect4(FxShader* shader, const FxShaderParam* param,
                                const TVector4<float>& value) = 0;
  virtual void FxBindParamVect4Array(FxShader* shader, const FxShaderParam* param,
                                     const TVector4<float>* values, int count) = 0;
  virtual void FxBindParamFloatArray(FxShader* shader, const FxShaderParam* param,
                                     const float* values, int count) = 0;
  virtual void FxBindParamFloat(FxShader* shader, const FxShaderParam* param, float value) = 0;
  virtual void FxBindParamFloat2(FxShader* shader, const FxShaderParam* param, float x,
                                 float y) = 0;
  virtual void FxBindParamFloat3(FxShader* shader, const FxShaderParam* param, float x, float y,
                                 float z) = 0;
  virtual void FxBindParamFloat4(FxShader* shader, const FxShaderParam* param, float x, float y,
                                 float z, float w) = 0;
  virtual void FxBindParamMatrix(FxShader* shader, const FxShaderParam* param,
                                 const TMatrix4<float>& value) = 0;
  virtual void FxBindParamMatrixArray(FxShader* shader, const FxShaderParam* param,
                                      const TMatrix4<float>* values, int count) = 0;
  virtual void FxBindParamU32(FxShader* shader, const FxShaderParam* param, uint32_t value) = 0;
  virtual void FxBindParamCTex(FxShader* shader, const FxShaderParam* param,
                               const CTexture* texture) = 0;
  virtual FxShader* FxLoadShader(const char* name) = 0;
  virtual bool FxLoadShaderAsset(FxShader* shader) = 0;

  virtual void TexInit(CTexture* texture) = 0;
  virtual void TexCheckPackage(CTexture* texture) = 0;
  virtual void ReservedSlot49() {}
  virtual bool TexHasPackage(CTexture* texture) = 0;
  virtual CTexture* TexCreate(void* unused) = 0;
  virtual bool LoadTexture(const file::Path& path, CTexture* texture) = 0;
  virtual bool LoadTexture(CTexture* texture) = 0;
  virtual void SaveTexture(const file::Path& path, CTexture* texture) = 0;
  virtual void CaptureToBuffer(CaptureBuffer& buffer);
  virtual void Capture(const file::Path& path);
  virtual bool TexInitFromBuffer(CaptureBuffer& buffer, CTexture* texture);

  // Passes the event to the owner buffer's root widget; not handled without
  // an owner or a root widget.
  virtual EUIHandled UIEventHandler(CUIEvent* event);
  virtual void BindRasterState(const SRasterState& state, bool force = false) = 0;
  virtual void ReservedSlot60() {}
  virtual void ReservedSlot61() {}
  virtual void BeginFrame();
  virtual void EndFrame();
  virtual void ReservedSlot64() {}
  virtual void ReservedSlot65() {}
  virtual void ReservedSlot66() {}

  virtual void ImmDrawLine3D(const TVector3<float>& a, const TVector3<float>& b) = 0;
  virtual void ImmDrawPoint3D(float x, float y, float z) = 0;
  virtual void ImmDrawPrimUP(const void* vertices, int count, EPrimitiveType etype) = 0;

  virtual void Ortho(TMatrix4<float>& out, float left, float right, float top, float bottom,
                     float fnear, float ffar) = 0;
  // Degrees; near must be at least 0 and far beyond near. Goes through Frustum.
  virtual void Persp(TMatrix4<float>& out, float fovy, float aspect, float fnear, float ffar);
  virtual void Frustum(TMatrix4<float>& out, float left, float right, float top, float bottom,
                       float fnear, float ffar);
  virtual void LookAt(TMatrix4<float>& out, const TVector3<float>& eye,
                      const TVector3<float>& target, const TVector3<float>& up);

  // The base packs colours as 0xRRGGBBAA.
  virtual uint32_t CColor4ToU32(const TVector4<float>& color);
  virtual uint32_t CColor3ToU32(const TVector3<float>& color);
  virtual TVector4<float> U32ToCColor4(unsigned int color);
  virtual TVector3<float> U32ToCColor3(unsigned int color);

  virtual void SetRtGroup(RtGroup* group) = 0;
  virtual int ReservedSlot79();
  virtual void SetViewport(int x, int y, int w, int h) = 0;
  virtual void SetScissor(int x, int y, int w, int h) = 0;
  // Scissoring reaches the device only through SetScissor: pushing does
  // nothing, popping answers a zero rectangle.
  virtual void PushScissor(const SRect& rect);
  virtual SRect& PopScissor();
  virtual void SetViewportFromWidget(CUIViewport* viewport) = 0;
  virtual void ClearViewport(CUIViewport* viewport) = 0;
  virtual void GetPixel(const TVector2<float>& at, GetPixelContext& ctx) = 0;

  ///////////////////////////////////////////////////////////////////////////
  // Filling a new static buffer with its whole contents at once, from bytes
  // the caller shares and never changes afterwards: `count` vertices (the
  // buffer's capacity), or every index of the index buffer. A back end may
  // keep a share of the bytes as the buffer's system copy instead of copying
  // them; the base locks, copies and unlocks.

  virtual void VtxBuf_FillShared(VertexBufferBase& vb, std::shared_ptr<const uint8_t> bytes, int count);
  virtual void IdxBuf_FillShared(IndexBufferBase& ib, std::shared_ptr<const uint8_t> bytes);

  // While on, draws reach only the pixels inside the rectangle of the last
  // SetScissor; a frame begins with it off. The base has no device and does
  // nothing.
  virtual void SetScissorTest(bool on);
  // Level 0 of a 2D texture as 0xAARRGGBB words, rows from the top; a channel
  // reads 255 only where the texel's is full (wider channels are truncated).
  // False when the target cannot read the texture: the base reads only an
  // in-memory texture's upload buffer of 4-byte texels.
  virtual bool TexReadTexels(CTexture* texture, std::vector<uint32_t>& texels);
  // Sets every channel of the pixels in the rectangle (target pixels, y from
  // the top) to the colour; depth and stencil stay. The base has no device
  // and does nothing.
  virtual void ClearColorRect(int x, int y, int w, int h, const TVector4<float>& color);

  ///////////////////////////////////////////////////////////////////////////
  // The frame.

  // One frame of a window target under the environment's global lock: begin,
  // the user-interface pass over the root widget while valid, end.
  void Draw();

  ///////////////////////////////////////////////////////////////////////////
  // Immediate-mode user-interface drawing, in window pixels (z = 0). Each call
  // appends to a locked queue; queues draw with the material current at the
  // flush, quads first, then lines, then textured quads, then the fonts.

  void ImmDrawLine(short x1, short y1, short x2, short y2, const TVector4<float>& c);
  void ImmDrawBox(short x1, short y1, short x2, short y2, const TVector4<float>& c);
  void ImmDrawSolidBox(short x1, short y1, short x2, short y2, const TVector4<float>& c);
  void ImmDrawTexturedBox(short x1, short y1, short x2, short y2);
  // The colour words are already packed and pass unchanged.
  void ImmDrawGradBox(short x1, short y1, short x2, short y2, uint32_t c1, uint32_t c2,
                      uint32_t c3, uint32_t c4);
  // The same in the environment's current colour.
  void ImmDrawLine(short x1, short y1, short x2, short y2);
  void ImmDrawBox(short x1, short y1, short x2, short y2);
  void ImmDrawSolidBox(short x1, short y1, short x2, short y2);

  void ImmQueBegin(VertexBufferBase& vb);
  // Unlock, draw, lock, empty, unlock, empty.
  void ImmQueEnd(VertexBufferBase& vb);
  // Unlock, draw, lock, empty.
  void ImmQueFlushBuffer(VertexBufferBase& vb);
  void ImmQueBeginFrame();
  void ImmQueFlush(bool bflag = false);
  void ImmQueEndFrame();

  DynamicVertexBuffer<SVtxV4C4>& RefUILineBuffer() { return mVtxBufUILine; }
  DynamicVertexBuffer<SVtxV4C4>& RefUIQuadBuffer() { return mVtxBufUIQuad; }
  DynamicVertexBuffer<SVtxV12C4T8>& RefUITexQuadBuffer() { return mVtxBufUITexQuad; }
  DynamicVertexBuffer<SVtxV12C4T8>& RefUIBatchBuffer() { return mVtxBufUIBatch; }

  ///////////////////////////////////////////////////////////////////////////
  // Context stacks.

  void PushMMatrix(const TMatrix4<float>& m);
  TMatrix4<float>& PopMMatrix();
  TMatrix4<float>& RefMMatrix();
  void PushVMatrix(const TMatrix4<float>& m);
  TMatrix4<float>& PopVMatrix();
  TMatrix4<float>& RefVMatrix();
  void PushPMatrix(const TMatrix4<float>& m);
  TMatrix4<float>& PopPMatrix();
  TMatrix4<float>& RefPMatrix();
  TMatrix4<float>& RefVITMatrix() { return mMatViewInvTrans; }
  TMatrix4<float>& RefMVMatrix();
  TMatrix4<float>& RefVPMatrix();
  TMatrix4<float>& RefMVPMatrix();
  // MV, VP, MVP and the camera axes from the tops of the stacks.
  void MatrixRefresh();
  const TVector4<float>& GetCameraAxis(int i) const { return mCameraAxes[i]; }

  void PushModColor(const TVector4<float>& color);
  TVector4<float>& PopModColor();
  TVector4<float>& RefModColor() { return mCurModColor; }

  void PushViewport(const SRect& rect);
  SRect& PopViewport();
  SRect& GetViewport();
  SRect& GetScissor();

  // A null material keeps the current one.
  void BindMaterial(GfxMaterial* material);
  GfxMaterial* GetCurMaterial() const { return mpCurMaterial; }

  ///////////////////////////////////////////////////////////////////////////
  // Raster state.

  SRasterState& GetRasterState() { return mCurrentRasterState; }
  SRasterState& RefUIRasterState() { return mUIRasterState; }
  const SRasterState& GetLastBoundRasterState() const { return mLastBoundRasterState; }
  // The frame-wide override: a flagged field is taken from the override state.
  SRasterState& RefOverrideRasterState() { return mOverrideRasterState; }
  void SetRasterOverride(ERasterField field, bool on) { mbRasterOverride[field] = on; }
  bool GetRasterOverride(ERasterField field) const { return mbRasterOverride[field]; }
  SRasterState ApplyRasterOverrides(const SRasterState& state) const;

  ///////////////////////////////////////////////////////////////////////////
  // Accessors.

  int GetX() const { return miX; }
  int GetY() const { return miY; }
  int GetW() const { return miW; }
  int GetH() const { return miH; }
  int GetVPX() const { return miVPX; }
  int GetVPY() const { return miVPY; }
  int GetVPW() const { return miVPW; }
  int GetVPH() const { return miVPH; }
  int GetMStackDepth() const { return miMatrixStackIndexM; }
  int GetVStackDepth() const { return miMatrixStackIndexV; }
  int GetPStackDepth() const { return miMatrixStackIndexP; }
  int GetModColorStackDepth() const { return miModColorStackIndex; }
  int GetViewportStackDepth() const { return miViewportStackIndex; }
  const TMatrix4<float>& GetUIOrthoProjectionMatrix() const { return mUIOrthoProjection; }
  const TMatrix4<float>& GetUIProjection() const { return mUIProjection; }
  void SetClearColor(const TVector4<float>& color) { mClearColor = color; }
  const TVector4<float>& GetClearColor() const { return mClearColor; }

  bool IsFullScreen() const { return mbFullScreen; }
  bool IsValid() const { return mbValid; }
  void SetValid(bool valid) { mbValid = valid; }
  bool IsClearAtBeginFrame() const { return mbClearAtBeginFrame; }
  void SetClearAtBeginFrame(bool clear) { mbClearAtBeginFrame = clear; }
  bool IsOffscreen() const { return mbOffscreen; }
  bool IsFrameOpen() const { return mbFrameOpen; }
  int GetPrimitiveCount() const { return miPrimitiveCount; }
  void AddPrimitiveCount(int count) { miPrimitiveCount += count; }
  int GetTargetIndex() const { return miTargetIndex; }
  int GetFrameCounter() const { return miFrameCounter; }
  CTXBASE* GetCtxBase() const { return mpCtxBase; }
  GfxBuffer* GetOwner() const { return mpOwner; }
  void SetOwner(GfxBuffer* owner) { mpOwner = owner; }
  FxShader* GetCurrentFxShader() const { return mpCurFxShader; }
  GfxMaterial* GetLastCommittedFxMaterial() const { return mpLastCommittedFxMaterial; }
  void SetLastCommittedFxMaterial(GfxMaterial* material) { mpLastCommittedFxMaterial = material; }
  RenderDrawContext* GetCurrentDrawContext() const { return mpCurrentDrawContext; }
  RenderFrameInfo* GetRenderFrameInfo() const { return mpRenderFrameInfo; }
  void SetRenderFrameInfo(RenderFrameInfo* info) { mpRenderFrameInfo = info; }
  void* GetPickObject() const { return mpPickObject; }
  void SetPickObject(void* object) { mpPickObject = object; }
  int GetPickState() const { return miPickState; }
  void SetPickState(int state) { miPickState = state; }
  bool IsLoading() const { return mbLoading; }
  void SetLoading(bool loading) { mbLoading = loading; }
  CTexture* GetOffscreenTexture() const { return mpOffscreenTexture; }
  CPerformanceItem& GetPerformanceItem() { return mPerfItem; }
  // The owned objects are destroyed with the target.
  void AddOwnedObject(rtti::ICastable* object) { mOwnedObjects.push_back(object); }

  // A Draw in progress anywhere in the process.
  static int GetDrawNesting() { return giDrawNesting; }

protected:
  int miX = 0, miY = 0, miW = 0, miH = 0;
  bool mbFullScreen = true;
  bool mbValid = true;
  FxShader* mpCurFxShader = nullptr;
  CTXBASE* mpCtxBase = nullptr;
  bool mbClearAtBeginFrame = true;
  bool mbOffscreen = false;
  int miPrimitiveCount = 0;
  SRasterState mUIRasterState;

  int miMatrixStackIndexM = 0;
  int miMatrixStackIndexV = 0;
  int miMatrixStackIndexP = 0;
  int miMatrixStackIndexSpare = 0;
  TVector4<float> mModColorStack[kiMatrixStackMax];
  TMatrix4<float> mMatrixStackP[kiMatrixStackMax];
  TMatrix4<float> mMatrixStackM[kiMatrixStackMax];
  TMatrix4<float> mMatrixStackV[kiMatrixStackMax];
  TMatrix4<float> mMatViewInvTrans;
  TMatrix4<float> mUIProjection;
  void* mpPickObject = nullptr;
  SRasterState mRasterStateStack[kiMatrixStackMax];
  SRasterState mCurrentRasterState;
  SRasterState mLastBoundRasterState;
  SRasterState mOverrideRasterState;
  bool mbRasterOverride[ERASTER_NUMFIELDS] = {};
  bool mbMatricesChanged = false;
  TMatrix4<float> mMatMV;
  TMatrix4<float> mMatVP;
  TMatrix4<float> mMatMVP;
  TMatrix4<float> mUIOrthoProjection;
  vector<rtti::ICastable*> mOwnedObjects;
  GfxBuffer* mpOwner = nullptr;
  int miVPX = 0, miVPY = 0, miVPW = 0, miVPH = 0;
  CTexture* mpOffscreenTexture = nullptr;
  DynamicVertexBuffer<SVtxV4C4> mVtxBufUILine;
  DynamicVertexBuffer<SVtxV4C4> mVtxBufUIQuad;
  DynamicVertexBuffer<SVtxV12C4T8> mVtxBufUITexQuad;
  DynamicVertexBuffer<SVtxV12C4T8> mVtxBufUIBatch;
  GfxMaterial* mpCurMaterial = nullptr;
  GfxMaterial* mpLastCommittedFxMaterial = nullptr;
  TVector4<float> mCurModColor{0.0f, 0.0f, 0.0f, 1.0f};
  TVector4<float> mClearColor{0.0f, 0.0f, 0.0f, 1.0f};
  bool mbFrameOpen = true;
  TVector4<float> mCameraAxes[2];
  int miTargetIndex;
  int miFrameCounter = 0;
  int miModColorStackIndex = 0;
  int miScissorStackIndex = 0;
  int miViewportStackIndex = 0;
  SRect mScissorStack[kiMatrixStackMax];
  SRect mViewportStack[kiMatrixStackMax];
  CPerformanceItem mPerfItem;
  RenderDrawContext* mpCurrentDrawContext = nullptr;
  RenderFrameInfo* mpRenderFrameInfo = nullptr;
  int miPickState = 0;
  bool mbLoading = false;

private:
  static int giTargetCounter;
  static int giDrawNesting;
  // Frame times of the wall clock.
  static float gfFirstFrameTime;
  static float gfLastFrameTime;
};

} // namespace vix::lev2
