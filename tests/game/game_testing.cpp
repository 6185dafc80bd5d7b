#include "game_testing.h"

#include "common/application/levels.h"
#include "vix/application/app_context.h"
#include "common/application/tolvapplication.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"

#include "vix/lev2/aud/audiodevice.h"

#include "platform/win32/window.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace gametest {

const char* FixtureBuildDir();

namespace {

namespace fs = std::filesystem;

WinApptor<TolvApptor>* gpDriver = nullptr;
// Kept in a buffer of the program's own: a string made during a level goes
// with the level's context.
char gFirstFrame[16384];
bool gbFirstFrameRun = false;
std::string gGameFolder;

// The game folder: the fixture's levels and menus, the language files the
// build wrote and the engine's shaders, each linked in; the settings folder
// with the display configuration.
void MakeGameFolder() {
  static vixtest::TempFolder folder;
  const fs::path root = folder.Path();
  const fs::path source = fs::path(VIX_TEST_DATA_DIR) / "game";
  fs::create_directory_symlink(source / "levels", root / "levels");
  fs::create_directory_symlink(source / "menuhud", root / "menuhud");
  fs::create_directory_symlink(fs::path(FixtureBuildDir()) / "loc", root / "loc");
  fs::create_directory_symlink(source.parent_path().parent_path().parent_path() / "data" / "shaders",
                               root / "shaders");
  const fs::path settings = root / "settings" / "GrixTheGame";
  fs::create_directories(settings);
  std::ofstream(settings / "GrixConfig.xml")
      << "<?xml version=\"1.0\"?>\n<grix_settings>\n  <resolution>" << kConfiguredWidth << "x"
      << kConfiguredHeight << "</resolution>\n</grix_settings>\n";
  ::setenv("APPDATA", (root / "settings").c_str(), 1);
  gGameFolder = root.string();
  if (::chdir(root.c_str()) != 0)
    ADD_FAILURE() << "cannot enter " << root;
}

} // namespace

WinApptor<TolvApptor>& Driver() {
  if (gpDriver == nullptr) {
    // The OpenGL driver's shader compiler of the default software renderer is
    // C++ and allocates through the program's allocation functions, so inside
    // a level's context; that memory goes when the level ends while the
    // compiler still holds it. The plainer software renderer compiles nothing.
    ::setenv("GALLIUM_DRIVER", "softpipe", 0);
    MakeGameFolder();
    static char arg0[] = "grix", arg1[] = "-scene", arg2[] = "levels/menu/menu.qsx";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    gpDriver = tolv::StartGame(3, argv);
  }
  return *gpDriver;
}

const char* FirstFramePrinted() {
  BackToMenuLevel();
  return gFirstFrame;
}

const std::string& GameFolder() {
  Driver();
  return gGameFolder;
}

void BackToMenuLevel() {
  WinApptor<TolvApptor>& driver = Driver();
  driver.SetQuit(false);
  if (!gbFirstFrameRun) {
    gbFirstFrameRun = true;
    CaptureInto(gFirstFrame, sizeof gFirstFrame, [&] { driver.update(); });
  }
  if (driver.GetScene() == nullptr)
    Frame();
  ASSERT_NE(driver.GetScene(), nullptr);
  ASSERT_TRUE(tolv::IsMenuScenePath(driver.GetScene()->mCurrentScenePath));
  MenuManager::PushMenu(vix::AddPooledString("Main"));
  Frame();
}

void EndTestScene() {
  WinApptor<TolvApptor>& driver = Driver();
  driver.SetQuit(false);
  if (!GameWindowActive) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
  }
  EndRunningLevel();
  gbLevelEndDone = false;
  // The next scene is the menu level again.
  driver.SetPendingScenePath(tolv::GetMenuScenePath().c_str());
}

} // namespace gametest
