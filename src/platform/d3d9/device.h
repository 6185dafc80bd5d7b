// The drawing device: one OpenGL 3.3 core context in the SDL window of a
// plat::Window, driven through the calls the engine's drawing target makes.
//
// A device draws into its swap chain's back buffer (or the render targets set
// on it) and Present shows the back buffer in the window. Where the window's
// own framebuffer can stand in for the implicit back buffer (the same size
// and channels, a depth-stencil buffer, clip control, and a swap that keeps
// the back buffer as it was), frames bound to that back buffer and the
// automatic depth surface draw straight into the window, turned over so that
// rows still count from the top, and Present only swaps; reads of the back
// buffer turn the rows back. Any other use of the two (a target paired with
// the other's partner, a window of another size, a present of part of the
// image or into another window) copies the window's image into the
// off-screen back buffer once, and the device draws there from then on, as
// everywhere else: Present then copies the back buffer to the window. Render states,
// sampler states, textures, streams and the program are recorded when set and
// reach OpenGL at the next draw or clear, only where they changed.
//
// All calls come from one thread, the one that created the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/heap_allocator.h"
#include "platform/d3d9/buffer.h"
#include "platform/d3d9/program.h"
#include "platform/d3d9/surface.h"
#include "platform/d3d9/swap_chain.h"
#include "platform/d3d9/texture.h"
#include "platform/d3d9/types.h"
#include "platform/d3d9/vertex_decl.h"

namespace plat::gfx {

class GlState;
class WindowSizeWatch;

class Device {
public:
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  uint32_t AddRef() { return ++mRefs; }
  uint32_t Release();

  const Caps& GetCaps() const { return mCaps; }
  uint32_t BehaviorFlags() const { return mBehavior; }
  plat::Window* GetWindow() const { return mParams.deviceWindow; }

  // --- Lost device ------------------------------------------------------------
  // Ok while the device can draw; DeviceLost while lost; DeviceNotReset once it
  // can be reset; DriverInternalError after a simulated driver failure.
  Result TestCooperativeLevel();
  // Re-creates the implicit swap chain for the parameters (size, windowed) and
  // returns every state to its default. Resources of all pools survive.
  Result Reset(PresentParams* params);
  // Test hooks: `SimulateLost(true)` makes the device report DeviceLost (and
  // refuse to draw or present) until `SimulateLost(false)`, after which it
  // reports DeviceNotReset until Reset; `SimulateDriverError` makes it report
  // DriverInternalError.
  void SimulateLost(bool lost);
  void SimulateDriverError();

  // --- Frame --------------------------------------------------------------------
  Result BeginScene();
  Result EndScene();
  bool InScene() const { return mInScene; }
  // Presents the implicit swap chain.
  Result Present(const Rect* src, const Rect* dst, plat::Window* window);
  // Clears the viewport (or the given rectangles within it; scissor applies
  // while enabled) of the render targets, depth and/or stencil. Colour and
  // write masks do not restrict a clear.
  Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);
  Result SetViewport(const Viewport& vp);
  Result GetViewport(Viewport* vp) const;
  Result SetScissorRect(const Rect& r);
  Result GetScissorRect(Rect* r) const;

  // --- States -------------------------------------------------------------------
  Result SetRenderState(RenderState s, uint32_t value);
  template <class E> Result SetRenderState(RenderState s, E value) {
    return SetRenderState(s, static_cast<uint32_t>(value));
  }
  uint32_t GetRenderState(RenderState s) const { return mRs[static_cast<uint32_t>(s)]; }
  Result SetSamplerState(uint32_t stage, SamplerState s, uint32_t value);
  template <class E> Result SetSamplerState(uint32_t stage, SamplerState s, E value) {
    return SetSamplerState(stage, s, static_cast<uint32_t>(value));
  }
  uint32_t GetSamplerState(uint32_t stage, SamplerState s) const;
  Result SetTexture(uint32_t stage, BaseTexture* texture);
  BaseTexture* GetTexture(uint32_t stage) const; // no reference added
  // Transforms of the built-in program (16 floats, rows of a row-vector matrix).
  Result SetTransform(Transform t, const float* m);
  Result GetTransform(Transform t, float* m) const;

