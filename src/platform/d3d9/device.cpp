/*
 * Carries out a Direct3D 9 style device on an OpenGL 3.3 core context that SDL makes for the
 * device window. Most setters only record a state and raise a dirty flag; BindFramebuffer later
 * brings targets, viewport and scissor to OpenGL. The back buffer lives either in an off-screen
 * surface, which PresentChain copies to the window, or, while mWindowDraws holds, in the window
 * itself, which is then just swapped. LeaveWindow ends the second way by copying the image
 * off-screen, and only Reset can choose it again. Init has to succeed before the device is used,
 * and dying resources strike themselves out of the bindings and caches through the Forget methods.
 */
#include "platform/d3d9/device.h"
#include "platform/d3d9/frame_recorder.h"

#include <EGL/egl.h>
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/d3d9/device_failure.h"
#include "platform/d3d9/gl_state.h"
#include "platform/d3d9/window_size_watch.h"
#include "platform/win32/window.h"
#include "vix/kernel/debug.h"

namespace plat::gfx {

namespace {

// The identity is its own transpose, so the table serves whichever way the rows and columns are
// read.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The size of the current context's window surface as the window system has
// it. SDL reports the desktop's size as soon as a window asks for full
// screen, also where nothing carries that out (no window manager, an
// offscreen surface) and the window keeps its own size; a copy over the
// reported size then shows a magnified corner of the image. The surface
// itself knows: EGL's, or else GLX's. False when neither answers.
bool CurrentSurfaceSize(int& w, int& h) {
  // With an EGL context current its answer is final: a failed query returns false instead of
  // trying GLX, which knows nothing of that context.
  if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
    EGLint ew = 0, eh = 0;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (eglQuerySurface(display, surface, EGL_WIDTH, &ew) && eglQuerySurface(display, surface, EGL_HEIGHT, &eh) &&
        ew > 0 && eh > 0) {
      w = ew;
      h = eh;
      return true;
    }
    return false;
  }
  // SDL returns null when no video driver is running, and strcmp may not be given null, so an
  // empty name stands in. It differs from "x11" and leads to false.
  if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") != 0) {
    return false;
  }
  using GetDisplay = void* (*)();
  using GetDrawable = unsigned long (*)();
  using QueryDrawable = void (*)(void*, unsigned long, int, unsigned int*);
  constexpr int kGlxWidth = 0x801D, kGlxHeight = 0x801E;
  // The GLX functions are looked up at run time, so the code needs neither GLX headers nor its
  // library, and a missing entry point just means no answer.
  auto display = reinterpret_cast<GetDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
  auto drawable = reinterpret_cast<GetDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
  auto query = reinterpret_cast<QueryDrawable>(SDL_GL_GetProcAddress("glXQueryDrawable"));
  if (!display || !drawable || !query || !display() || !drawable()) {
    return false;
  }
  // Both start at zero so that a query which writes nothing is seen as a failure below, not as a
  // size.
  unsigned int gw = 0, gh = 0;
  query(display(), drawable(), kGlxWidth, &gw);
  query(display(), drawable(), kGlxHeight, &gh);
  if (gw == 0 || gh == 0) {
    return false;
  }
  w = static_cast<int>(gw);
  h = static_cast<int>(gh);
  return true;
}

} // namespace

// Only records the parameters, with the given window in place of the one in params. No OpenGL call
// happens before Init makes the context.
Device::Device(plat::Window* window, uint32_t behavior, const PresentParams& params)
    : mBehavior(behavior), mParams(params) {
  mParams.deviceWindow = window;
}

// The count is copied to a local because the member is gone once the object has deleted itself.
uint32_t Device::Release() {
  uint32_t left = --mRefs;
  if (left == 0) {
    delete this;
  }
  return left;
}

