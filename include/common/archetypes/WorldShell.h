// What the world controller needs of the game shell: the application object,
// the heads-up display, the menus' message box and pause, and the world
// number of a scene path. The shell library links the components library,
// so the components cannot call it; the shell fills these entries when the
// program starts (src/common/application/worldshell.cpp) and a program
// without the shell leaves them empty, in which case each use does nothing.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"

#include <cstdint>

class HUDManager;

namespace vix::ent {
class SceneInst;
}

namespace tolv {

class TolvApplication;

// The application's player order, controller flags and count of controlled
// characters, reached without naming the application's class.
struct PlayerSlots {
  vix::vector<int32_t>* mpOrder = nullptr;
  vix::vector<bool>* mpHasController = nullptr;
  int32_t* mpNumControlled = nullptr;
};

struct WorldShell {
  // The current application, or null.
  TolvApplication* (*mCurrentApplication)() = nullptr;
  // The application's player slots.
  PlayerSlots (*mPlayerSlots)(TolvApplication& application) = nullptr;
  // Prints the application's player order.
  void (*mPrintPlayerOrder)(const TolvApplication& application) = nullptr;
  // The heads-up display.
  HUDManager* (*mHud)() = nullptr;
  // Starts a fade from black over the given seconds.
  void (*mFadeIn)(float seconds) = nullptr;
  // The menus are paused.
  bool (*mIsPaused)() = nullptr;
  void (*mSetPaused)(bool paused) = nullptr;
  // Opens the message box with the text, its type and size, no callback.
  void (*mOpenDialog)(vix::PoolString text, int32_t type, float width, float height) = nullptr;
  // The world number of a scene path, 0 for none.
  int (*mWorldIndex)(vix::PoolString path) = nullptr;
  // The world number of a running game scene's current path; 0 for none or
  // for a scene of another class.
  int (*mSceneWorldIndex)(vix::ent::SceneInst* scene) = nullptr;
  // The application's world debug and navigation-mesh drawing switches.
  bool (*mDrawWorldDebug)(const TolvApplication& application) = nullptr;
  bool (*mDrawNavMesh)(const TolvApplication& application) = nullptr;

  static WorldShell& Get();
};

} // namespace tolv
