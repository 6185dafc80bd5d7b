/*
 * Runs frames on one Direct3D device shared by all targets of the process, kept in statics
 * together with its capabilities and depth surface. InitializeContext sets the target's size and
 * window, then has CreateDevice make the device if there is none. BeginFrame checks the device,
 * opens the scene, binds the target's own surfaces and pushes a viewport and scissor; EndFrame
 * closes the scene, presents a window's image and pops both. An offscreen frame whose buffer has a
 * parent leaves the scene to that parent. The remaining methods set viewports and scissors, clear
 * rectangles and build projection matrices.
 */
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"

#include "vix/kernel/string_utils.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/ui/ui.h"

#include "platform/win32/debug.h"
#include "platform/d3d9/device_failure.h"
#include "platform/win32/window.h"
#include "platform/win32/window_failure.h"

#include <algorithm>
#include <cstdio>

namespace vix::lev2 {

using namespace plat::gfx;

Driver* GfxTargetDX::s_pD3D = nullptr;
Device* GfxTargetDX::s_pd3dDevice = nullptr;
Caps GfxTargetDX::s_caps = {};
// The settings the device was asked for. BeginFrame resets the device from them, and each window
// target starts its own present parameters from a copy.
PresentParams GfxTargetDX::s_ResetParams;
// If set, BeginFrame calls it with the device after a successful reset, once the depth surface has
// been fetched again.
GfxTargetDX::ResetHook GfxTargetDX::s_ResetHook = nullptr;
Surface* GfxTargetDX::s_pDeviceDepth = nullptr;
// Stays null unless the target that creates the device has no window.
plat::Window* GfxTargetDX::s_pHiddenWindow = nullptr;

// The low 32 bits of the object's address go into the perf item's name, which tells the items of
// several targets apart.
GfxTargetDX::GfxTargetDX()
    : mDrawIdxPerfItem(CreateFormattedString("<dxtarget:%08x:drawidxprimeml>",
                                             unsigned(reinterpret_cast<uintptr_t>(this)))),
      mQuadIndexBuffer(1024) {
  mPerfItem.AddItem(&mDrawIdxPerfItem);
  PrepareEffectsOnce();
}

// The perf item is a member, so it leaves the list before it is destroyed. The vertex and index
// buffers are released only if a device was ever made.
GfxTargetDX::~GfxTargetDX() {
  mPerfItem.RemoveItem(&mDrawIdxPerfItem);
  if (s_pd3dDevice != nullptr) {
    // The casts give all four pointers one type, without which the braced list could not be
    // deduced.
    for (VertexBufferBase* vb : {static_cast<VertexBufferBase*>(&mVtxBufUILine),
                                 static_cast<VertexBufferBase*>(&mVtxBufUIQuad),
                                 static_cast<VertexBufferBase*>(&mVtxBufUITexQuad),
                                 static_cast<VertexBufferBase*>(&mVtxBufUIBatch)})
      VtxBuf_Release(*vb);
    IdxBuf_Release(mQuadIndexBuffer);
  }
  ReleaseOffscreen();
}

void GfxTargetDX::SetAsTargetClass() { GfxEnv::SetTargetClass(GetClassStatic()); }

// The pointer is borrowed: no reference is added, so callers must not release it.
Device* GfxTargetDX::DeviceRef() {
  VIX_ASSERT(0 != s_pd3dDevice);
  return s_pd3dDevice;
}

// Once per process: a full-screen device of the target's size, A8R8G8B8 with
// one back buffer, D24S8 depth, no vertical sync.
void GfxTargetDX::CreateDevice() {
  // Later targets share the existing device, whatever their own size or window.
  if (s_pd3dDevice != nullptr)
    return;
  if (mhWnd == nullptr) {
    // An offscreen target made before any window: the device lives in a
    // hidden window of its own.
    plat::WindowDesc desc;
    desc.className = "Direct3D";
    desc.caption = "GfxTargetDX";
    // A target without a size yet still gets a window of at least 1 by 1.
    desc.width = std::max(miW, 1);
    desc.height = std::max(miH, 1);
    desc.visible = false;
    s_pHiddenWindow = plat::Window::Create(desc);
  }
  plat::Window* window = mhWnd != nullptr ? mhWnd : s_pHiddenWindow;
  s_pD3D = Driver::Create(32);
  VIX_ASSERT(s_pD3D != nullptr);
  Caps hal{};
  s_pD3D->GetDeviceCaps(0, &hal);
  // Vertex processing stays in software unless the adapter offers both hardware transform and
  // vertex shaders of version 1.1 or higher.
  uint32_t behavior = kCreateSoftwareVertexProcessing | kCreateMultithreaded;
  if (hal.hardwareTransformAndLight)
    behavior = hal.vertexShaderVersion >= ShaderVersion(1, 1)
                   ? (kCreateHardwareVertexProcessing | kCreateMultithreaded)
                   : kCreateSoftwareVertexProcessing;
  PresentParams params;
  params.backBufferWidth = uint32_t(miW);
  params.backBufferHeight = uint32_t(miH);
  params.backBufferFormat = Format::A8R8G8B8;
  params.backBufferCount = 1;
  params.multiSampleType = 0;
  params.swapEffect = SwapEffect::Discard;
  params.deviceWindow = window;
  params.windowed = false;
  params.enableAutoDepthStencil = true;
  params.autoDepthStencilFormat = Format::D24S8;
  params.flags = kPresentFlagDiscardDepthStencil;
  params.refreshRate = 0;
  // Frames wait for the display's refresh: an idle menu must not spin a core.
  params.presentationInterval = kPresentIntervalDefault;
  // Copied before CreateDevice, which may write actual values back into params, so the requested
  // ones are kept for resets.
  s_ResetParams = params;
  Device* device = nullptr;
  const Result hr = s_pD3D->CreateDevice(0, window, behavior, &params, &device);
  if (!Succeeded(hr)) {
    // The reason goes before the stop, to standard error where the stop goes.
    if (window == nullptr)
      std::fprintf(stderr, "ERROR: the drawing device cannot be made: no window to draw in (%s)\n",
                   plat::WindowCreateFailure());
    else
      std::fprintf(stderr, "ERROR: the drawing device cannot be made: %s\n", DeviceFailureReason());
    std::fflush(stderr);
  }
  VIX_ASSERT_MSG(Succeeded(hr), "ERROR: Could not create DirectX device. Is Maya open?");
  s_pd3dDevice = device;
  // BindOwnTargets needs this surface to return to the device's own depth buffer after another one
  // was bound. The call adds a reference, which is held here.
  device->GetDepthStencilSurface(&s_pDeviceDepth);
  s_caps = device->GetCaps();
  VIX_ASSERT(s_caps.vertexShaderVersion >= ShaderVersion(1,1));
}

// ctx may be null; the target then has no window handle, and a device made now lives in the hidden
// window. Size and handle must be set before CreateDevice reads them.
void GfxTargetDX::InitializeContext(GfxWindow* window, CTXBASE* ctx) {
  mpCtxBase = ctx;
  mhWnd = ctx != nullptr ? ctx->GetNativeHandle() : nullptr;
  mpOwner = window;
  miX = 0;
  miY = 0;
  miW = window->GetBufferW();
  miH = window->GetBufferH();
  CreateDevice();
  if (ctx != nullptr)
    ctx->SetTarget(this);
  // Taken after CreateDevice, which fills s_ResetParams on its first run. Until SetSize makes a
  // swap chain, the target draws into the device's own back buffer.
  mPresentParams = s_ResetParams;
  mPresentParams.deviceWindow = mhWnd;
  mPresentParams.backBufferWidth = uint32_t(miW);
  mPresentParams.backBufferHeight = uint32_t(miH);
  CreateUIVertexBuffer();
}

void GfxTargetDX::CreateUIVertexBuffer() {
  VtxBuf_Lock(mVtxBufUIBatch, 0, 0);
  VtxBuf_UnLock(mVtxBufUIBatch);
}

///////////////////////////////////////////////////////////////////////////////
// Frames.

void GfxTargetDX::BeginFrame() {
  VIX_ASSERT(false == mVtxBufUILine.IsLocked());
  VIX_ASSERT(false == mVtxBufUIQuad.IsLocked());
  VIX_ASSERT(false == mVtxBufUITexQuad.IsLocked());
  Device* device = DeviceRef();
  // DeviceNotReset means a lost device can now be reset; DeviceLost means it cannot yet, so the
  // frame is dropped and a later one tries again.
  const Result hr = device->TestCooperativeLevel();
  switch (hr) {
  case Result::Ok:
  case Result::DeviceNotReset:
    if (!mbValid && !mbOffscreen) {
      // Reset may change the structure it is given, so it gets a copy and s_ResetParams stays as
      // requested.
      PresentParams params = s_ResetParams;
      if (Succeeded(device->Reset(&params))) {
        SafeRelease(s_pDeviceDepth);
        device->GetDepthStencilSurface(&s_pDeviceDepth);
        if (s_ResetHook != nullptr)
          s_ResetHook(device);
        mbValid = true;
      }
    }
    // Nothing has been opened or pushed yet, and EndFrame returns on the same flag, so a dropped
    // frame stays balanced.
    if (!mbValid)
      return;
    break;
  case Result::DeviceLost:
    mbValid = false;
    return;
  case Result::DriverInternalError:
    plat::ShowErrorBox("D3DERR_DRIVERINTERNALERROR", "D3DERR_DRIVERINTERNALERROR");
    plat::StopProcess(-1);
  default:
    if (!mbValid)
      return;
    break;
  }
  // Direct3D scenes cannot be nested, so an offscreen target whose buffer has a parent draws
  // inside the parent's scene. EndFrame makes the same distinction before EndScene.
  const bool nested = mbOffscreen && mpOwner->GetParent() != nullptr;
  if (!nested)
    device->BeginScene();
  // A nested frame inside an open one leaves the font queues to the
  // enclosing frame: they are locked and hold its text.
  mbOwnsFontQueues = !(nested && CFontMan::QueuesOpen());
  if (mbOwnsFontQueues)
    CFontMan::BeginFrameQueues(this);
  BindOwnTargets();
  const SRect rect = mbOffscreen ? SRect{0, 0, miW, miH, miW, miH}
                                 : SRect{miX, miY, miW, miH, miW - miX, miH - miY};
  PushViewport(rect);
  PushScissor(rect);
  // An enabled scissor test would also cut the clear below down to the scissor rectangle.
  SetScissorTest(false);
  if (mbClearAtBeginFrame) {
    // An R32F target ignores the clear color and is filled with 1.0.
    const uint32_t color =
        meRenderFormat == Format::R32F ? 0xFFFFFFFFu : CColor4ToU32(mClearColor);
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, color, 1.0f, 0);
  }
  BindRasterState(SRasterState(), true);
  GfxTarget::BeginFrame();
}