// The order matters. The context is made current first, since the releases below may delete OpenGL
// objects. Bindings go before the device's own surfaces, and the resources still tracked are
// detached while the context lives. mGl is deleted last because ForgetSurface may still use it
// during these steps.
Device::~Device() {
  if (mContext) {
    MakeCurrent();
    ReleaseBindings();
    SafeRelease(mAutoDepth);
    SafeRelease(mSwapChain);
    SafeRelease(mBuiltin);
    // Whatever the caller still holds becomes an empty shell.
    // Taken off the list one at a time, so that a resource whose detaching
    // ends another leaves the list whole.
    while (Resource* r = mTracked) {
      Untrack(r);
      r->Detach();
    }
    for (Fbo& f : mFbos) {
      glDeleteFramebuffers(1, &f.name);
    }
    glDeleteSamplers(kMaxSamplers, mSamplers);
    glDeleteVertexArrays(1, &mVao);
    if (mUpVbo) {
      glDeleteBuffers(1, &mUpVbo);
    }
    if (mUpIbo) {
      glDeleteBuffers(1, &mUpIbo);
    }
    SDL_GL_MakeCurrent(mParams.deviceWindow ? mParams.deviceWindow->Sdl() : nullptr, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
  }
  delete mGl;
}

// Switches only when another context is current. It compares contexts, not windows: if this
// context is current on a different window, nothing happens. PresentChain therefore goes back to
// the device window by itself after presenting elsewhere.
void Device::MakeCurrent() {
  if (SDL_GL_GetCurrentContext() != mContext) {
    SDL_GL_MakeCurrent(mParams.deviceWindow->Sdl(), static_cast<SDL_GLContext>(mContext));
  }
}

// Sets up the context, then capabilities, swap chain, depth buffer and built-in program, each
// needing the ones before it. A failure leaves a message through SetDeviceFailure and returns at
// once; what was made by then is already in members, so the destructor can free it.
Result Device::Init() {
  plat::Window* win = mParams.deviceWindow;
  if (!win || !win->Sdl()) {
    SetDeviceFailure("no window to draw in");
    return Result::InvalidCall;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(win->Sdl());
  if (!ctx) {
    SetDeviceFailure("the driver refused an OpenGL 3.3 core context (video driver \"%s\"): %s",
                     SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "none", SDL_GetError());
    return Result::NotAvailable;
  }
  mContext = ctx;
  mSizeWatch = std::make_unique<WindowSizeWatch>(win->Sdl());
  MakeCurrent();
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // The version is folded into one number: 3.3 gives 33 and 4.5 gives 45. The minor part is a
  // single digit in every OpenGL version, so the comparison keeps its order.
  if (major * 10 + minor < 33) {
    SetDeviceFailure("the driver's OpenGL %d.%d is older than 3.3", major, minor);
    return Result::NotAvailable;
  }
  // Clip control is core from OpenGL 4.5. On older contexts the extension loop below can still
  // turn it on. Without it the window cannot serve as the back buffer, because BindFramebuffer has
  // to turn clip space over there.
  mClipControl = major * 10 + minor >= 45;
  ApplyPresentationInterval(mParams.presentationInterval);
  mGl = new GlState;
  // Rows count from the top of every target, so the sprite's top row is the
  // lower one in OpenGL's terms (BindFramebuffer turns it for the window).
  mGl->SpriteOrigin(GL_LOWER_LEFT);

  // A core context draws nothing without a vertex array object bound, so one is made here for the
  // whole device.
  glGenVertexArrays(1, &mVao);
  mGl->BindVertexArray(mVao);
  glGenSamplers(kMaxSamplers, mSamplers);
  // Each texture unit gets a sampler object of its own, so filtering and addressing belong to the
  // stage, as in Direct3D, and not to the texture. Two stages can then read one texture with
  // different settings.
  for (uint32_t i = 0; i < kMaxSamplers; ++i) {
    mGl->BindSampler(i, mSamplers[i]);
  }
  // Direct3D takes a flat-shaded primitive's colour from its first vertex, while OpenGL takes the
  // last one by default.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // A declaration without colour reads opaque white.
  glVertexAttrib4f(AttributeLocation(DeclUsage::Color, 0), 1, 1, 1, 1);
  // Rows are packed without padding. With OpenGL's default alignment of 4, a row of 5 bytes would
  // be read as 8 and each later row would start at the wrong place.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  GLint extensions = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
  for (GLint i = 0; i < extensions; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (std::strcmp(e, "GL_EXT_texture_compression_s3tc") == 0) {
      mS3tc = true;
    } else if (std::strcmp(e, "GL_ARB_clip_control") == 0) {
      mClipControl = true;
    } else if (std::strcmp(e, "GL_EXT_texture_filter_anisotropic") == 0 ||
               std::strcmp(e, "GL_ARB_texture_filter_anisotropic") == 0) {
      // Without either extension mMaxAnisotropy keeps the value it had before Init.
      glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &mMaxAnisotropy);
    }
  }
  GLint maxTex = 0, max3d = 0;
  GLfloat points[2] = {1, 1};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3d);
  glGetFloatv(GL_POINT_SIZE_RANGE, points);
  mCaps.hardwareTransformAndLight = true;
  mCaps.vertexShaderVersion = ShaderVersion(3, 0);
  mCaps.pixelShaderVersion = ShaderVersion(3, 0);
  mCaps.maxTextureWidth = mCaps.maxTextureHeight = static_cast<uint32_t>(maxTex);
  mCaps.maxVolumeExtent = static_cast<uint32_t>(max3d);
  mCaps.maxSimultaneousTextures = kMaxSamplers;
  mCaps.numSimultaneousRTs = kMaxRenderTargets;
  // points holds the smallest and the largest point size; the second one is the limit to report.
  mCaps.maxPointSize = points[1];
  mCaps.maxPrimitiveCount = 0xFFFFFFu;
  mCaps.maxVertexIndex = 0xFFFFFFu;

  // The window changes mode before the swap chain is built and before WindowCanTakeBackBuffer
  // compares sizes further down, so that the comparison sees the window as it will be used.
  if (!mParams.windowed && !win->IsFullScreen()) {
    win->SetFullScreen(true);
  }
  mSwapChain = new SwapChain(this, mParams);
  Result r = mSwapChain->Build();
  if (!Succeeded(r)) {
    SetDeviceFailure("no back buffer of %ux%u pixels in that format can be made", mParams.backBufferWidth,
                     mParams.backBufferHeight);
    return r;
  }
  // From here on the chain's own parameters count, not the caller's request: the depth buffer
  // below takes its size from them and so fits the back buffer.
  mParams = mSwapChain->GetPresentParams();
  if (mParams.enableAutoDepthStencil) {
    r = CreateDepthStencilSurface(mParams.backBufferWidth, mParams.backBufferHeight, mParams.autoDepthStencilFormat,
                                  &mAutoDepth);
    if (!Succeeded(r)) {
      SetDeviceFailure("no depth buffer of %ux%u pixels in that format can be made", mParams.backBufferWidth,
                       mParams.backBufferHeight);
      return r;
    }
  }
  // This has to come after the depth buffer is made, since the window's depth and stencil bits are
  // checked only when mAutoDepth exists.
  mWindowDraws = WindowCanTakeBackBuffer();

  // Transforms by world, view and projection in turn and works out the point size. With scaling
  // on, the size shrinks with the distance d from the eye: viewport height 600, size 0.5, A = B =
  // 0, C = 1 and d = 10 give 600 * 0.5 * sqrt(1 / 100) = 30 pixels, then clamped to the minimum
  // and maximum.
  static const char kBuiltinVertex[] = R"(
uniform mat4 vix_World;
uniform mat4 vix_View;
uniform mat4 vix_Proj;
uniform vec4 vix_PointScale;  // enabled, A, B, C
uniform vec4 vix_PointParams; // size, minimum, maximum, viewport height
vix_shade out vec4 vColor;
out vec2 vTex;
void main() {
  vec4 eye = vix_View * (vix_World * vix_Position);
  gl_Position = vix_Proj * eye;
  vColor = vix_Color0;
  vTex = vix_TexCoord0.xy;
  float size = vix_PointParams.x;
  if (vix_PointScale.x > 0.5) {
    float d = length(eye.xyz);
    size = vix_PointParams.w * size * sqrt(1.0 / (vix_PointScale.y + vix_PointScale.z * d + vix_PointScale.w * d * d));
  }
  gl_PointSize = clamp(size, vix_PointParams.y, vix_PointParams.z);
}
)";
  // The vertex colour is multiplied by the texel when a texture is used and passes through alone
  // otherwise, so one program serves both kinds of drawing.
  static const char kBuiltinFragment[] = R"(
uniform bool vix_UseTexture;
uniform sampler2D vix_Texture0;
vix_shade in vec4 vColor;
in vec2 vTex;
void main() {
  vec4 c = vColor;
  if (vix_UseTexture) c *= texture(vix_Texture0, vix_SpriteCoord(vTex));
  vix_FragColor = c;
}
)";
  std::string messages;
  r = CreateProgram(kBuiltinVertex, kBuiltinFragment, &mBuiltin, &messages);
  if (!Succeeded(r)) {
    SetDeviceFailure("the built-in drawing program does not build: %s", messages.c_str());
    return r;
  }
  // The uniforms are looked up once here, so that drawing need not search for them by name.
  mBuiltinWorld = mBuiltin->FindUniform("vix_World");
  mBuiltinView = mBuiltin->FindUniform("vix_View");
  mBuiltinProj = mBuiltin->FindUniform("vix_Proj");
  mBuiltinUseTexture = mBuiltin->FindUniform("vix_UseTexture");
  mBuiltinTexture = mBuiltin->FindUniform("vix_Texture0");
  mBuiltinPointScale = mBuiltin->FindUniform("vix_PointScale");
  mBuiltinPointParams = mBuiltin->FindUniform("vix_PointParams");
  mBuiltin->SetSampler(mBuiltinTexture, 0);
  // Comes last because it binds the back buffer and the automatic depth surface, which must exist
  // by now.
  ResetStates();
  return Result::Ok;
}

// Empties each binding through Hold so that the device no longer keeps these objects. It raises no
// dirty flags; ResetStates does that after calling it. Reset needs it before rebuilding the swap
// chain, so that the old surfaces are not still bound.
void Device::ReleaseBindings() {
  for (uint32_t i = 0; i < kMaxSamplers; ++i) {
    Hold<BaseTexture>(mTextures[i], nullptr);
  }
  for (Stream& s : mStreams) {
    Hold<VertexBuffer>(s.vb, nullptr);
    s.offset = s.stride = 0;
  }
  Hold<IndexBuffer>(mIndices, nullptr);
  Hold<VertexDecl>(mDecl, nullptr);
  Hold<Program>(mProgram, nullptr);
  for (Surface*& t : mTargets) {
    Hold<Surface>(t, nullptr);
  }
  Hold<Surface>(mDepth, nullptr);
}

