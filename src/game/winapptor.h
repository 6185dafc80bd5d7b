// The driver on this platform: the game window ("Direct3D" class, caption
// "GrixPC", the configured size, borderless full screen with the cursor
// hidden), its window context, the message pump and the window procedure.
#pragma once

#include "game/tolvapptor.h"

#include "vix/lev2/gfx/gfxbuffer.h"

#include <cstdint>

namespace plat {
class Window;
}

// The window context: built on the window buffer with the platform window.
class Win32Ctx : public vix::lev2::CTXBASE {
public:
  Win32Ctx(vix::lev2::GfxWindow* window, plat::Window* handle);

  void SlotRepaint() override;
  void SlotHook(void* data) override { mpHookData = data; }
  void SlotRealize() override {}
  void SlotIdle() override {}

  // Marks the context for creation at the next repaint.
  void SetDirty(bool dirty) { mbDirty = dirty; }
  bool IsDirty() const { return mbDirty; }

  plat::Window* mhWnd;
  void* mpHookData = nullptr;

private:
  bool mbDirty = false;
};

// The current window context, read by the window procedure.
extern Win32Ctx* gpCurrentWindowCtx;

// Activation, paint, close, keys and system commands of the game window.
intptr_t GameWindowProc(plat::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

template <typename Base> class WinApptor;

template <> class WinApptor<TolvApptor> : public TolvApptor {
public:
  WinApptor(vix::ApplicationContext* context, int argc, char** argv, int width, int height);
  ~WinApptor() override;

  void CreateContext() override;
  void PostInit() override;
  void PumpMessages() override;
  void draw() override;

  // True when the window exists; a message box says what failed otherwise.
  bool CreateGameWindow(const char* title, int width, int height, bool fullScreen);

  plat::Window* GetWindowHandle() const { return mhWnd; }
  Win32Ctx* GetWindowCtx() const { return mpCtx; }
  // Ends the frame loop at the end of this frame (for tests).
  void SetQuit(bool quit) { mbQuit = quit; }

private:
  plat::Window* mhWnd = nullptr;
  bool mbFullScreen = false;
  void* mhDC = nullptr;
  void* mhInstance = nullptr;
  Win32Ctx* mpCtx = nullptr;
};
