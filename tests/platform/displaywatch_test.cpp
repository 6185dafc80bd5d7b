// A failing X display ends the game through the platform's stop: one
// "ERROR: " line and status 1, no exit handlers (Xlib's own handlers call
// exit(), whose static destructors ran while the game's zones were in use).
#include "platform/win32/displaywatch.h"
#include "platform/win32/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>

namespace {

TEST(DisplayWatchDeathTest, ALostConnectionStopsWithOneErrorLine) {
  EXPECT_EXIT(plat::StopOnDisplayLost(), ::testing::ExitedWithCode(1),
              "^ERROR: the connection to the X display was lost \\(the window was closed by force or the display "
              "server ended\\); the game stops\n$");
}

TEST(DisplayWatchDeathTest, ARefusedRequestIsNamedInItsErrorLine) {
  EXPECT_EXIT(plat::StopOnDisplayError(3, 4, 0, 0x200006), ::testing::ExitedWithCode(1),
              "^ERROR: the X display refused a request \\(error 3, request 4.0, resource 0x200006\\); the game "
              "stops\n$");
}

// On a real X display (CTest runs this program with an Xvfb display of its
// own): a window's connection cut under it ends the process at its next event
// pump through the stop above.
TEST(DisplayWatchDeathTest, AWindowWhoseConnectionIsCutEndsThroughTheStop) {
  ASSERT_TRUE(std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0')
      << "this test needs an X display: run it through ctest, or under tests/testing/with-xvfb";
  // A fresh process whose video starts on X, whatever driver the suite's
  // environment names (SDL takes the environment's over a hint).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        plat::WindowDesc desc;
        desc.caption = "display watch";
        desc.width = 64;
        desc.height = 64;
        desc.visible = false;
        plat::Window* window = plat::Window::Create(desc);
        if (window == nullptr)
          std::_Exit(3);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window->Sdl(), &info) || info.subsystem != SDL_SYSWM_X11)
          std::_Exit(4);
        ::shutdown(ConnectionNumber(info.info.x11.display), SHUT_RDWR);
        for (int i = 0; i < 100; ++i) {
          SDL_Event event;
          while (SDL_PollEvent(&event)) {
          }
          SDL_Delay(10);
        }
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(1), "ERROR: the connection to the X display was lost");
}

// With no display to reach and no driver asked for, SDL would fall back on
// its own to a driver that draws nowhere, and the game would run unseen. The
// window and the desktop size fail instead, and the reason is said once.
TEST(DisplayWatchDeathTest, NoDisplayRefusesTheWindowWithItsReasonOnce) {
  const auto saidOnce = [](const std::string& text) {
    const std::string line =
        "ERROR: no display to open a window on (DISPLAY is not set); SDL_VIDEODRIVER=offscreen draws without one\n";
    const size_t first = text.find(line);
    return first != std::string::npos && text.find(line, first + 1) == std::string::npos;
  };
  EXPECT_EXIT(
      {
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        plat::WindowDesc desc;
        desc.caption = "no display";
        desc.visible = false;
        int width = 0;
        int height = 0;
        const bool sized = plat::Window::DesktopSize(width, height);
        plat::Window* first = plat::Window::Create(desc);
        plat::Window* second = plat::Window::Create(desc);
        std::_Exit(!sized && first == nullptr && second == nullptr && !SDL_WasInit(SDL_INIT_VIDEO) ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), ::testing::Truly(saidOnce));
}

} // namespace

// The D-Bus library's own connection cache, made when SDL's X11 video starts
// (these tests run under an X server of their own), is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