// Puts every recorded state back to its default and marks it all dirty, so that the next draw
// sends everything again whatever OpenGL holds. Needs the swap chain, whose back buffer becomes
// target 0.
void Device::ResetStates() {
  ReleaseBindings();
  for (uint32_t i = 0; i < static_cast<uint32_t>(RenderState::Count); ++i) {
    mRs[i] = DefaultRenderState(static_cast<RenderState>(i));
  }
  // The default for the depth test assumes a depth buffer; without an automatic one the test
  // starts switched off.
  if (!mAutoDepth) {
    mRs[static_cast<uint32_t>(RenderState::ZEnable)] = 0;
  }
  // One bit stands for each render state, so the 64-bit mask has room for at most 64 of them.
  mRsDirty = ~0ull;
  for (uint32_t s = 0; s < kMaxSamplers; ++s) {
    for (uint32_t i = 0; i < static_cast<uint32_t>(SamplerState::Count); ++i) {
      mSs[s][i] = DefaultSamplerState(static_cast<SamplerState>(i));
    }
  }
  // Sets one bit per stage: 16 samplers would give 0xFFFF. The shift is defined only while
  // kMaxSamplers is below 32.
  mSsDirty = (1u << kMaxSamplers) - 1;
  mTexDirty = (1u << kMaxSamplers) - 1;
  for (auto& m : mTransforms) {
    std::memcpy(m, kIdentity, sizeof kIdentity);
  }
  Surface* bb = nullptr;
  mSwapChain->GetBackBuffer(0, &bb);
  // Setting target 0 also resets the viewport and scissor to the full back buffer. GetBackBuffer
  // handed out a reference, which is given back right after, as the binding keeps its own.
  SetRenderTarget(0, bb);
  bb->Release();
  SetDepthStencilSurface(mAutoDepth);
  mLayoutDirty = true;
  mInScene = false;
}

// Gives zero until Init has made the state tracker.
uint64_t Device::GlStateCalls() const { return mGl ? mGl->Calls() : 0; }

// --- Lost device -------------------------------------------------------------------

Result Device::TestCooperativeLevel() {
  switch (mLost) {
  case LostState::None: return Result::Ok;
  case LostState::Lost: return Result::DeviceLost;
  case LostState::NotReset: return Result::DeviceNotReset;
  case LostState::DriverError: return Result::DriverInternalError;
  }
  return Result::Ok;
}

// Plays the loss of a device in steps: true moves to Lost, and false moves on to NotReset, from
// which a successful Reset returns to None. Passing false when the device was not lost changes
// nothing. DriverError stays, as neither this method nor Reset clears it.
void Device::SimulateLost(bool lost) {
  if (mLost == LostState::DriverError) {
    return;
  }
  if (lost) {
    mLost = LostState::Lost;
  } else if (mLost == LostState::Lost) {
    mLost = LostState::NotReset;
  }
}

void Device::SimulateDriverError() { mLost = LostState::DriverError; }

// Rebuilds the back buffer and depth buffer in the same context and window, then returns all
// states to their defaults. It is refused while the device is still Lost; it works from NotReset
// and also on a device that was never lost. On success the parameters in force are written back to
// the caller.
Result Device::Reset(PresentParams* params) {
  if (!params) {
    return Result::InvalidCall;
  }
  if (mLost == LostState::Lost) {
    return Result::DeviceLost;
  }
  if (mLost == LostState::DriverError) {
    return Result::DriverInternalError;
  }
  MakeCurrent();
  PresentParams p = *params;
  if (!p.deviceWindow) {
    p.deviceWindow = mParams.deviceWindow;
  }
  if (p.deviceWindow != mParams.deviceWindow) {
    return Result::InvalidCall; // the context lives in the device window
  }
  // The two flags are opposites, so equal values mean a mismatch: windowed wanted while the window
  // is full screen, or full screen wanted while it is not.
  if (p.windowed == p.deviceWindow->IsFullScreen()) {
    p.deviceWindow->SetFullScreen(!p.windowed);
  }
  // Cleared without LeaveWindow because the old image need not survive a reset. Left set, it would
  // let later steps treat the window as holding a back buffer that is being replaced.
  mWindowDraws = false;
  ReleaseBindings();
  SafeRelease(mAutoDepth);
  // The chain object stays and only its contents are rebuilt, so pointers handed out by
  // GetSwapChain remain good after a reset.
  mSwapChain->mParams = p;
  Result r = mSwapChain->Build();
  if (!Succeeded(r)) {
    return r;
  }
  mParams = mSwapChain->GetPresentParams();
  if (mParams.enableAutoDepthStencil) {
    r = CreateDepthStencilSurface(mParams.backBufferWidth, mParams.backBufferHeight, mParams.autoDepthStencilFormat,
                                  &mAutoDepth);
    if (!Succeeded(r)) {
      return r;
    }
  }
  ApplyPresentationInterval(mParams.presentationInterval);
  mWindowDraws = WindowCanTakeBackBuffer();
  ResetStates();
  *params = mParams;
  // Reached only when every step worked. After a failed rebuild a device in NotReset stays there,
  // and the caller can try again.
  mLost = LostState::None;
  return Result::Ok;
}

// --- Frame ------------------------------------------------------------------------

Result Device::BeginScene() {
  if (mInScene) {
    return Result::InvalidCall;
  }
  // A window resized since the last present (its notice arrives as the
  // events are pumped, before the frame) no longer holds the back buffer:
  // the frame is drawn off-screen.
  if (mWindowDraws && !WindowKeepsBackBufferSize()) {
    LeaveWindow();
  }
  mInScene = true;
  return Result::Ok;
}

// Only closes the pair with BeginScene: nothing is flushed or shown until Present.
Result Device::EndScene() {
  if (!mInScene) {
    return Result::InvalidCall;
  }
  mInScene = false;
  return Result::Ok;
}

Result Device::Present(const Rect* src, const Rect* dst, plat::Window* window) {
  return PresentChain(mSwapChain, src, dst, window);
}

