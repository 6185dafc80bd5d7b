// The shell's side of the world controller's shell entries, filled when the
// program starts.
#include "common/archetypes/WorldShell.h"

#include "common/application/levels.h"
#include "common/application/tolvapplication.h"
#include "common/menu/hud.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"

#include "vix/application/app_context.h"

namespace tolv {
namespace {

// Gives null when the current application is of another class.
TolvApplication* CurrentApplication() {
  return dynamic_cast<TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
}

PlayerSlots Slots(TolvApplication& application) {
  // The slots are pointers into the application, not copies: writes through them change its player
  // order, controller flags and count, and they must not outlive it.
  return PlayerSlots{&application.mPlayerOrder, &application.mPlayerHasController,
                     &application.miNumControlledPlayers};
}

void PrintPlayerOrder(const TolvApplication& application) { application.PrintPlayerOrder(); }

// The display is fetched at each call and not when the entries are filled, since that happens
// before main.
HUDManager* Hud() { return &HUDManager::GetRef(); }

void FadeIn(float seconds) { HUDManager::GetRef().FadeIn(seconds); }

bool IsPaused() { return MenuManager::IsPaused(); }

void SetPaused(bool paused) { MenuManager::SetPaused(paused); }

void OpenDialog(vix::PoolString text, int32_t type, float width, float height) {
  MenuManager::OpenDialog(text, type, nullptr, vix::TVector2<float>(width, height));
}

int WorldIndex(vix::PoolString path) { return WorldIndexFromScenePath(path); }

int SceneWorldIndex(vix::ent::SceneInst* scene) {
  // A missing scene, or one that is not a TolvSceneInst, gives 0; otherwise the index comes from
  // the scene's current path, by the same lookup as WorldIndex.
  const auto* game = scene != nullptr ? dynamic_cast<const TolvSceneInst*>(scene) : nullptr;
  return game != nullptr ? WorldIndexFromScenePath(game->mCurrentScenePath) : 0;
}

// Reads the flag when asked, so a switch changed while the game runs takes effect at the next
// query.
bool DrawWorldDebug(const TolvApplication& application) { return application.mbDrawWorldDebug; }

bool DrawNavMesh(const TolvApplication& application) { return application.mbDrawNavMesh; }

// Initialising this constant runs the lambda during static initialisation, and the value itself
// carries no information. WorldShell::Get must therefore work before main, and the entries must do
// no work until they are called. World code checks some entries for null before calling them, so a
// new entry has to be assigned here to take effect.
const bool gInstalled = [] {
  WorldShell& shell = WorldShell::Get();
  shell.mCurrentApplication = CurrentApplication;
  shell.mPlayerSlots = Slots;
  shell.mPrintPlayerOrder = PrintPlayerOrder;
  shell.mHud = Hud;
  shell.mFadeIn = FadeIn;
  shell.mIsPaused = IsPaused;
  shell.mSetPaused = SetPaused;
  shell.mOpenDialog = OpenDialog;
  shell.mWorldIndex = WorldIndex;
  shell.mSceneWorldIndex = SceneWorldIndex;
  shell.mDrawWorldDebug = DrawWorldDebug;
  shell.mDrawNavMesh = DrawNavMesh;
  return true;
}();

} // namespace
} // namespace tolv
