/*
 * Takes the process from the folder check to its exit code. GameMain returns 1 early when a
 * required file is absent; otherwise StartGame builds the application object and the driver, and
 * RunFrameLoop's result becomes the exit status. StartGame hands the application over through the
 * AppContextStack singleton, where the driver's constructor fetches it, so its steps depend on
 * their order. At the end the same stack tells GameMain whether a level is still loaded.
 */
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

#include "platform/win32/debug.h"
#include "platform/win32/signals.h"

#include <cstdio>
#include <ctime>
#include <system_error>

namespace tolv {

void RegisterGameClasses() {
  static const bool sbDone = [] {
    vix::rtti::Class::InitializeClasses();
    vix::lev2::GfxClassLink();
    ForceLinkGameClasses();
    // The alias is added only while the lookup finds nothing, so a class already known under that
    // name keeps it.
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
  // Has to come before the driver is built: TolvApptor's constructor reads the current application
  // from this stack, and init calls LoadProfiles through that pointer.
  vix::AppContextStack::GetRef().SetCurrentApplication(application);
  application->Init(argc, argv);
  RegisterGameUrlBases();
  auto* driver = new WinApptor<TolvApptor>(vix::AppContextStack::GetRef().GetCurrent(), argc, argv,
                                           giDisplayWidth, giDisplayHeight);
  driver->init();
  return driver;
}

int RunFrameLoop(TolvApptor& driver) {
  while (!driver.IsQuit())
    driver.update();
  if (plat::QuitSignal() != 0) {
    std::printf("grix: %s received: quitting\n", plat::QuitSignalName(plat::QuitSignal()));
    std::fflush(stdout);
  }
  return driver.GetExitCode();
}

std::string MissingGameData(const std::filesystem::path& folder) {
  for (const char* item : kRequiredGameData) {
    std::error_code error;
    // The error_code overload returns false instead of throwing, so an entry that cannot be
    // examined counts as missing too.
    if (!std::filesystem::exists(folder / item, error))
      return item;
  }
  return {};
}

bool CheckGameFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  const std::string missing = MissingGameData(error ? std::filesystem::path(".") : folder);
  if (missing.empty())
    return true;
  std::printf("ERROR: grix: the game's data is not in %s (%s is not there): run grix from the data/ folder "
              "(cd data && ../build/src/game/grix) or through ./setup.sh game\n",
              error ? "the working folder" : folder.string().c_str(), missing.c_str());
  std::fflush(stdout);
  return false;
}

int GameMain() {
  plat::InstallQuitSignals();
  if (!CheckGameFolder())
    return 1;
  vix::MemoryTag startup("startup");
  vix::MemoryTag startup2("startup2");
  WinApptor<TolvApptor>* driver = StartGame(0, nullptr);
  vix::lev2::CInputManager::GetRef().Poll();
  vix::CMemoryManager* manager = vix::GetCurrentMemoryManager();
  manager->PushContext(0, __FILE__, __LINE__);
  const int status = RunFrameLoop(*driver);
  // Ended from the terminal: at once, without the static destructors (the
  // audio device, the window system) that would only delay the end.
  if (plat::QuitSignal() != 0)
    plat::StopProcess(status);
  // The running level's context goes; the driver and the application stay.
  vix::AppContextStack& stack = vix::AppContextStack::GetRef();
  // StartScene pushes a context and EndScene pops it, so a parent here means the game quit with a
  // level loaded. A context without a parent is left in place.
  if (stack.GetCurrent()->GetParent() != nullptr)
    stack.Pop();
  manager->PopContext();
  return status;
}

} // namespace tolv