// Shows a chain's back buffer in one of two ways. If the window already holds the frame and all of
// it goes to the device window, a swap is enough. Otherwise the image is copied from its
// off-screen surface to the target window and then swapped. A given window overrides the chain's
// own.
Result Device::PresentChain(SwapChain* chain, const Rect* src, const Rect* dst, plat::Window* window) {
  if (mLost == LostState::DriverError) {
    return Result::DriverInternalError;
  }
  if (Lost()) {
    return Result::DeviceLost;
  }
  plat::Window* target = window ? window : chain->mParams.deviceWindow;
  if (!target || !chain->mBackBuffer) {
    return Result::InvalidCall;
  }
  bool other = target != mParams.deviceWindow;
  if (chain == mSwapChain && mWindowDraws) {
    MakeCurrent();
    if (!src && !dst && !other) {
      // The frame is in the window already. A swap of a headless surface
      // does nothing, not even start the drawing: the flush starts it, as
      // the copy to the window would, so that frames do not pile up unseen
      // until the next read.
      if (FrameRecorder* recorder = FrameRecorder::Active()) {
        // Empty rectangles and the final true tell the recorder that the frame was swapped without
        // a copy.
        const int32_t none[4] = {0, 0, 0, 0};
        recorder->Present(chain->mBackBuffer->Width(), chain->mBackBuffer->Height(), none, none, 0, true);
      }
      glFlush();
      SDL_GL_SwapWindow(target->Sdl());
      PacePresent();
      // The finished frame is shown first. If the window has changed size by now, the image moves
      // off-screen so that the next frame is drawn at the back buffer's size.
      if (!WindowKeepsBackBufferSize()) {
        LeaveWindow();
      }
      return Result::Ok;
    }
    // A partial copy or another window needs the image in an off-screen surface. The move is
    // lasting: later frames are drawn off-screen too, until a Reset.
    LeaveWindow();
  }
  if (other) {
    // Framebuffer 0 means the window the context is current on, so the context has to move to the
    // other window before the copy.
    SDL_GL_MakeCurrent(target->Sdl(), static_cast<SDL_GLContext>(mContext));
  } else {
    MakeCurrent();
  }
  Surface* bb = chain->mBackBuffer;
  Surface* colors[kMaxRenderTargets] = {bb, nullptr, nullptr, nullptr};
  // The read side comes first because FramebufferFor binds a newly made framebuffer for drawing;
  // binding 0 for drawing afterwards puts that right. The read buffer is a setting of the bound
  // framebuffer, so it is chosen after the binding.
  mGl->BindReadFramebuffer(FramebufferFor(colors, nullptr));
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  mGl->BindDrawFramebuffer(0);
  // The copy obeys the scissor test and write masks: open both.
  mGl->Enable(GL_SCISSOR_TEST, false);
  mGl->ColorMask(0xF);
  // The recorded states keep their values; only their bits are raised, so that the next draw puts
  // them back over what the copy needed.
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::ScissorTestEnable);
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::ColorWriteEnable);
  int dw = 0, dh = 0;
  if (!CurrentSurfaceSize(dw, dh)) {
    SDL_GL_GetDrawableSize(target->Sdl(), &dw, &dh);
  }
  Rect s = src ? *src : Rect{0, 0, static_cast<int32_t>(bb->Width()), static_cast<int32_t>(bb->Height())};
  Rect d = dst ? *dst : Rect{0, 0, dw, dh};
  // Equal sizes allow an exact copy of pixels; any other ratio is smoothed with linear filtering.
  bool same = s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
  // The window's rows count from the bottom: turn the image over.
  glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, dh - d.top, d.right, dh - d.bottom, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  if (FrameRecorder* recorder = FrameRecorder::Active()) {
    // Example of the turned rows: in a window 600 high, a destination from top 100 to bottom 300
    // is written from y = 500 down to y = 300.
    const int32_t from[4] = {s.left, s.top, s.right, s.bottom}, to[4] = {d.left, dh - d.top, d.right, dh - d.bottom};
    recorder->Present(bb->Width(), bb->Height(), from, to, same ? GL_NEAREST : GL_LINEAR, false);
  }
  SDL_GL_SwapWindow(target->Sdl());
  PacePresent();
  // MakeCurrent would not notice the wrong window, as the context is the same, so the device
  // window is bound here directly.
  if (other) {
    SDL_GL_MakeCurrent(mParams.deviceWindow->Sdl(), static_cast<SDL_GLContext>(mContext));
  }
  return Result::Ok;
}

// Records the viewport after checking that it has an area and that its depth range lies in order
// within 0 to 1; equal depths are allowed. OpenGL gets it later, through ApplyViewportScissor.
Result Device::SetViewport(const Viewport& vp) {
  if (vp.width == 0 || vp.height == 0 || vp.minZ < 0 || vp.maxZ > 1 || vp.minZ > vp.maxZ) {
    return Result::InvalidCall;
  }
  mViewport = vp;
  mViewportDirty = true;
  return Result::Ok;
}

Result Device::GetViewport(Viewport* vp) const {
  if (!vp) {
    return Result::InvalidCall;
  }
  *vp = mViewport;
  return Result::Ok;
}

// An empty rectangle is accepted and only one with crossed edges refused. It shares the viewport's
// dirty flag because both are sent together.
Result Device::SetScissorRect(const Rect& r) {
  if (r.left > r.right || r.top > r.bottom) {
    return Result::InvalidCall;
  }
  mScissor = r;
  mViewportDirty = true;
  return Result::Ok;
}

Result Device::GetScissorRect(Rect* r) const {
  if (!r) {
    return Result::InvalidCall;
  }
  *r = mScissor;
  return Result::Ok;
}

// Turns a rectangle counted from the top into OpenGL's x, y, width and height. Off-screen targets
// keep their top row first, so y is simply the top. In the window y counts from the bottom: with a
// back buffer 600 high, top 10 and bottom 110 give y = 490. mOnWindow must be up to date, so
// BindFramebuffer has to settle it first.
void Device::GlBox(const Rect& r, int32_t box[4]) const {
  box[0] = r.left;
  box[1] = mOnWindow ? static_cast<int32_t>(mSwapChain->mBackBuffer->Height()) - r.bottom : r.top;
  box[2] = r.right - r.left;
  box[3] = r.bottom - r.top;
}

void Device::ApplyViewportScissor() {
  int32_t vp[4], sc[4];
  GlBox(Rect{static_cast<int32_t>(mViewport.x), static_cast<int32_t>(mViewport.y),
             static_cast<int32_t>(mViewport.x + mViewport.width), static_cast<int32_t>(mViewport.y + mViewport.height)},
        vp);
  GlBox(mScissor, sc);
  mGl->Viewport(vp[0], vp[1], vp[2], vp[3]);
  mGl->DepthRange(mViewport.minZ, mViewport.maxZ);
  mGl->Scissor(sc[0], sc[1], sc[2], sc[3]);
  mViewportDirty = false;
}

