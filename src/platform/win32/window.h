// Top-level windows for this platform: an SDL window prepared for OpenGL 3.3
// core drawing (the drawing device creates its context in it). A window has a
// class name (kept for the caller), a caption, a client size, a borderless or
// full-screen style that can be switched, and a cursor that can be hidden
// while the pointer is over it.
//
// The first window starts SDL's video subsystem; nothing is done before.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace plat {

struct WindowDesc {
  const char* className = "";
  const char* caption = "";
  int width = 640;
  int height = 480;
  bool fullScreen = false;
  bool borderless = false;
  bool hideCursor = false;
  bool visible = true;
};

class Window {
public:
  // Null (with an "ERROR: " line) when the video subsystem or the window cannot
  // be created.
  static Window* Create(const WindowDesc& desc);
  // The size of the first display's desktop, starting the video subsystem;
  // false when it cannot be told.
  static bool DesktopSize(int& width, int& height);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& ClassName() const { return mClassName; }
  const std::string& Caption() const { return mCaption; }
  void SetCaption(const char* caption);
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  void SetSize(int width, int height);
  bool IsFullScreen() const { return mFullScreen; }
  bool SetFullScreen(bool on);
  bool IsBorderless() const { return mBorderless; }
  void SetBorderless(bool on);
  bool IsCursorHidden() const { return mHideCursor; }
  void HideCursor(bool hide);
  void Show(bool show);

  SDL_Window* Sdl() const { return mWindow; }
  uint32_t Id() const;

private:
  Window() = default;

  SDL_Window* mWindow = nullptr;
  std::string mClassName, mCaption;
  int mWidth = 0, mHeight = 0;
  bool mFullScreen = false, mBorderless = false, mHideCursor = false;
};

} // namespace plat
