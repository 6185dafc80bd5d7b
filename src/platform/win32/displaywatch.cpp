/*
 * Replaces Xlib's two process-wide error handlers so that a display failure ends in a short
 * message and StopProcess. Each handler passes on to a stop function that does not return, so
 * control never goes back into Xlib.
 */
#include "platform/win32/displaywatch.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include "platform/win32/debug.h"

namespace plat {

namespace {

int OnDisplayLost(Display*) { StopOnDisplayLost(); }

int OnDisplayError(Display*, XErrorEvent* error) {
  StopOnDisplayError(error->error_code, error->request_code, error->minor_code, error->resourceid);
}

} // namespace

void StopOnDisplayLost() {
  WriteStopText("ERROR: the connection to the X display was lost (the window was closed by force or the "
                "display server ended); the game stops\n");
  StopProcess(1);
}

void StopOnDisplayError(unsigned errorCode, unsigned requestCode, unsigned minorCode, unsigned long resource) {
  // The longest text fits: under 100 characters of fixed words, 30 for three 32-bit numbers and 18
  // for a 64-bit resource.
  char text[200];
  std::snprintf(text, sizeof text,
                "ERROR: the X display refused a request (error %u, request %u.%u, resource %#lx); the game stops\n",
                errorCode, requestCode, minorCode, resource);
  WriteStopText(text);
  StopProcess(1);
}

void WatchDisplayConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0)
    return;
  // SDL loads Xlib itself; take the library it loaded, never another copy.
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  // Null means no library of that name is loaded, and the handlers stay as they were.
  if (xlib == nullptr)
    return;
  using LostHandler = int (*)(Display*);
  using ErrorHandler = int (*)(Display*, XErrorEvent*);
  // Looking the setters up by name avoids linking against Xlib; each is installed only if found.
  if (auto setLost = reinterpret_cast<LostHandler (*)(LostHandler)>(::dlsym(xlib, "XSetIOErrorHandler")))
    setLost(&OnDisplayLost);
  if (auto setError = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(::dlsym(xlib, "XSetErrorHandler")))
    setError(&OnDisplayError);
  ::dlclose(xlib);
}

} // namespace plat