// Clears the colour, depth or stencil of the bound targets within the viewport, the enabled
// scissor and the given rectangles. Asking for depth or stencil without a depth surface is an
// error. OpenGL's clear obeys the write masks and the scissor box, so masks are opened for the
// parts being cleared and the box is set for each area.
Result Device::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
  if ((count > 0 && !rects) || ((flags & (kClearZBuffer | kClearStencil)) && !mDepth)) {
    return Result::InvalidCall;
  }
  // A lost device accepts the call and does nothing, so the caller's frame can run on until
  // Present reports the loss.
  if (Lost()) {
    return Result::Ok;
  }
  // Has to precede the boxes below: it decides whether drawing goes to the window, and GlBox
  // depends on that.
  Result r = BindFramebuffer();
  if (!Succeeded(r)) {
    return r;
  }
  GLbitfield bits = 0;
  if (flags & kClearTarget) {
    bits |= GL_COLOR_BUFFER_BIT;
    mGl->ColorMask(0xF);
    // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 gives red
    // 1, green and blue 0 and alpha 128 / 255, about 0.5.
    mGl->ClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                    (color >> 24) / 255.0f);
  }
  if (flags & kClearZBuffer) {
    bits |= GL_DEPTH_BUFFER_BIT;
    mGl->DepthMask(true);
    mGl->ClearDepth(z);
  }
  if (flags & kClearStencil) {
    bits |= GL_STENCIL_BUFFER_BIT;
    mGl->StencilMask(0xFF);
    mGl->ClearStencil(static_cast<GLint>(stencil & 0xFF));
  }
  if (!bits) {
    return Result::Ok;
  }
  // The area: the viewport, within the scissor rectangle while it is enabled,
  // within each given rectangle.
  Rect area{static_cast<int32_t>(mViewport.x), static_cast<int32_t>(mViewport.y),
            static_cast<int32_t>(mViewport.x + mViewport.width), static_cast<int32_t>(mViewport.y + mViewport.height)};
  if (mRs[static_cast<uint32_t>(RenderState::ScissorTestEnable)]) {
    area.left = std::max(area.left, mScissor.left);
    area.top = std::max(area.top, mScissor.top);
    area.right = std::min(area.right, mScissor.right);
    area.bottom = std::min(area.bottom, mScissor.bottom);
  }
  mGl->Enable(GL_SCISSOR_TEST, true);
  // Without rectangles the loop runs once over the whole area.
  uint32_t n = count ? count : 1;
  for (uint32_t i = 0; i < n; ++i) {
    Rect c = area;
    if (count) {
      c.left = std::max(c.left, rects[i].left);
      c.top = std::max(c.top, rects[i].top);
      c.right = std::min(c.right, rects[i].right);
      c.bottom = std::min(c.bottom, rects[i].bottom);
    }
    // Parts that do not overlap are skipped, which also keeps negative sizes from reaching
    // glScissor, where they are an error. An area from 0 to 640 and a rectangle from 600 to 700
    // leave 600 to 640; a rectangle from 700 on leaves nothing.
    if (c.left >= c.right || c.top >= c.bottom) {
      continue;
    }
    int32_t box[4];
    GlBox(c, box);
    mGl->Scissor(box[0], box[1], box[2], box[3]);
    if (FrameRecorder* recorder = FrameRecorder::Active()) {
      recorder->Clear(bits);
    }
    glClear(bits);
  }
  MarkTargetsWritten();
  // Masks and scissor return to the recorded states at the next draw.
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::ScissorTestEnable);
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::ColorWriteEnable);
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::ZWriteEnable);
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::StencilWriteMask);
  // The scissor box now holds the last cleared area, and this flag makes the next BindFramebuffer
  // send the recorded one again.
  mViewportDirty = true;
  return Result::Ok;
}

// --- States -----------------------------------------------------------------------

Result Device::SetRenderState(RenderState s, uint32_t value) {
  uint32_t i = static_cast<uint32_t>(s);
  if (i >= static_cast<uint32_t>(RenderState::Count)) {
    return Result::InvalidCall;
  }
  if (mRs[i] != value) {
    mRs[i] = value;
    mRsDirty |= 1ull << i;
  }
  return Result::Ok;
}

// The dirty mask has one bit per stage, not per state: one changed value marks the whole stage.
Result Device::SetSamplerState(uint32_t stage, SamplerState s, uint32_t value) {
  uint32_t i = static_cast<uint32_t>(s);
  if (stage >= kMaxSamplers || i >= static_cast<uint32_t>(SamplerState::Count)) {
    return Result::InvalidCall;
  }
  if (mSs[stage][i] != value) {
    mSs[stage][i] = value;
    mSsDirty |= 1u << stage;
  }
  return Result::Ok;
}

// Indices out of range read as 0, which cannot be told apart from a state that is 0.
uint32_t Device::GetSamplerState(uint32_t stage, SamplerState s) const {
  uint32_t i = static_cast<uint32_t>(s);
  return stage < kMaxSamplers && i < static_cast<uint32_t>(SamplerState::Count) ? mSs[stage][i] : 0;
}

// Takes null to empty the stage. The same texture again changes neither the binding nor the dirty
// bit.
Result Device::SetTexture(uint32_t stage, BaseTexture* texture) {
  if (stage >= kMaxSamplers) {
    return Result::InvalidCall;
  }
  if (mTextures[stage] != texture) {
    Hold(mTextures[stage], texture);
    mTexDirty |= 1u << stage;
  }
  return Result::Ok;
}

// Hands out the pointer without adding a reference, unlike GetRenderTarget, so the caller must not
// release it.
BaseTexture* Device::GetTexture(uint32_t stage) const { return stage < kMaxSamplers ? mTextures[stage] : nullptr; }

// Copies the matrix, so the caller's array may change afterwards. No dirty flag is raised here.
Result Device::SetTransform(Transform t, const float* m) {
  uint32_t i = static_cast<uint32_t>(t);
  if (!m || i >= static_cast<uint32_t>(Transform::Count)) {
    return Result::InvalidCall;
  }
  std::memcpy(mTransforms[i], m, sizeof mTransforms[i]);
  return Result::Ok;
}

Result Device::GetTransform(Transform t, float* m) const {
  uint32_t i = static_cast<uint32_t>(t);
  if (!m || i >= static_cast<uint32_t>(Transform::Count)) {
    return Result::InvalidCall;
  }
  std::memcpy(m, mTransforms[i], sizeof mTransforms[i]);
  return Result::Ok;
}

// --- Resources --------------------------------------------------------------------

Result Device::CreateVertexBuffer(uint32_t length, uint32_t usage, Pool pool, VertexBuffer** out) {
  if (!out || length == 0) {
    return Result::InvalidCall;
  }
  MakeCurrent();
  *out = new VertexBuffer(this, length, usage, pool);
  return Result::Ok;
}

Result Device::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** out) {
  if (!out || length == 0 || (format != Format::Index16 && format != Format::Index32)) {
    return Result::InvalidCall;
  }
  MakeCurrent();
  *out = new IndexBuffer(this, length, usage, format, pool);
  return Result::Ok;
}

// Builds the buffer over contents that already exist and are shared through the pointer. Dynamic
// use is refused, since the contents are constant and a dynamic buffer is meant to be rewritten.
Result Device::CreateVertexBufferOver(uint32_t length, uint32_t usage, std::shared_ptr<const uint8_t> contents,
                                      VertexBuffer** out) {
  if (!out || length == 0 || !contents || (usage & kUsageDynamic)) {
    return Result::InvalidCall;
  }
  MakeCurrent();
  *out = new VertexBuffer(this, length, usage, std::move(contents));
  return Result::Ok;
}

Result Device::CreateIndexBufferOver(uint32_t length, uint32_t usage, Format format,
                                     std::shared_ptr<const uint8_t> contents, IndexBuffer** out) {
  if (!out || length == 0 || !contents || (usage & kUsageDynamic) ||
      (format != Format::Index16 && format != Format::Index32)) {
    return Result::InvalidCall;
  }
  MakeCurrent();
  *out = new IndexBuffer(this, length, usage, format, std::move(contents));
  return Result::Ok;
}

