// Notices that a window may have a new size, taken from the events the window
// system sends as they are pumped: SDL's own size events and, on X11, the
// server's notice of each change of the window's configuration (which SDL
// leaves out of its size events when its record already holds that size).
#pragma once

#include <atomic>
#include <cstdint>

struct SDL_Window;
union SDL_Event;

namespace plat::gfx {

class WindowSizeWatch {
public:
  explicit WindowSizeWatch(SDL_Window* window);
  ~WindowSizeWatch();
  WindowSizeWatch(const WindowSizeWatch&) = delete;
  WindowSizeWatch& operator=(const WindowSizeWatch&) = delete;

  // Whether a notice came since the last call; the first call is true.
  bool TakeNotice() { return mNotice.exchange(false); }

private:
  static int Note(void* self, SDL_Event* event);

  uint32_t mWindowId;
  unsigned long mXWindow = 0; // 0: not an X window
  std::atomic<bool> mNotice{true};
};

} // namespace plat::gfx
