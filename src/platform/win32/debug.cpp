#include "platform/win32/debug.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace plat {

void OutputDebugText(const char* text) {
  std::fputs(text ? text : "", stderr);
  std::fflush(stderr);
}

void ShowErrorBox(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumVideoDisplays() > 0) {
    const char* driver = SDL_GetCurrentVideoDriver();
    bool headless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (!headless)
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
  }
}

void StopProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

} // namespace plat