void GfxTargetDX::EndFrame() {
  if (!mbValid)
    return;
  GfxTarget::EndFrame();
  if (mbOwnsFontQueues)
    CFontMan::EndFrameQueues(this);
  Device* device = DeviceRef();
  if (mbOffscreen) {
    if (mpOwner->GetParent() == nullptr)
      device->EndScene();
    if (mpOffscreenTexture != nullptr)
      mpOffscreenTexture->SetDirty(false);
    mpOwner->SetDirty(false);
  } else {
    device->EndScene();
    if (mpSwapChain != nullptr)
      mpSwapChain->Present(nullptr, nullptr, mhWnd);
    else
      device->Present(nullptr, nullptr, mhWnd);
  }
  VIX_ASSERT(false == mVtxBufUILine.IsLocked());
  VIX_ASSERT(false == mVtxBufUIQuad.IsLocked());
  VIX_ASSERT(false == mVtxBufUITexQuad.IsLocked());
  PopViewport();
  PopScissor();
  // Inside the enclosing frame, drawing goes on into its targets.
  if (!mbOwnsFontQueues) {
    // Queues are given up only by a nested frame, so GetParent cannot be null here. The parent's
    // context may be missing or of another class, which the cast turns into null.
    auto* parent = dynamic_cast<GfxTargetDX*>(mpOwner->GetParent()->GetContextIfAny());
    if (parent != nullptr) {
      parent->BindOwnTargets();
      // Binding the parent's targets reset the viewport, so its stored one is sent again. The
      // values are already clamped and pass through SetViewport unchanged.
      parent->SetViewport(parent->miVPX, parent->miVPY, parent->miVPW, parent->miVPH);
    }
  }
}

