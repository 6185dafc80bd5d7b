#include "platform/win32/window.h"

#include <SDL.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/debug.h"
#include "platform/win32/displaywatch.h"
#include "platform/win32/window_failure.h"

namespace plat {

namespace {

// Diagnostics of this layer go to the debugger channel.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutputDebugText(text);
}

// Why the last window could not be made.
char gCreateFailure[512] = "";

// Reports an "ERROR: " line on the debugger channel and keeps its text as
// the reason the window could not be made.
void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gCreateFailure, sizeof gCreateFailure, format, args);
  va_end(args);
  Report("ERROR: %s\n", gCreateFailure);
}

// True when SDL chose a driver that draws nowhere on its own, because no
// display answered: such drivers are for headless use, which asks for them
// by name (SDL_VIDEODRIVER=offscreen).
bool FellBackToNoDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) {
    return false;
  }
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return asked == nullptr || asked[0] == '\0';
}

bool StartVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Fail("cannot start the video subsystem: %s", SDL_GetError());
    return false;
  }
  if (FellBackToNoDisplay()) {
    // A window nobody can see would leave the game running unseen. This goes
    // to standard error, once: it is the reason of the failures that follow.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* shown = std::getenv("DISPLAY");
    const bool named = shown != nullptr && shown[0] != '\0';
    std::snprintf(gCreateFailure, sizeof gCreateFailure, "no display to open a window on (%s%s%s)",
                  named ? "the display \"" : "DISPLAY is not set", named ? shown : "",
                  named ? "\" does not answer" : "");
    static bool sbSaid = false;
    if (!sbSaid) {
      sbSaid = true;
      std::fprintf(stderr, "ERROR: %s; SDL_VIDEODRIVER=offscreen draws without one\n", gCreateFailure);
      std::fflush(stderr);
    }
    return false;
  }
  WatchDisplayConnection();
  // Keep the OpenGL library loaded for the rest of the process: otherwise it is
  // unloaded with the last window and loaded again with the next one, and the
  // driver's own allocations are dropped on the floor each time.
  if (SDL_GL_LoadLibrary(nullptr) != 0) {
    Report("WARNING: cannot load the OpenGL library: %s\n", SDL_GetError());
  }
  return true;
}

} // namespace

Window* Window::Create(const WindowDesc& desc) {
  if (!StartVideo()) {
    return nullptr;
  }
  // The drawing device renders with OpenGL 3.3 core, into the window's own
  // buffers where they match its back buffer (8-bit colour and alpha, a
  // 24-bit depth and 8-bit stencil buffer), else into buffers of its own that
  // it copies to the window, which then needs none of those.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (desc.fullScreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  if (desc.borderless) {
    flags |= SDL_WINDOW_BORDERLESS;
  }
  flags |= desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  int w = desc.width > 0 ? desc.width : 1;
  int h = desc.height > 0 ? desc.height : 1;
  SDL_Window* sdl = nullptr;
  for (int buffers = 1; buffers >= 0 && !sdl; --buffers) {
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, buffers ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, buffers ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, buffers ? 8 : 0);
    sdl = SDL_CreateWindow(desc.caption ? desc.caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                           flags);
    // A window whose pixels carry alpha would show through where the image
    // is not opaque: such a window gets plain colour buffers.
    if (sdl && buffers && SDL_ISPIXELFORMAT_ALPHA(SDL_GetWindowPixelFormat(sdl))) {
      SDL_DestroyWindow(sdl);
      sdl = nullptr;
    }
  }
  if (!sdl) {
    Fail("cannot create the window \"%s\": %s", desc.caption ? desc.caption : "", SDL_GetError());
    return nullptr;
  }
  gCreateFailure[0] = '\0';
  Window* win = new Window;
  win->mWindow = sdl;
  win->mClassName = desc.className ? desc.className : "";
  win->mCaption = desc.caption ? desc.caption : "";
  win->mWidth = w;
  win->mHeight = h;
  win->mFullScreen = desc.fullScreen;
  win->mBorderless = desc.borderless;
  win->HideCursor(desc.hideCursor);
  return win;
}

const char* WindowCreateFailure() { return gCreateFailure; }

bool Window::DesktopSize(int& width, int& height) {
  if (!StartVideo()) {
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetNumVideoDisplays() < 1 || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
    return false;
  }
  width = mode.w;
  height = mode.h;
  return true;
}

Window::~Window() {
  if (mHideCursor) {
    SDL_ShowCursor(SDL_ENABLE);
  }
  if (mWindow) {
    SDL_DestroyWindow(mWindow);
  }
}

void Window::SetCaption(const char* caption) {
  mCaption = caption ? caption : "";
  SDL_SetWindowTitle(mWindow, mCaption.c_str());
}

void Window::SetSize(int width, int height) {
  mWidth = width > 0 ? width : 1;
  mHeight = height > 0 ? height : 1;
  SDL_SetWindowSize(mWindow, mWidth, mHeight);
}

bool Window::SetFullScreen(bool on) {
  if (SDL_SetWindowFullscreen(mWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Report("WARNING: cannot switch the window %s full screen: %s\n", on ? "to" : "from", SDL_GetError());
    return false;
  }
  mFullScreen = on;
  return true;
}

void Window::SetBorderless(bool on) {
  SDL_SetWindowBordered(mWindow, on ? SDL_FALSE : SDL_TRUE);
  mBorderless = on;
}

void Window::HideCursor(bool hide) {
  mHideCursor = hide;
  SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
}

void Window::Show(bool show) {
  if (show) {
    SDL_ShowWindow(mWindow);
  } else {
    SDL_HideWindow(mWindow);
  }
}

uint32_t Window::Id() const { return SDL_GetWindowID(mWindow); }

} // namespace plat