// All elements are checked before anything is made, so one bad stream or type refuses the whole
// declaration.
Result Device::CreateVertexDeclaration(const VertexElement* elements, uint32_t count, VertexDecl** out) {
  if (!out || !elements || count == 0) {
    return Result::InvalidCall;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (elements[i].stream >= kMaxStreams || elements[i].type > DeclType::Unused) {
      return Result::InvalidCall;
    }
  }
  *out = new VertexDecl(this, elements, count);
  return Result::Ok;
}

namespace {

// Tells whether a format can back a texture with this usage. A format without an OpenGL
// counterpart, the depth format and the index formats are refused. Compressed ones need the S3TC
// extension and cannot have their mipmaps generated, and a render target needs a renderable
// format.
bool TextureFormatOk(Format f, uint32_t usage, bool s3tc) {
  const GlFormat& gf = GlFormatOf(f);
  if (gf.internal == 0 || f == Format::D24S8 || f == Format::Index16 || f == Format::Index32) {
    return false;
  }
  if (IsCompressed(f) && (!s3tc || (usage & kUsageAutoGenMipmap))) {
    return false;
  }
  if ((usage & kUsageRenderTarget) && !gf.renderable) {
    return false;
  }
  return true;
}

} // namespace

// Wrong arguments give InvalidCall, while a format this driver or usage cannot serve gives
// NotAvailable, so a caller can tell a mistake from a missing feature and try another format.
// Render targets must be in the default pool.
Result Device::CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format format, Pool pool,
                             Texture** out) {
  if (!out || w == 0 || h == 0 || w > mCaps.maxTextureWidth || h > mCaps.maxTextureHeight) {
    return Result::InvalidCall;
  }
  if (((usage & kUsageRenderTarget) && pool != Pool::Default) || (usage & kUsageDepthStencil)) {
    return Result::InvalidCall;
  }
  if (!TextureFormatOk(format, usage, mS3tc)) {
    return Result::NotAvailable;
  }
  MakeCurrent();
  *out = new Texture(this, w, h, levels, usage, format, pool);
  return Result::Ok;
}

Result Device::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                 CubeTexture** out) {
  if (!out || edge == 0 || edge > mCaps.maxTextureWidth || (usage & kUsageDepthStencil) ||
      ((usage & kUsageRenderTarget) && pool != Pool::Default)) {
    return Result::InvalidCall;
  }
  if (!TextureFormatOk(format, usage, mS3tc)) {
    return Result::NotAvailable;
  }
  MakeCurrent();
  *out = new CubeTexture(this, edge, levels, usage, format, pool);
  return Result::Ok;
}

// All three edges share the one limit for 3D textures, and volumes cannot be render targets here.
Result Device::CreateVolumeTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage,
                                   Format format, Pool pool, VolumeTexture** out) {
  if (!out || w == 0 || h == 0 || d == 0 || w > mCaps.maxVolumeExtent || h > mCaps.maxVolumeExtent ||
      d > mCaps.maxVolumeExtent || (usage & (kUsageRenderTarget | kUsageDepthStencil))) {
    return Result::InvalidCall;
  }
  if (!TextureFormatOk(format, usage, mS3tc)) {
    return Result::NotAvailable;
  }
  MakeCurrent();
  *out = new VolumeTexture(this, w, h, d, levels, usage, format, pool);
  return Result::Ok;
}

// D24S8 is the only depth format offered. It has the 24 depth and 8 stencil bits that
// WindowCanTakeBackBuffer asks of the window, which lets LeaveWindow copy depth between the two.
Result Device::CreateDepthStencilSurface(uint32_t w, uint32_t h, Format format, Surface** out) {
  if (!out || w == 0 || h == 0) {
    return Result::InvalidCall;
  }
  if (format != Format::D24S8) {
    return Result::NotAvailable;
  }
  MakeCurrent();
  *out = new Surface(this, SurfaceDesc{format, ResourceKind::Surface, kUsageDepthStencil, Pool::Default, w, h});
  return Result::Ok;
}

// Offers system memory surfaces only, the kind GetRenderTargetData accepts as its destination.
Result Device::CreateOffscreenPlainSurface(uint32_t w, uint32_t h, Format format, Pool pool, Surface** out) {
  if (!out || w == 0 || h == 0 || pool != Pool::SystemMem) {
    return Result::InvalidCall;
  }
  if (GlFormatOf(format).internal == 0 || format == Format::D24S8) {
    return Result::NotAvailable;
  }
  *out = new Surface(this, SurfaceDesc{format, ResourceKind::Surface, kUsageNone, pool, w, h});
  return Result::Ok;
}

// A program that does not build is released again and never reaches the caller; messages is handed
// to Build for its report. Init makes the built-in program this way as well.
Result Device::CreateProgram(const char* vertexBody, const char* fragmentBody, Program** out, std::string* messages) {
  if (!out || !vertexBody || !fragmentBody) {
    return Result::InvalidCall;
  }
  MakeCurrent();
  Program* p = new Program(this, vertexBody, fragmentBody);
  if (!p->Build(0, messages)) {
    p->Release();
    return Result::CompileFailed;
  }
  *out = p;
  return Result::Ok;
}

// The extra chain must name its window, as there is no falling back on the device's. It shares the
// device's context, and PresentChain moves that context to the chain's window for the copy.
Result Device::CreateAdditionalSwapChain(const PresentParams& params, SwapChain** out) {
  if (!out || !params.deviceWindow) {
    return Result::InvalidCall;
  }
  MakeCurrent();
  SwapChain* sc = new SwapChain(this, params);
  Result r = sc->Build();
  if (!Succeeded(r)) {
    sc->Release();
    return r;
  }
  *out = sc;
  return Result::Ok;
}

// The device has one chain of its own, at index 0; chains made by CreateAdditionalSwapChain are
// not found here. The caller receives a reference and has to release it.
Result Device::GetSwapChain(uint32_t index, SwapChain** out) {
  if (!out || index != 0) {
    return Result::InvalidCall;
  }
  mSwapChain->AddRef();
  *out = mSwapChain;
  return Result::Ok;
}

Result Device::GetBackBuffer(uint32_t swapChain, uint32_t index, Surface** out) {
  if (swapChain != 0) {
    return Result::InvalidCall;
  }
  return mSwapChain->GetBackBuffer(index, out);
}

// --- Render targets -----------------------------------------------------------------

Result Device::SetRenderTarget(uint32_t index, Surface* surface) {
  if (index >= kMaxRenderTargets || (index == 0 && !surface) || (surface && !surface->IsRenderTarget())) {
    return Result::InvalidCall;
  }
  Hold(mTargets[index], surface);
  mFramebufferDirty = true;
  if (index == 0) {
    mViewport = Viewport{0, 0, surface->Width(), surface->Height(), 0.0f, 1.0f};
    mScissor = Rect{0, 0, static_cast<int32_t>(surface->Width()), static_cast<int32_t>(surface->Height())};
    mViewportDirty = true;
  }
  return Result::Ok;
}

Result Device::GetRenderTarget(uint32_t index, Surface** out) {
  if (!out || index >= kMaxRenderTargets || !mTargets[index]) {
    return Result::InvalidCall;
  }
  mTargets[index]->AddRef();
  *out = mTargets[index];
  return Result::Ok;
}

