// The driver on this platform: the game window, its context, the window
// procedure and the message pump.
#include "game/winapptor.h"

#include "game/displayconfig.h"

#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxtarget.h"

#include "platform/win32/debug.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"

Win32Ctx* gpCurrentWindowCtx = nullptr;

Win32Ctx::Win32Ctx(vix::lev2::GfxWindow* window, plat::Window* handle) : CTXBASE(window), mhWnd(handle) {
  SetNativeHandle(handle);
}

void Win32Ctx::SlotRepaint() {
  if (!mbDirty)
    return;
  vix::lev2::GfxWindow* window = GetWindow();
  window->GetContext()->Draw();
  mbDirty = false;
}

intptr_t GameWindowProc(plat::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  vix::lev2::GfxTarget* target = gpCurrentWindowCtx != nullptr ? gpCurrentWindowCtx->GetTarget() : nullptr;
  switch (message) {
  case plat::WM_ACTIVATE:
    GameWindowActive = plat::LowWord(wParam) != plat::WA_INACTIVE;
    if (plat::HighWord(wParam) == 0 && target != nullptr)
      target->Draw();
    return 0;
  case plat::WM_PAINT:
    if (GameWindowActive && target != nullptr)
      target->Draw();
    return plat::DefWindowProc(window, message, wParam, lParam);
  case plat::WM_CLOSE:
    plat::PostQuitMessage(0);
    return 0;
  case plat::WM_KEYDOWN:
  case plat::WM_KEYUP:
    return 0;
  case plat::WM_SYSCOMMAND:
    if (wParam == plat::SC_SCREENSAVE || wParam == plat::SC_MONITORPOWER)
      return 0;
    return plat::DefWindowProc(window, message, wParam, lParam);
  default:
    return plat::DefWindowProc(window, message, wParam, lParam);
  }
}

WinApptor<TolvApptor>::WinApptor(vix::ApplicationContext* context, int argc, char** argv, int width, int height)
    : TolvApptor(context, argc, argv) {
  CreateGameWindow("GrixPC", width, height, true);
  mpCtx = new Win32Ctx(&mWindow, mhWnd);
  gpCurrentWindowCtx = mpCtx;
}

WinApptor<TolvApptor>::~WinApptor() {
  if (gpCurrentWindowCtx == mpCtx)
    gpCurrentWindowCtx = nullptr;
  plat::SetWindowProc(mhWnd, nullptr);
}

bool WinApptor<TolvApptor>::CreateGameWindow(const char* title, int width, int height, bool fullScreen) {
  mbFullScreen = fullScreen;
  // Full screen is a borderless window of the configured size without the
  // pointer; windowed keeps the frame and the pointer.
  plat::WindowDesc desc;
  desc.className = "Direct3D";
  desc.caption = title;
  desc.width = width;
  desc.height = height;
  desc.borderless = fullScreen;
  desc.hideCursor = fullScreen;
  desc.visible = true;
  mhWnd = plat::Window::Create(desc);
  if (mhWnd == nullptr) {
    plat::ShowErrorBox("ERROR", "Window Creation Error.");
    return false;
  }
  plat::SetWindowProc(mhWnd, &GameWindowProc);
  plat::PrepareMessageQueue();
  return true;
}

void WinApptor<TolvApptor>::CreateContext() {
  mpCtx->SlotRepaint();
  mpTarget = mWindow.GetContext();
  mpCtx->SetTarget(mpTarget);
  mpCtx->SlotHook(mpTarget);
}

void WinApptor<TolvApptor>::PostInit() {
  static bool sbDone = false;
  if (sbDone)
    return;
  sbDone = true;
  vix::lev2::CFontMan::AddDefaultFont(mpTarget);
  // One frame now, in the process's own context: the target makes the
  // buffers of its first frame then. Made inside the context of the legal
  // screens or of a level, they would go with that context.
  draw();
}

void WinApptor<TolvApptor>::PumpMessages() {
  plat::PumpEvents();
  plat::Message message;
  if (!plat::PeekMessage(message, false))
    return;
  plat::PeekMessage(message, true);
  if (message.message == plat::WM_QUIT) {
    mbQuit = true;
    miExitCode = int(message.wParam);
    return;
  }
  plat::TranslateMessage(message);
  plat::DispatchMessage(message);
}

void WinApptor<TolvApptor>::draw() {
  vix::CheckpointScope scope("WinApptor::draw");
  mWindow.GetContext()->Draw();
}
