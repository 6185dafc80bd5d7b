// A window context owning a hidden platform window, as the game's does, for
// programs that drive the Direct3D target headless (tests and benchmarks).
#pragma once

#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/rtti/RTTI.h"

#include "platform/win32/window.h"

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

} // namespace vixtest