  // --- Resources ----------------------------------------------------------------
  Result CreateVertexBuffer(uint32_t length, uint32_t usage, Pool pool, VertexBuffer** out);
  Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** out);
  // Managed buffers over `length` bytes of `contents`, which the buffer shares
  // instead of copying (see BufferBase). Static usage only: a dynamic usage,
  // no contents or a length of 0 is an invalid call.
  Result CreateVertexBufferOver(uint32_t length, uint32_t usage, std::shared_ptr<const uint8_t> contents,
                                VertexBuffer** out);
  Result CreateIndexBufferOver(uint32_t length, uint32_t usage, Format format,
                               std::shared_ptr<const uint8_t> contents, IndexBuffer** out);
  Result CreateVertexDeclaration(const VertexElement* elements, uint32_t count, VertexDecl** out);
  // levels 0: the full chain.
  Result CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format format, Pool pool,
                       Texture** out);
  Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                           CubeTexture** out);
  Result CreateVolumeTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage, Format format,
                             Pool pool, VolumeTexture** out);
  Result CreateDepthStencilSurface(uint32_t w, uint32_t h, Format format, Surface** out);
  Result CreateOffscreenPlainSurface(uint32_t w, uint32_t h, Format format, Pool pool, Surface** out);
  // Compiles and links a program; `messages` (optional) receives the compiler
  // and linker output, warnings included, also on success.
  Result CreateProgram(const char* vertexBody, const char* fragmentBody, Program** out, std::string* messages);
  Result CreateAdditionalSwapChain(const PresentParams& params, SwapChain** out);
  Result GetSwapChain(uint32_t index, SwapChain** out); // index 0: the implicit one
  Result GetBackBuffer(uint32_t swapChain, uint32_t index, Surface** out);

  // --- Render targets -------------------------------------------------------------
  // Setting target 0 also sets the viewport and scissor rectangle to its size.
  // Target 0 cannot be null; targets 1..3 can.
  Result SetRenderTarget(uint32_t index, Surface* surface);
  Result GetRenderTarget(uint32_t index, Surface** out);
  Result SetDepthStencilSurface(Surface* surface); // null: none
  Result GetDepthStencilSurface(Surface** out);
  // Copies a render target into a system-memory surface of the same size and
  // format.
  Result GetRenderTargetData(Surface* renderTarget, Surface* dest);

  // --- Drawing --------------------------------------------------------------------
  Result SetVertexDeclaration(VertexDecl* decl);
  Result SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride);
  Result SetIndices(IndexBuffer* ib);
  // The program that draws; null selects the built-in one (transforms, vertex
  // colour, texture stage 0 modulated by it, point scaling).
  Result SetProgram(Program* program);
  Program* GetProgram() const { return mProgram; }
  Result DrawPrimitive(Primitive p, uint32_t startVertex, uint32_t primCount);
  Result DrawIndexedPrimitive(Primitive p, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                              uint32_t startIndex, uint32_t primCount);
  // Draws from caller memory (stream 0 of the current declaration); the stream
  // source and indices set before are unset afterwards.
  Result DrawPrimitiveUP(Primitive p, uint32_t primCount, const void* vertices, uint32_t stride);
  Result DrawIndexedPrimitiveUP(Primitive p, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                const void* indices, Format indexFormat, const void* vertices, uint32_t stride);

  // --- Internal: used by the resources of this device ----------------------------
  void MakeCurrent();
  // The live resources form a list through the resources themselves: making
  // and releasing one takes no memory and no search.
  void Track(Resource* r) {
    r->mTrackPrev = nullptr;
    r->mTrackNext = mTracked;
    if (mTracked) {
      mTracked->mTrackPrev = r;
    }
    mTracked = r;
  }
  void Untrack(Resource* r) {
    (r->mTrackPrev ? r->mTrackPrev->mTrackNext : mTracked) = r->mTrackNext;
    if (r->mTrackNext) {
      r->mTrackNext->mTrackPrev = r->mTrackPrev;
    }
    r->mTrackPrev = r->mTrackNext = nullptr;
  }
  GlState& Gl() { return *mGl; }
  // True while the implicit back buffer is the window's own framebuffer.
  bool DrawsIntoWindow() const { return mWindowDraws; }
  // OpenGL state calls issued so far (binding, enabling, functions, masks).
  uint64_t GlStateCalls() const;
  void ForgetTexture(BaseTexture* t);
  void ForgetSurface(Surface* s);
  void ForgetBuffer(BufferBase* b);
  void ForgetProgram(Program* p);
  void* GlContext() const { return mContext; }
  Result PresentChain(SwapChain* chain, const Rect* src, const Rect* dst, plat::Window* window);

