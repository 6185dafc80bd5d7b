/*
 * Latches a flag, from inside SDL's event handling, when its one window may have changed size;
 * TakeNotice reads and clears that flag in one atomic step.
 */
#include "platform/d3d9/window_size_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace plat::gfx {

WindowSizeWatch::WindowSizeWatch(SDL_Window* window) : mWindowId(SDL_GetWindowID(window)) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Otherwise mXWindow stays 0 and Note passes over window-system events.
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    mXWindow = info.info.x11.window;
    // The X server's notices reach the watch as window-system events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  SDL_AddEventWatch(&WindowSizeWatch::Note, this);
}

// SDL holds a raw pointer to the watch, so it must be removed with the same function and pointer
// before the object goes.
WindowSizeWatch::~WindowSizeWatch() { SDL_DelEventWatch(&WindowSizeWatch::Note, this); }

int WindowSizeWatch::Note(void* self, SDL_Event* event) {
  auto* watch = static_cast<WindowSizeWatch*>(self);
  if (event->type == SDL_WINDOWEVENT && event->window.windowID == watch->mWindowId &&
      (event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event->window.event == SDL_WINDOWEVENT_RESIZED)) {
    watch->mNotice = true;
  } else if (event->type == SDL_SYSWMEVENT && watch->mXWindow != 0 && event->syswm.msg != nullptr &&
             event->syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.type == ConfigureNotify && x.xconfigure.window == watch->mXWindow) {
      watch->mNotice = true;
    }
  }
  // SDL ignores what an event watch returns.
  return 0;
}

} // namespace plat::gfx
