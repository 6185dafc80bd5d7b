#include "game/gamemain.h"

#include "game/displayconfig.h"

#include "common/application/tolvapplication.h"
#include "common/scene/tolvsceneinst.h"

#include "vix/application/app_context.h"
#include "vix/asset/AssetCategory.h"
#include "vix/asset/AssetClass.h"
#include "vix/file/file_env.h"
#include "vix/kernel/random.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/input/input_manager.h"
#include "vix/rtti/Class.h"

#include <ctime>

namespace tolv {

void RegisterGameClasses() {
  static const bool sbDone = [] {
    vix::rtti::Class::InitializeClasses();
    vix::lev2::GfxClassLink();
    ForceLinkGameClasses();
    if (vix::rtti::Class::FindClass("OldAssetClass") == nullptr)
      vix::rtti::Class::RegisterAlias("OldAssetClass", vix::asset::AssetClass::GetClassStatic());
    TolvSceneInst::RegisterPerformanceItems();
    return true;
  }();
  (void)sbDone;
}

void RegisterGameUrlBases() {
  vix::SFileDevContext lev2;
  lev2.SetFilesystemBase("./");
  vix::SFileDevContext data;
  data.SetFilesystemBase("");
  vix::CFileEnv::RegisterUrlBase("data://", data);
  vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
}

WinApptor<TolvApptor>* StartGame(int argc, char** argv) {
  LoadDisplayConfig();
  vix::SRand(uint32_t(std::time(nullptr)));
  RegisterGameClasses();
  auto* application = new TolvApplication;
  vix::AppContextStack::GetRef().SetCurrentApplication(application);
  application->Init(0, nullptr);
  RegisterGameUrlBases();
  auto* driver = new WinApptor<TolvApptor>(vix::AppContextStack::GetRef().GetCurrent(), argc, argv,
                                           giDisplayWidth, giDisplayHeight);
  driver->init();
  return driver;
}

int RunFrameLoop(TolvApptor& driver) {
  while (!driver.IsQuit())
    driver.update();
  return 0;
}

int GameMain() {
  vix::MemoryTag startup("startup");
  vix::MemoryTag startup2("startup2");
  WinApptor<TolvApptor>* driver = StartGame(0, nullptr);
  vix::lev2::CInputManager::GetRef().Poll();
  vix::CMemoryManager* manager = vix::GetCurrentMemoryManager();
  manager->PushContext(0, __FILE__, __LINE__);
  const int status = RunFrameLoop(*driver);
  // The running level's context goes; the driver and the application stay.
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  if (stack.GetCurrent()->GetParent() != nullptr)
    stack.Pop();
  manager->PopContext();
  return status;
}

} // namespace tolv
