// The game's side of the menus: how it starts them and what its callback
// items do.
#include "common/application/tolvapplication.h"
#include "common/menu/menumanager.h"

#include "vix/application/app_context.h"

#include "platform/win32/debug.h"

#include <cstdlib>
#include <cstring>

namespace {

int32_t IgnoreValue(tolv::MenuValue*) { return 0; }

} // namespace

void TolvMenuInit(const char* path) {
  MenuManager::Init(kMenuRed, {1, 1, 0, 1}, TolvMenuAction, IgnoreValue);
  MenuManager::LoadMenus(vix::AddPooledString(path));
}

void TolvMenuAction(tolv::CallbackMenuItem* item) {
  const char* name = item->mName.c_str();
  if (name == nullptr)
    return;
  if (std::strcmp(name, "Resume") == 0) {
    MenuManager::SetPaused(false);
  } else if (std::strcmp(name, "Do Exit") == 0) {
    MenuManager::PopMenu();
    MenuManager::SetPaused(false);
    if (auto* app = dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication()))
      app->ReturnToMenu();
  } else if (std::strcmp(name, "Do Quit") == 0) {
    // At once, without exit handlers or static destructors: the running
    // level's context is current, and objects made outside it cannot be freed
    // from inside it. A quit the player chose is a success: status 0, as for
    // the window closed.
    plat::StopProcess(0);
  } else if (std::strcmp(name, "Delete Profile") == 0) {
    MenuManager::PopMenu();
    if (auto* slot = static_cast<tolv::ProfileMenuItem*>(item->mpUserData))
      slot->DeleteProfile();
  }
}