// Null is allowed and takes the depth surface away; Clear then refuses depth and stencil.
Result Device::SetDepthStencilSurface(Surface* surface) {
  if (surface && !surface->IsDepthStencil()) {
    return Result::InvalidCall;
  }
  Hold(mDepth, surface);
  mFramebufferDirty = true;
  return Result::Ok;
}

Result Device::GetDepthStencilSurface(Surface** out) {
  if (!out || !mDepth) {
    return Result::InvalidCall;
  }
  mDepth->AddRef();
  *out = mDepth;
  return Result::Ok;
}

// Finds or makes the framebuffer object for one set of surfaces. The cache compares surface
// pointers, so ForgetSurface must drop the entries of a dying surface: a new one at the same
// address would otherwise match an old framebuffer. On a miss the new object is left bound for
// drawing.
uint32_t Device::FramebufferFor(Surface* const* color, Surface* depth) {
  for (const Fbo& f : mFbos) {
    if (f.depth == depth && std::equal(color, color + kMaxRenderTargets, f.color)) {
      return f.name;
    }
  }
  Fbo f{};
  std::copy(color, color + kMaxRenderTargets, f.color);
  f.depth = depth;
  glGenFramebuffers(1, &f.name);
  mGl->BindDrawFramebuffer(f.name);
  GLenum draw[kMaxRenderTargets];
  GLsizei drawCount = 0;
  for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
    Surface* s = color[i];
    draw[i] = s ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    if (!s) {
      continue;
    }
    // Keeps the highest used slot plus one. Targets in slots 0 and 2 give a count of 3 with
    // GL_NONE in the middle, so each shader output still meets its own slot.
    drawCount = static_cast<GLsizei>(i + 1);
    // A surface is backed either by a renderbuffer or by one level of a texture, and the two are
    // attached by different calls.
    if (s->GlRenderbuffer()) {
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, s->GlRenderbuffer());
    } else {
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, s->GlTextureTarget(), s->GlTexture(),
                             static_cast<GLint>(s->Level()));
    }
  }
  // Only up to the last target: fewer colour buffers make cheaper pipelines.
  glDrawBuffers(drawCount, draw);
  if (depth) {
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depth->GlRenderbuffer());
  }
  // An incomplete set is reported but still cached, so the message appears once for a combination
  // and not on every draw.
  GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    vixprintf("ERROR: render targets cannot be drawn together (framebuffer status 0x%x)\n", status);
  }
  mFbos.push_back(f);
  mFramebufferDirty = true; // the draw binding changed
  return f.name;
}

// The window's colour and depth buffers come as a pair. It can stand in only when the back buffer
// is the sole colour target and the depth is the automatic one or none.
bool Device::PairsWithWindow(Surface* const* color, Surface* depth) const {
  return color[0] == mSwapChain->mBackBuffer && !color[1] && !color[2] && !color[3] &&
         (depth == mAutoDepth || !depth);
}

// Brings the recorded targets, viewport and scissor to OpenGL. mWindowDraws says that the window
// holds the back buffer, mOnWindow that drawing goes there right now. The second half of the test
// catches a copy that has bound another kind of framebuffer since, such as PresentChain binding 0
// while drawing was off-screen.
Result Device::BindFramebuffer() {
  if (mFramebufferDirty || (mGl->DrawFramebuffer() == 0) != mOnWindow) {
    bool window = false;
    if (mWindowDraws) {
      window = PairsWithWindow(mTargets, mDepth);
      // If the back buffer or its depth is used in another combination, the image has to move
      // off-screen first. If neither is used, the window keeps the image while drawing goes to
      // other surfaces.
      if (!window && (std::find(mTargets, mTargets + kMaxRenderTargets, mSwapChain->mBackBuffer) !=
                          mTargets + kMaxRenderTargets ||
                      (mDepth && mDepth == mAutoDepth))) {
        // The window's buffers cannot pair with anything else.
        LeaveWindow();
      }
    }
    // After LeaveWindow window is still false, so the off-screen framebuffer is taken here and the
    // dirty flag that call raised is cleared again.
    mGl->BindDrawFramebuffer(window ? 0 : FramebufferFor(mTargets, mDepth));
    mFramebufferDirty = false;
    if (window != mOnWindow) {
      // The window's rows count from the bottom: clip space and the sprite's
      // rows turn over with the viewport and scissor boxes, so that the
      // rasteriser covers the same pixels in the same order as off-screen.
      mOnWindow = window;
      mGl->ClipOrigin(window ? GL_UPPER_LEFT : GL_LOWER_LEFT);
      mGl->SpriteOrigin(window ? GL_UPPER_LEFT : GL_LOWER_LEFT);
      mViewportDirty = true;
    }
    // The window's depth-stencil buffer is there also while no depth
    // surface is set: the tests are off then, as without an attachment.
    mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::ZEnable);
    mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::StencilEnable);
  }
  // Comes after the switch above, which changes how GlBox counts rows and raises this flag for
  // that reason.
  if (mViewportDirty) {
    ApplyViewportScissor();
  }
  return Result::Ok;
}

// SDL's drawable size is used only when the surface itself gives no answer. Without a back buffer
// there is nothing to match and the result is false.
bool Device::WindowMatchesBackBuffer() {
  int w = 0, h = 0;
  if (!CurrentSurfaceSize(w, h)) {
    SDL_GL_GetDrawableSize(mParams.deviceWindow->Sdl(), &w, &h);
  }
  const Surface* bb = mSwapChain->mBackBuffer;
  return bb && w == static_cast<int>(bb->Width()) && h == static_cast<int>(bb->Height());
}

bool Device::WindowKeepsBackBufferSize() {
  // The drawable is asked again only after a notice that the window may have
  // a new size: on X11 a query is a request to the display server, and one
  // on every frame costs more than the notices do. (SDL's record of the
  // size is no stand-in: it holds the size SDL asked for, such as the
  // desktop's for a full-screen window, while the server may keep another.)
  if (mSizeWatch && !mSizeWatch->TakeNotice()) {
    return true;
  }
  return WindowMatchesBackBuffer();
}