private:
  friend class Driver;
  Device(plat::Window* window, uint32_t behavior, const PresentParams& params);
  ~Device();
  Result Init();
  void ResetStates();
  bool Lost() const { return mLost != LostState::None; }
  Result BindFramebuffer();          // render targets and depth to OpenGL
  bool WindowCanTakeBackBuffer();
  // The drawable's size as the window system gives it now.
  bool WindowMatchesBackBuffer();
  // The drawable's size, asked again only after a notice of a new size.
  bool WindowKeepsBackBufferSize();
  // The window's image into the off-screen back buffer (and the automatic
  // depth surface), which frames draw into from then on.
  void LeaveWindow();
  bool PairsWithWindow(Surface* const* color, Surface* depth) const;
  // A rectangle of the bound target as OpenGL's scissor box (x, y, w, h).
  void GlBox(const Rect& r, int32_t box[4]) const;
  void ApplyViewportScissor();
  void ApplyStates(Primitive p);     // dirty render and sampler states
  Result PrepareDraw(Primitive p);   // program, layout, states
  struct BoundStream {
    uint32_t buffer, offset, stride;
  };
  void BindLayout(const BoundStream* streams);
  void BindIndexBuffer(uint32_t name);
  void MarkTargetsWritten();
  void ReleaseBindings();
  uint32_t FramebufferFor(Surface* const* color, Surface* depth);
  void UploadUserData(uint32_t* buffer, uint32_t* size, const void* data, uint32_t bytes, uint32_t* offset);

  enum class LostState { None, Lost, NotReset, DriverError };

  uint32_t mRefs = 1;
  uint32_t mBehavior;
  bool mS3tc = false;       // block-compressed textures
  float mMaxAnisotropy = 0; // 0: no anisotropic filtering
  PresentParams mParams;
  Caps mCaps{};
  void* mContext = nullptr; // SDL_GLContext
  GlState* mGl = nullptr;
  LostState mLost = LostState::None;
  bool mInScene = false;
  Resource* mTracked = nullptr; // the most recently made live resource

  // Recorded state.
  uint32_t mRs[static_cast<uint32_t>(RenderState::Count)];
  uint64_t mRsDirty = 0; // one bit per render state
  uint32_t mSs[kMaxSamplers][static_cast<uint32_t>(SamplerState::Count)];
  uint32_t mSsDirty = 0; // one bit per stage
  BaseTexture* mTextures[kMaxSamplers] = {};
  uint32_t mTexDirty = 0;
  float mTransforms[static_cast<uint32_t>(Transform::Count)][16];
  Viewport mViewport{};
  Rect mScissor{};
  bool mViewportDirty = true;

  SwapChain* mSwapChain = nullptr;     // implicit
  Surface* mAutoDepth = nullptr;       // implicit depth-stencil
  Surface* mTargets[kMaxRenderTargets] = {};
  Surface* mDepth = nullptr;
  bool mFramebufferDirty = true;
  bool mClipControl = false;  // glClipControl is offered
  bool mWindowDraws = false;  // see DrawsIntoWindow
  std::unique_ptr<WindowSizeWatch> mSizeWatch;
  bool mOnWindow = false;     // the bound targets are the window's framebuffer
  uint32_t mWindowBuffer = 0; // the window framebuffer's colour buffer (GL_BACK or GL_FRONT)

  VertexDecl* mDecl = nullptr;
  struct Stream {
    VertexBuffer* vb = nullptr;
    uint32_t offset = 0, stride = 0;
  } mStreams[kMaxStreams];
  IndexBuffer* mIndices = nullptr;
  Program* mProgram = nullptr;
  Program* mBuiltin = nullptr;

  // OpenGL objects and what is bound to them.
  struct Fbo {
    Surface* color[kMaxRenderTargets];
    Surface* depth;
    uint32_t name;
  };
  std::vector<Fbo, HeapAllocator<Fbo>> mFbos;
  uint32_t mVao = 0;
  uint32_t mSamplers[kMaxSamplers] = {};
  VertexDecl* mBoundDecl = nullptr;
  BoundStream mBoundStreams[kMaxStreams] = {};
  uint32_t mEnabledAttribs = 0;
  uint32_t mBoundIbo = 0;
  bool mLayoutDirty = true;
  // Streaming buffers of the user-memory draws.
  uint32_t mUpVbo = 0, mUpVboSize = 0, mUpVboCursor = 0;
  uint32_t mUpIbo = 0, mUpIboSize = 0, mUpIboCursor = 0;
  // Uniform handles of the built-in program.
  int mBuiltinWorld = -1, mBuiltinView = -1, mBuiltinProj = -1, mBuiltinUseTexture = -1, mBuiltinTexture = -1;
  int mBuiltinPointScale = -1, mBuiltinPointParams = -1;
};

} // namespace plat::gfx
