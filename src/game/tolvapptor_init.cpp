// The driver's construction and its start-up: the window target, language,
// viewport and menus, loading watcher, display, profiles, fonts, shaders,
// the legal screens and the preload phase.
#include "game/tolvapptor.h"

#include "common/application/gameviewport.h"
#include "common/application/levels.h"
#include "common/application/loadingscreen.h"
#include "common/application/loadingscreen_legal.h"
#include "common/application/preload.h"
#include "common/application/tolvapplication.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/application/app_context.h"
#include "vix/asset/AssetSet.h"
#include "vix/file/file_env.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/system_timer.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxprimitives.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/input/input_manager.h"

#include "platform/win32/messages.h"
#include "platform/win32/signals.h"

#include <cstring>
#include <string>

int TolvApptor::siStartupPauseMs = TolvApptor::kStartupPauseMs;
TolvApptor::LegalFrameHook TolvApptor::spStartupLegalFrame = nullptr;

namespace {

// The game's loading watcher: a quit signal ends the game at the next file
// read, however long the loading phase (or the frame reading the file) runs.
class GameFileWatcher final : public tolv::TolvFileWatcher {
public:
  using TolvFileWatcher::TolvFileWatcher;
  void OnFileRead(vix::CFile& file, int bytes) override {
    plat::StopOnQuitSignal();
    TolvFileWatcher::OnFileRead(file, bytes);
  }
};

} // namespace

TolvApptor::TolvApptor(vix::ApplicationContext*, int argc, char** argv)
    : mWindow(tolv::giDisplayWidth, tolv::giDisplayHeight), miArgc(argc), mpArgv(argv) {
  mbSkipLegal = ChooseFirstScene(argc, argv, mPendingScenePath);
  mScratchPath = mPendingScenePath;
  mWindow.AttachRootWidget();
  gWorldEntityName = vix::AddPooledString("world");
  mpApplication = dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
}

TolvApptor::~TolvApptor() = default;

bool TolvApptor::ChooseFirstScene(int argc, char** argv, PathString& path) {
  path = PathString(tolv::GetMenuScenePath().c_str());
  if (argc <= 2 || argv == nullptr || argv[1] == nullptr || argv[2] == nullptr || std::strcmp(argv[1], "-scene") != 0)
    return false;
  const std::string named = std::string("data://") + argv[2];
  // A path the pending path cannot hold whole is refused, never cut; a file
  // that is not there would stop the first scene start: the menu level is
  // started instead.
  if (named.size() > size_t(kMaxPathLength)) {
    vixprintf("ERROR: TolvApptor: the scene path <%.48s...> is longer than %d characters; starting the menu\n",
              named.c_str(), kMaxPathLength);
    return false;
  }
  if (!vix::CFileEnv::DoesFileExist(vix::file::Path(named.c_str()))) {
    vixprintf("ERROR: TolvApptor: the scene <%s> does not exist; starting the menu\n", named.c_str());
    return false;
  }
  path = PathString(named.c_str());
  return true;
}

bool TolvApptor::SetPendingScenePath(const char* path) {
  if (path == nullptr || std::strlen(path) > size_t(kMaxPathLength))
    return false;
  mPendingScenePath = PathString(path);
  return true;
}

void TolvApptor::init() {
  vix::CheckpointScope scope("TolvApptor::init");
  vix::MemoryTag tag("tolv::earlyshit");
  tolv::TolvVP& viewport = mWindow.GetViewport();

  CreateContext();
  vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(&mWindow);
  vix::LocalizationManager::Instance().Init("en");
  viewport.SetMenuPath("data://menuhud/menu");

  plat::SleepUnlessQuit(siStartupPauseMs);
  plat::StopOnQuitSignal();

  vix::lev2::GfxEnv::GetRef()->SetMainWindow(&mWindow);
  viewport.Init(mpTarget);

  gpLoadingWatcher = new GameFileWatcher(mpTarget);
  gpLoadingWatcher->mbEnable = true;
  vix::CFileEnv::GetRef().GetDefaultDevice()->SetProgressWatcher(gpLoadingWatcher);
  gpLoadingWatcher->LoadGears();

  vix::lev2::CGfxPrimitives::Init(mpTarget);

  HUDManager::GetRef().Init(&viewport);
  LevelEndScreen::GetRef().Init();

  mpApplication->LoadProfiles();

  for (const char* font : {"data://fonts/Vera/vera", "data://fonts/demonnight/demon_night"})
    vix::asset::LoadAsset<vix::TFont<vix::lev2::CTexture>>(font);
  // Effects are made only before the first level starts: the sky-screen
  // archetype's sky effect joins the three the menus and models draw with.
  {
    vix::asset::LoadRequester asking("the start-up");
    for (const char* shader :
         {"tessorshader://ui", "tessorshader://solid", "tessorshader://basic", "tessorshader://heightmap_edit"})
      vix::asset::LoadAsset<vix::lev2::FxShader>(shader);
  }

  tolv::DeclarePreloadLists();

  PostInit();

  if (!mbSkipLegal)
    ShowLegalScreens(spStartupLegalFrame);

  Preload();
}

void TolvApptor::ShowLegalScreens(LegalFrameHook eachFrame) {
  const float start = vix::GetTimerSeconds();
  vix::lev2::CInputManager::GetRef().Poll();
  vix::AppContextStack::GetRef().Push();
  {
    LegalScreens::RestartClock();
    LegalScreens legal(mpTarget);
    while (!legal.IsDone()) {
      legal.Draw();
      plat::StopOnQuitSignal();
      if (eachFrame != nullptr)
        eachFrame(legal);
    }
  }
  vix::AppContextStack::GetRef().Pop();
  mfLegalScreensSeconds = vix::GetTimerSeconds() - start;
  HandOverInput();
}

void TolvApptor::HandOverInput() {
  plat::PumpEvents();
  vix::lev2::CInputManager& input = vix::lev2::CInputManager::GetRef();
  input.Poll();
  input.HoldOverPresses();
}

void TolvApptor::Preload() {
  gpLoadingWatcher->End();
  gpLoadingWatcher->mbEnable = true;
  gpLoadingWatcher->Begin();
  tolv::LoadPendingAssets();
  gpLoadingWatcher->mbEnable = false;
  gpLoadingWatcher->End();
  HandOverInput();
}