///////////////////////////////////////////////////////////////////////////////
// Viewports, scissors, projections.

namespace {
int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
} // namespace

// Stores the clamped values, so miVPX to miVPH show what the device was given: an x of -5 becomes
// 0, a width of 0 becomes 8 and one of 5000 becomes 4096.
void GfxTargetDX::SetViewport(int x, int y, int w, int h) {
  miVPX = Clamp(x, 0, 4096);
  miVPY = Clamp(y, 0, 4096);
  miVPW = Clamp(w, 8, 4096);
  miVPH = Clamp(h, 8, 4096);
  DeviceRef()->SetViewport(Viewport{uint32_t(miVPX), uint32_t(miVPY), uint32_t(miVPW),
                                    uint32_t(miVPH), 0.0f, 1.0f});
}

// Takes y measured upward from the bottom edge and flips it for the device, which counts from the
// top: with miH 600, y 100 and h 50 give rows 450 to 500.
void GfxTargetDX::SetScissor(int x, int y, int w, int h) {
  DeviceRef()->SetScissorRect(Rect{x, miH - y - h, x + w, miH - y});
}

void GfxTargetDX::SetScissorTest(bool on) {
  DeviceRef()->SetRenderState(plat::gfx::RenderState::ScissorTestEnable, on ? 1u : 0u);
}