bool Device::WindowCanTakeBackBuffer() {
  // The software rasterisers' swap copies the back buffer out and keeps it,
  // on X11 and on the headless surfaces; elsewhere a swap may leave it
  // undefined, and reads of the back buffer after a present would differ.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* video = SDL_GetCurrentVideoDriver();
  bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
  bool keeps = video && (std::strcmp(video, "x11") == 0 || std::strcmp(video, "offscreen") == 0);
  // Clip control is required because BindFramebuffer turns clip space over in the window; the
  // sizes must agree because a pixel in the window stands for one in the back buffer.
  if (!mClipControl || !software || !keeps || !WindowMatchesBackBuffer()) {
    return false;
  }
  GLuint saved = mGl->DrawFramebuffer();
  mGl->BindDrawFramebuffer(0);
  GLint drawBuffer = GL_NONE;
  glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
  // A single-buffered surface draws to its front buffer, a double-buffered one to its back. The
  // attachment queries want the left buffer by name.
  GLenum color = drawBuffer == GL_FRONT ? GL_FRONT_LEFT : GL_BACK_LEFT;
  auto param = [](GLenum attachment, GLenum what) {
    GLint v = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, what, &v);
    return v;
  };
  // The window must store what the off-screen surfaces would: 8 bits in each channel, alpha
  // included, and 24 and 8 bits for depth and stencil when there is an automatic depth surface.
  // Otherwise results would change with the place drawn to, and the depth copy in LeaveWindow
  // needs matching formats.
  bool ok = (drawBuffer == GL_BACK || drawBuffer == GL_FRONT) &&
            param(color, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
            param(color, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
            param(color, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 &&
            param(color, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) == 8 &&
            param(color, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) == GL_UNSIGNED_NORMALIZED &&
            (!mAutoDepth || (param(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) == 24 &&
                             param(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE) == 8));
  // Remembered for LeaveWindow and GetRenderTargetData, which have to read from the same buffer.
  mWindowBuffer = static_cast<uint32_t>(drawBuffer);
  mGl->BindDrawFramebuffer(saved);
  return ok;
}

// Moves the image, with depth and stencil if there are any, from the window to the off-screen
// surfaces and stops drawing in the window. Further calls return at once. The image is kept whole,
// so this can happen in the middle of a frame.
void Device::LeaveWindow() {
  if (!mWindowDraws) {
    return;
  }
  mWindowDraws = false;
  MakeCurrent();
  Surface* bb = mSwapChain->mBackBuffer;
  Surface* colors[kMaxRenderTargets] = {bb, nullptr, nullptr, nullptr};
  const GLint w = static_cast<GLint>(bb->Width()), h = static_cast<GLint>(bb->Height());
  mGl->BindReadFramebuffer(0);
  glReadBuffer(mWindowBuffer);
  mGl->BindDrawFramebuffer(FramebufferFor(colors, mAutoDepth));
  // The copy obeys the scissor test and write masks: open them.
  mGl->Enable(GL_SCISSOR_TEST, false);
  mGl->ColorMask(0xF);
  mGl->DepthMask(true);
  mGl->StencilMask(0xFF);
  // The destination runs from h down to 0, so the window's bottom row lands in the last row of the
  // surface. Sizes are equal, so each pixel is copied exactly.
  glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (mAutoDepth) {
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
  }
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::ScissorTestEnable);
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::ColorWriteEnable);
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::ZWriteEnable);
  mRsDirty |= 1ull << static_cast<uint32_t>(RenderState::StencilWriteMask);
  // The next BindFramebuffer then picks the off-screen framebuffer and turns the clip origin,
  // viewport and scissor back.
  mFramebufferDirty = true;
}

// Drawing into one level leaves the smaller ones out of date. Only textures with automatic mipmaps
// are marked; surfaces without a container have no levels to renew.
void Device::MarkTargetsWritten() {
  for (Surface* s : mTargets) {
    if (s && s->Container() && (s->Container()->Usage() & kUsageAutoGenMipmap)) {
      s->Container()->MarkMipsStale();
    }
  }
}

// Reads a target back into a system memory surface of the same size and format, as nothing is
// scaled or converted. Unlike Clear it reports a lost device, since the caller would otherwise
// take stale bytes for the image.
Result Device::GetRenderTargetData(Surface* renderTarget, Surface* dest) {
  if (!renderTarget || !dest || !renderTarget->IsRenderTarget() || dest->GetDesc().pool != Pool::SystemMem ||
      renderTarget->Width() != dest->Width() || renderTarget->Height() != dest->Height() ||
      renderTarget->GetFormat() != dest->GetFormat()) {
    return Result::InvalidCall;
  }
  if (Lost()) {
    return Result::DeviceLost;
  }
  MakeCurrent();
  const GlFormat& gf = GlFormatOf(dest->GetFormat());
  const GLsizei w = static_cast<GLsizei>(dest->Width()), h = static_cast<GLsizei>(dest->Height());
  if (mWindowDraws && renderTarget == mSwapChain->mBackBuffer) {
    // The window's rows count from the bottom: turn them over.
    mGl->BindReadFramebuffer(0);
    glReadBuffer(mWindowBuffer);
    glReadPixels(0, 0, w, h, gf.format, gf.type, dest->PlainData());
    const size_t pitch = dest->PlainPitch();
    uint8_t* rows = dest->PlainData();
    // Swaps rows from both ends towards the middle. With 5 rows, 0 trades with 4 and 1 with 3, and
    // row 2 stays in place.
    for (GLsizei y = 0; y < h / 2; ++y) {
      std::swap_ranges(rows + y * pitch, rows + (y + 1) * pitch, rows + (h - 1 - y) * pitch);
    }
    return Result::Ok;
  }
  Surface* colors[kMaxRenderTargets] = {renderTarget, nullptr, nullptr, nullptr};
  // Off-screen targets already keep their top row first, so these rows need no turning.
  mGl->BindReadFramebuffer(FramebufferFor(colors, nullptr));
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, w, h, gf.format, gf.type, dest->PlainData());
  return Result::Ok;
}

// --- Forgetting deleted objects -------------------------------------------------------

void Device::ForgetTexture(BaseTexture* t) {
  for (BaseTexture*& slot : mTextures) {
    if (slot == t) {
      slot = nullptr;
    }
  }
}

void Device::ForgetSurface(Surface* s) {
  MakeCurrent();
  for (size_t i = 0; i < mFbos.size();) {
    Fbo& f = mFbos[i];
    if (f.depth == s || std::find(f.color, f.color + kMaxRenderTargets, s) != f.color + kMaxRenderTargets) {
      if (mGl) {
        // OpenGL may give a deleted name to a new framebuffer. If the tracker still took the old
        // name for bound, it could skip the binding of the new one.
        mGl->ForgetFramebuffer(f.name);
      }
      glDeleteFramebuffers(1, &f.name);
      // The last entry fills the gap and the list shrinks by one. The index stays put, so the
      // entry moved here is examined as well.
      mFbos[i] = mFbos.back();
      mFbos.pop_back();
      mFramebufferDirty = true;
    } else {
      ++i;
    }
  }
  for (Surface*& t : mTargets) {
    if (t == s) {
      t = nullptr;
    }
  }
  if (mDepth == s) {
    mDepth = nullptr;
  }
}

// Clears the recorded bindings by pointer and the ones last sent to OpenGL by name. Names can be
// used again for new buffers, so a remembered one could make a fresh buffer look bound already;
// zero forces a new binding, and mLayoutDirty has the vertex layout sent again.
void Device::ForgetBuffer(BufferBase* b) {
  for (Stream& s : mStreams) {
    if (s.vb == b) {
      s.vb = nullptr;
    }
  }
  if (mIndices == b) {
    mIndices = nullptr;
  }
  for (BoundStream& s : mBoundStreams) {
    if (s.buffer == b->GlName()) {
      s.buffer = 0;
      mLayoutDirty = true;
    }
  }
  if (mBoundIbo == b->GlName()) {
    mBoundIbo = 0;
  }
}

void Device::ForgetProgram(Program* p) {
  if (mProgram == p) {
    mProgram = nullptr;
  }
}

} // namespace plat::gfx
