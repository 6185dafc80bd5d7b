// Driving the game's driver in a test program as the window system would:
// frames, key presses and window events through SDL's queue, and standard
// output caught without the heap. A program that uses these helpers defines
// Driver(), which starts its driver on first use.
#pragma once

#include "game/gamemain.h"
#include "testing/game_clock.h"

#include "common/application/loadingscreen_legal.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"

#include "platform/win32/window.h"

#include <SDL.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace gametest {

// The program's driver, started the first time.
WinApptor<TolvApptor>& Driver();

// Standard output of the body into `out` (at most size - 1 characters and a
// terminating zero), through a temporary file and not the heap: a frame may
// change the application context, and a block made in one context and freed
// in another is lost (with a complaint).
template <typename Body> void CaptureInto(char* out, size_t size, Body body) {
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  std::FILE* file = std::tmpfile();
  if (saved < 0 || file == nullptr) {
    body();
    out[0] = '\0';
    return;
  }
  ::dup2(::fileno(file), STDOUT_FILENO);
  body();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::rewind(file);
  const size_t read = std::fread(out, 1, size - 1, file);
  out[read] = '\0';
  std::fclose(file);
}

// One frame; with `printed`, what it printed to standard output. Once the
// program's game clock has started (testing/game_clock.h), the frame is a
// thirtieth of a second of it, its sound mixed after it.
inline void Frame(std::string* printed = nullptr) {
  WinApptor<TolvApptor>& driver = Driver();
  GameClock::BeforeFrame();
  if (printed == nullptr) {
    driver.update();
  } else {
    static char sPrinted[65536];
    CaptureInto(sPrinted, sizeof sPrinted, [&] { driver.update(); });
    *printed = sPrinted;
  }
  GameClock::AfterFrame();
}

// Frames until the predicate holds, at most `limit`; false when it never did.
template <typename Predicate> bool FramesUntil(Predicate done, int limit = 20) {
  for (int i = 0; i < limit; ++i) {
    if (done())
      return true;
    Frame();
  }
  return done();
}

// A key press or release by scancode, sent to the game window. Safe from any
// thread (SDL's queue and the key state it feeds are).
inline void PushKeyTo(uint32_t windowId, SDL_Scancode scancode, bool down) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = windowId;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  SDL_PushEvent(&event);
}

inline void PushKey(SDL_Scancode scancode, bool down) {
  PushKeyTo(Driver().GetWindowHandle()->Id(), scancode, down);
}

// A window event of the game window.
inline void PushWindowEvent(SDL_WindowEventID id) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = Driver().GetWindowHandle()->Id();
  event.window.event = uint8_t(id);
  SDL_PushEvent(&event);
}

// Presses and releases a key across two frames.
inline void TapKey(SDL_Scancode scancode) {
  PushKey(scancode, true);
  Frame();
  PushKey(scancode, false);
  Frame();
}

// Holds the keys for one frame, then lets them go.
inline void Chord(std::initializer_list<SDL_Scancode> keys) {
  for (SDL_Scancode key : keys)
    PushKey(key, true);
  Frame();
  for (SDL_Scancode key : keys)
    PushKey(key, false);
  Frame();
}

// The running scene's path ("" without one) and the top menu's name (""
// without one).
inline const char* ScenePath() {
  tolv::TolvSceneInst* scene = Driver().GetScene();
  return scene != nullptr && scene->mCurrentScenePath.c_str() != nullptr ? scene->mCurrentScenePath.c_str() : "";
}
inline bool InScene(const char* path) { return std::strcmp(ScenePath(), path) == 0; }
inline const char* TopMenu() {
  tolv::Menu* top = MenuManager::GetTopMenu();
  return top != nullptr && top->mName.c_str() != nullptr ? top->mName.c_str() : "";
}
// The main menu shows, over the menu level, and the game is not paused.
inline bool OnMainMenu() {
  return InScene("data://levels/menu/menu.qsx") && std::strcmp(TopMenu(), "Main") == 0 && !MenuManager::IsPaused();
}
// The running scene's entity of that name; null without one.
inline vix::ent::Entity* Placed(const char* name) {
  tolv::TolvSceneInst* scene = Driver().GetScene();
  return scene != nullptr ? scene->FindEntity(vix::AddPooledString(name)) : nullptr;
}

// Taps the Return key (a skip key of the legal screens), down a fifth of a
// second and up a fifth, until stopped: the keyboard is read once a frame, so
// each half must outlast a frame of the slowest build on a loaded machine. A plain thread: nothing of it comes from the
// program's heap, which belongs to whichever application context is current.
struct LegalScreenSkipper {
  std::atomic<bool> mbRun{true};
  pthread_t mThread{};
  bool mbStarted = false;

  static void* Run(void* self) {
    auto* skipper = static_cast<LegalScreenSkipper*>(self);
    bool down = false;
    while (skipper->mbRun.load()) {
      down = !down;
      gametest::PushKeyTo(0, SDL_SCANCODE_RETURN, down);
      const timespec pause{0, 200 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    gametest::PushKeyTo(0, SDL_SCANCODE_RETURN, false);
    return nullptr;
  }

  void Start() { mbStarted = ::pthread_create(&mThread, nullptr, &Run, this) == 0; }
  void Stop() {
    mbRun = false;
    if (mbStarted)
      ::pthread_join(mThread, nullptr);
  }
};

// A frame of the legal screens the start-up shows, for a program on the
// game's clock (TolvApptor::spStartupLegalFrame): Return tapped as a player
// skips them, down in one frame of a screen showing and up in the next, then
// the frame's sound mixed and the clock moved on a thirtieth of a second.
inline void SkipLegalFrame(const LegalScreens& legal) {
  static bool sbDown = false;
  const bool down = legal.GetState() == LegalScreens::ESTATE_SHOWING && !sbDown;
  if (down != sbDown)
    PushKeyTo(0, SDL_SCANCODE_RETURN, down);
  sbDown = down;
  GameClock::AfterFrame();
  GameClock::BeforeFrame();
}

// Ends the running level as leaving the program would: the level-end screen
// taken down, the pause lifted, the menus closed and the scene released with
// its application context.
inline void EndRunningLevel() {
  WinApptor<TolvApptor>& driver = Driver();
  if (LevelEndScreen::GetRef().mbActive)
    TapKey(SDL_SCANCODE_RETURN);
  while (MenuManager::IsPaused())
    MenuManager::SetMenuPaused(false);
  while (MenuManager::GetStackSize() > 0)
    MenuManager::PopMenu();
  if (driver.GetScene() != nullptr)
    driver.EndScene();
}

} // namespace gametest
