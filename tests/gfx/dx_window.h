// A window context owning a hidden platform window, as the game's does, a
// vertex-colour material and pixel read-back, for programs that drive the Direct3D target headless
// (tests and benchmarks).
#pragma once

#include "vix/file/file_env.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/rtti/RTTI.h"

#include "platform/d3d9/device.h"
#include "platform/win32/window.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vixtest {

class HiddenWindowCtx : public vix::lev2::CTXBASE {
public:
  explicit HiddenWindowCtx(vix::lev2::GfxWindow* window) : CTXBASE(window) {
    plat::WindowDesc desc;
    desc.className = "Direct3D";
    desc.caption = window->GetName().c_str();
    desc.width = window->GetBufferW();
    desc.height = window->GetBufferH();
    desc.visible = false;
    mWindow = plat::Window::Create(desc);
    SetNativeHandle(mWindow);
  }
  ~HiddenWindowCtx() override { delete mWindow; }
  plat::Window* mWindow;
};

// A window of that size with a hidden context and its Direct3D target (the
// first one made creates the device). Window and context live until the
// program ends.
struct DxWindow {
  vix::lev2::GfxWindow* window;
  HiddenWindowCtx* ctx;
  vix::lev2::GfxTargetDX* target;
};

inline DxWindow MakeDxWindow(int w, int h, const char* name) {
  vix::rtti::Class* saved = vix::lev2::GfxEnv::GetTargetClass();
  vix::lev2::GfxTargetDX::SetAsTargetClass();
  DxWindow made;
  made.window = new vix::lev2::GfxWindow(0, 0, w, h, name);
  made.ctx = new HiddenWindowCtx(made.window);
  made.target = vix::rtti::downcast<vix::lev2::GfxTargetDX*>(made.window->GetContext());
  vix::lev2::GfxEnv::SetTargetClass(saved);
  return made;
}

// One pass that binds its raster state (no culling, no depth test); the
// device's built-in program draws the vertex colours.
class OnePassRasterMaterial : public vix::lev2::GfxMaterial {
public:
  OnePassRasterMaterial() {
    miNumPasses = 1;
    mRasterState.SetCullTest(vix::lev2::ECULLTEST_OFF);
    mRasterState.SetDepthTest(vix::lev2::EDEPTHTEST_OFF);
  }
  void ReservedHook() override {}
  void Init(vix::lev2::GfxTarget*) override {}
  bool BeginPass(vix::lev2::GfxTarget* target, int) override {
    target->BindRasterState(mRasterState, false);
    return true;
  }
  void EndPass(vix::lev2::GfxTarget*) override {}
  int BeginBlock(vix::lev2::GfxTarget*, const vix::lev2::RenderDrawContext&) override { return 1; }
  void EndBlock(vix::lev2::GfxTarget*) override {}
};

// One texel word of a render target (or back buffer), read back through a
// system-memory copy; y counts from the top row. 0 when it cannot be read.
inline uint32_t SurfacePixel(plat::gfx::Surface* surface, int x, int y) {
  namespace pg = plat::gfx;
  pg::Device* device = vix::lev2::GfxTargetDX::GetDevice();
  pg::Surface* mem = nullptr;
  if (device->CreateOffscreenPlainSurface(surface->Width(), surface->Height(),
                                          surface->GetFormat(), pg::Pool::SystemMem,
                                          &mem) != pg::Result::Ok)
    return 0;
  uint32_t pixel = 0;
  pg::LockedRect lr{};
  if (device->GetRenderTargetData(surface, mem) == pg::Result::Ok &&
      mem->LockRect(&lr, nullptr, pg::kLockReadOnly) == pg::Result::Ok) {
    std::memcpy(&pixel, static_cast<const char*>(lr.bits) + y * lr.pitch + x * 4, 4);
    mem->UnlockRect();
  }
  mem->Release();
  return pixel;
}

// A texel of the device's own back buffer.
inline uint32_t BackBufferPixel(int x, int y) {
  plat::gfx::Surface* rt = nullptr;
  if (vix::lev2::GfxTargetDX::GetDevice()->GetBackBuffer(0, 0, &rt) != plat::gfx::Result::Ok)
    return 0;
  const uint32_t pixel = SurfacePixel(rt, x, y);
  rt->Release();
  return pixel;
}

// A pixel of a target's window as shown: its swap chain's back buffer, or the
// device's own when the target has no chain.
inline uint32_t TargetWindowPixel(vix::lev2::GfxTargetDX* target, int x, int y) {
  plat::gfx::SwapChain* chain = target->GetSwapChain();
  if (chain == nullptr)
    return BackBufferPixel(x, y);
  plat::gfx::Surface* surface = nullptr;
  if (chain->GetBackBuffer(0, &surface) != plat::gfx::Result::Ok)
    return 0;
  const uint32_t pixel = SurfacePixel(surface, x, y);
  surface->Release();
  return pixel;
}

// Points "lev2://" at the engine's data folder and the shader URL base at its
// built-in effects, then makes the window's target the loader target, which
// makes the default materials from the engine's own shaders.
inline void UseEngineShaders(vix::lev2::GfxWindow* window, const std::string& dataFolder) {
  vix::SFileDevContext lev2;
  lev2.SetFilesystemBase(dataFolder);
  lev2.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
  vix::lev2::RegisterShaderUrlBase("shaders\\dx9\\fx\\", "fx");
  vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(window);
}

// The top-left w x h pixels of the device's back buffer into `out` (w * h
// words, 0xAARRGGBB, rows from the top); false when it cannot be read.
inline bool BackBufferPixelsInto(uint32_t* out, int w, int h) {
  namespace pg = plat::gfx;
  pg::Device* device = vix::lev2::GfxTargetDX::GetDevice();
  pg::Surface* rt = nullptr;
  if (device->GetBackBuffer(0, 0, &rt) != pg::Result::Ok)
    return false;
  bool read = false;
  pg::Surface* mem = nullptr;
  pg::LockedRect lr{};
  if (device->CreateOffscreenPlainSurface(rt->Width(), rt->Height(), rt->GetFormat(),
                                          pg::Pool::SystemMem, &mem) == pg::Result::Ok) {
    if (device->GetRenderTargetData(rt, mem) == pg::Result::Ok &&
        mem->LockRect(&lr, nullptr, pg::kLockReadOnly) == pg::Result::Ok) {
      for (int y = 0; y < h; ++y)
        std::memcpy(out + size_t(y) * size_t(w), static_cast<const char*>(lr.bits) + y * lr.pitch,
                    size_t(w) * 4);
      mem->UnlockRect();
      read = true;
    }
    mem->Release();
  }
  rt->Release();
  return read;
}

// The same into a vector; empty when it cannot be read.
inline std::vector<uint32_t> BackBufferPixels(int w, int h) {
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  if (!BackBufferPixelsInto(pixels.data(), w, h))
    pixels.clear();
  return pixels;
}

} // namespace vixtest