// Unlike SetScissor this takes y from the top, without a flip, and leaves depth and stencil alone.
void GfxTargetDX::ClearColorRect(int x, int y, int w, int h, const TVector4<float>& color) {
  if (w <= 0 || h <= 0)
    return;
  const Rect rect{x, y, x + w, y + h};
  DeviceRef()->Clear(1, &rect, kClearTarget, CColor4ToU32(color), 1.0f, 0);
}

void GfxTargetDX::SetViewportFromWidget(CUIViewport* pVP) {
  VIX_ASSERT(pVP);
  // SetScissor does no clamping of its own, so the widget's values are limited here for both
  // calls.
  const int x = Clamp(pVP->GetX(), 0, 4096), y = Clamp(pVP->GetY(), 0, 4096);
  const int w = Clamp(pVP->GetW(), 8, 4096), h = Clamp(pVP->GetH(), 8, 4096);
  SetScissor(x, y, w, h);
  SetViewport(x, y, w, h);
}

void GfxTargetDX::ClearViewport(CUIViewport* pVP) {
  VIX_ASSERT(pVP);
  const int x = Clamp(pVP->GetX(), 0, 4096);
  const int w = Clamp(pVP->GetW(), 0, 4096), h = Clamp(pVP->GetH(), 0, 4096);
  // The widget's y counts from the bottom: with miH 600, y 100 and h 200 the cleared rows run from
  // 300 to 500.
  const int t = Clamp(miH - pVP->GetY() - h, 0, 4096);
  const Rect rect{x, t, x + w, t + h};
  const TVector3<float>& c = pVP->GetClearColorRef();
  // Packs an opaque color, so 1.0, 0.5, 0 gives FFFF7F00. Components should lie between 0 and 1,
  // since the mask keeps just the low byte: 1.1 becomes 280 and wraps to 24.
  const uint32_t color = 0xFF000000u | (uint32_t(int(c.x * 255.0f)) & 0xFF) << 16 |
                         (uint32_t(int(c.y * 255.0f)) & 0xFF) << 8 |
                         (uint32_t(int(c.z * 255.0f)) & 0xFF);
  DeviceRef()->Clear(1, &rect, kClearTarget | kClearZBuffer | kClearStencil, color,
                     pVP->GetClearDepth(), 0);
}

// Maps l to r and b to t onto -1 to 1, and n to f onto the device's depth range 0 to 1. With l 0
// and r 800, x 0 gives -1 and x 800 gives 1. Each pair must differ, or the divisions are by zero.
void GfxTargetDX::Ortho(TMatrix4<float>& out, float l, float r, float t, float b, float n,
                        float f) {
  out.SetToIdentity();
  out.SetElemYX(0, 0, 2.0f / (r - l));
  out.SetElemYX(1, 1, 2.0f / (t - b));
  out.SetElemYX(2, 2, 1.0f / (f - n));
  out.SetElemYX(3, 0, -(r + l) / (r - l));
  out.SetElemYX(3, 1, -(t + b) / (t - b));
  out.SetElemYX(3, 2, -n / (f - n));
  out.SetElemYX(3, 3, 1.0f);
}

// The view is centered, as only the differences r - l and t - b are used, and the negative x scale
// mirrors the image sideways. After the division by w, depth is 0 at n and 1 at f: with n 1 and f
// 101, z 101 gives 102.01 - 1.01 = 101, divided by 101.
void GfxTargetDX::Frustum(TMatrix4<float>& out, float l, float r, float t, float b, float n,
                          float f) {
  out.SetToIdentity();
  out.SetElemYX(0, 0, -2.0f * n / (r - l));
  out.SetElemYX(1, 1, 2.0f * n / (t - b));
  out.SetElemYX(2, 2, f / (f - n));
  // The identity's 1 has to go, so that w is z alone, through element (2, 3) below.
  out.SetElemYX(3, 3, 0.0f);
  out.SetElemYX(3, 2, f * n / (n - f));
  out.SetElemYX(2, 3, 1.0f);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxTargetDX, "GfxTargetDX");
