#include "platform/win32/messages.h"

#include "platform/win32/signals.h"
#include "platform/win32/window.h"

#include <SDL.h>

#include <map>

namespace plat {

namespace {

std::map<uint32_t, std::pair<Window*, WindowProc>>& Procedures() {
  static std::map<uint32_t, std::pair<Window*, WindowProc>> procs;
  return procs;
}

bool gQuitPosted = false;
int gQuitCode = 0;
// The quit signal already handed out as a quit message.
int gSignalDelivered = 0;

// The window of an SDL window id, or the first window with a procedure when
// the id is 0 (SDL's quit request names no window).
Window* FindWindow(uint32_t id) {
  auto& procs = Procedures();
  if (id == 0)
    return procs.empty() ? nullptr : procs.begin()->second.first;
  auto it = procs.find(id);
  return it != procs.end() ? it->second.first : nullptr;
}

uintptr_t MinimisedWord(Window* window) {
  if (window == nullptr || window->Sdl() == nullptr)
    return 0;
  return (SDL_GetWindowFlags(window->Sdl()) & SDL_WINDOW_MINIMIZED) != 0 ? 1 : 0;
}

// The message an event becomes; false for events that mean nothing here.
bool Translate(const SDL_Event& event, Message& message) {
  if (event.type == SDL_QUIT) {
    message = Message{FindWindow(0), WM_CLOSE, 0, 0};
    return true;
  }
  if (event.type != SDL_WINDOWEVENT)
    return false;
  Window* window = FindWindow(event.window.windowID);
  switch (event.window.event) {
  case SDL_WINDOWEVENT_FOCUS_GAINED:
  case SDL_WINDOWEVENT_RESTORED:
    message = Message{window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, uint32_t(MinimisedWord(window))), 0};
    return true;
  case SDL_WINDOWEVENT_FOCUS_LOST:
    message = Message{window, WM_ACTIVATE, MakeWParam(WA_INACTIVE, uint32_t(MinimisedWord(window))), 0};
    return true;
  case SDL_WINDOWEVENT_MINIMIZED:
    message = Message{window, WM_ACTIVATE, MakeWParam(WA_INACTIVE, 1), 0};
    return true;
  case SDL_WINDOWEVENT_EXPOSED:
    message = Message{window, WM_PAINT, 0, 0};
    return true;
  case SDL_WINDOWEVENT_SIZE_CHANGED:
    message = Message{window, WM_SIZE, 0,
                      intptr_t((uint32_t(event.window.data1) & 0xFFFF) | ((uint32_t(event.window.data2) & 0xFFFF) << 16))};
    return true;
  case SDL_WINDOWEVENT_CLOSE:
    message = Message{window, WM_CLOSE, 0, 0};
    return true;
  default:
    return false;
  }
}

// Drops every event kind other than the quit request and window events: keys
// and pads were read when they arrived, the rest is read by nobody.
void DropUnreadEvents() {
  SDL_FlushEvents(SDL_QUIT + 1, SDL_WINDOWEVENT - 1);
  SDL_FlushEvents(SDL_WINDOWEVENT + 1, SDL_LASTEVENT);
}

} // namespace

void SetWindowProc(Window* window, WindowProc proc) {
  if (window == nullptr)
    return;
  if (proc == nullptr)
    Procedures().erase(window->Id());
  else
    Procedures()[window->Id()] = {window, proc};
}

bool PrepareMessageQueue() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    return false;
  // The window system's own events stay as the drawing device set them: it
  // watches the window's size in them as they are pumped (they are dropped
  // unread here, as every other kind).
  for (uint32_t type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_TEXTEDITING,
                        SDL_TEXTINPUT, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_DOLLARGESTURE,
                        SDL_DOLLARRECORD, SDL_MULTIGESTURE, SDL_CLIPBOARDUPDATE, SDL_DROPFILE, SDL_DROPTEXT,
                        SDL_DROPBEGIN, SDL_DROPCOMPLETE, SDL_SENSORUPDATE})
    SDL_EventState(type, SDL_DISABLE);
  SDL_DisableScreenSaver();
  return true;
}

void PumpEvents() {
  if (SDL_WasInit(SDL_INIT_EVENTS) != 0)
    SDL_PumpEvents();
}

bool PeekMessage(Message& message, bool remove) {
  // A quit signal comes before everything else: the player asked from the
  // terminal, and what waits in the queue would only delay the end.
  if (QuitSignal() != 0 && gSignalDelivered != QuitSignal()) {
    message = Message{nullptr, WM_QUIT, uintptr_t(QuitSignalStatus()), 0};
    if (remove)
      gSignalDelivered = QuitSignal();
    return true;
  }
  if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
    DropUnreadEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_WINDOWEVENT) == 1) {
      if (Translate(event, message)) {
        if (remove)
          SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_WINDOWEVENT);
        return true;
      }
      SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_WINDOWEVENT);
    }
  }
  if (gQuitPosted) {
    message = Message{nullptr, WM_QUIT, uintptr_t(gQuitCode), 0};
    if (remove)
      gQuitPosted = false;
    return true;
  }
  return false;
}

void TranslateMessage(const Message&) {}

intptr_t DispatchMessage(const Message& message) {
  if (message.window != nullptr) {
    auto it = Procedures().find(message.window->Id());
    if (it != Procedures().end())
      return it->second.second(message.window, message.message, message.wParam, message.lParam);
  }
  return DefWindowProc(message.window, message.message, message.wParam, message.lParam);
}

intptr_t DefWindowProc(Window*, uint32_t, uintptr_t, intptr_t) { return 0; }

void PostQuitMessage(int exitCode) {
  gQuitPosted = true;
  gQuitCode = exitCode;
}

void ClearPostedQuit() { gQuitPosted = false; }

} // namespace plat
