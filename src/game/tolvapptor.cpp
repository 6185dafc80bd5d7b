// The frame loop and the game's states: one frame of the driver, the start of
// a level, the frames of a level that ends and its release.
#include "game/tolvapptor.h"

#include "common/application/gameviewport.h"
#include "common/application/levels.h"
#include "common/application/loadingscreen.h"
#include "common/application/tolvapplication.h"
#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/application/app_context.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/stop_note.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/input/input_manager.h"
#include "vix/object/ObjectCategory.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <cstdio>
#include <optional>

bool gbLevelEndDone = false;
vix::PoolString gWorldEntityName;
tolv::TolvFileWatcher* gpLoadingWatcher = nullptr;

namespace {

constexpr float kEndSceneAudioStep = 1.0f / 30.0f;

void OnLevelEndDone() { gbLevelEndDone = true; }

tolv::ent::CameraComponentInst* FindWorldCamera(tolv::TolvSceneInst* scene) {
  return scene->FindTypedEntityComponent<tolv::ent::CameraComponentInst>(gWorldEntityName);
}

void PrintSlashes() { vixprintf("///////////////////////////////////////////////////////\n"); }

} // namespace

// The flag keeps pushes and pops balanced: a second push or a second pop does nothing. update
// relies on this, since update_endscene may already have popped the frame that update pops at its
// end.
void TolvApptor::PushTempFrame() {
  if (mbTempFramePushed)
    return;
  vix::GetCurrentMemoryManager()->PushTemp(__FILE__, 194);
  mbTempFramePushed = true;
}

void TolvApptor::PopTempFrame() {
  if (!mbTempFramePushed)
    return;
  vix::GetCurrentMemoryManager()->PopTemp();
  mbTempFramePushed = false;
}

// Input is polled first, then the menus run, and only then is the pause flag sampled, so one value
// of mbPausedThisFrame steers the rest of the frame.
void TolvApptor::update() {
  vix::CheckpointScope frame("TolvApptor::update");
  vix::lev2::CInputManager::GetRef().Poll();
  MenuManager::Update();
  HUDManager::GetRef().Update();
  LevelEndScreen::GetRef().Update();
  {
    vix::CheckpointScope step("TolvApptor::1");
    mbPausedThisFrame = MenuManager::IsPaused();
    if (mbPausedThisFrame && mpSceneInst != nullptr) {
      if (auto* world = mpSceneInst->FindTypedEntityComponent<tolv::WorldControllerInst>(gWorldEntityName))
        world->PollControllerAttach();
    }
  }
  {
    vix::CheckpointScope step("TolvApptor::2");
    if (mpSceneInst == nullptr) {
      level_select();
    } else if (mbPausedThisFrame) {
      PushTempFrame();
      if (tolv::ent::CameraComponentInst* camera = FindWorldCamera(mpSceneInst)) {
        vix::CheckpointScope modal("CameraComponentInst::Modal Update");
        camera->Update(mpSceneInst);
      }
    } else {
      PushTempFrame();
      // Copied because update_endscene may release the scene; the test below must not read
      // mbEndScene through mpSceneInst again. Example, without a pause or a level-end screen: a
      // flag raised in the scene's Update of frame 10 is seen in frame 11, which ends the scene,
      // and frame 12 finds no scene and starts the pending level.
      mbSceneEnding = mpSceneInst->mbEndScene;
      if (mbSceneEnding)
        update_endscene();
      else if (tolv::IsMenuScenePath(mPendingScenePath.c_str()))
        update_inmenu();
      if (!mbSceneEnding) {
        mpApplication->Update();
        mpSceneInst->Update();
        // Paused and ending frames are not counted, and StartScene resets the count to 0.
        ++miFrameCount;
      }
    }
  }
  {
    vix::CheckpointScope step("TolvApptor::3");
    draw();
    if (mpSceneInst != nullptr) {
      if (tolv::ent::CameraComponentInst* camera = FindWorldCamera(mpSceneInst))
        camera->ClearFrameLists();
    }
    // The temporary frame normally stays open through the draw, so what the updates placed in it
    // lasts until drawing is finished.
    PopTempFrame();
    PumpMessages();
  }
}

void TolvApptor::level_select() {
  vix::CheckpointScope scope("TolvApptor::level_select");
  if (tolv::IsMenuScenePath(mPendingScenePath.c_str()))
    MenuManager::PushMenu(vix::AddPooledString("Main"));
  StartScene(mPendingScenePath.c_str());
  vixprintf("SceneStarted..\n");
}

void TolvApptor::StartScene(const char* path) {
  vix::CheckpointScope scope("TolvApptor::StartScene");
  std::printf("ExecLevel Begin<%s> miNumLevels<%d>\n", path, miNumLevels);
  std::fflush(stdout);
  vix::lev2::gmemassert_fx = false;
  // Pushed before anything of the level is loaded and popped by EndScene, so the pair brackets the
  // level's whole life.
  vix::AppContextStack::GetRef().Push();
  {
    vix::MemoryTag tag("tolv::level const data");
    if (gpLoadingWatcher != nullptr) {
      gpLoadingWatcher->mbEnable = true;
      gpLoadingWatcher->Begin();
    }
    {
      // A damaged scene file stops at the read's check below: named first.
      std::optional<vix::StopNote> note(std::in_place, path);
      vix::stream::FileInputStream input(path);
      if (!input.GetFile().IsOpen()) {
        char message[256];
        // A pending path holds at most 128 characters and the fixed text takes 56, so 184 and the
        // terminator fit in 256; a longer path from another caller is cut, not overrun.
        std::snprintf(message, sizeof message, "Scene file %s could not be opened, did you convert assets?", path);
        VIX_ASSERT_MSG(false, message);
      }
      vix::reflect::serialize::XMLDeserializer reader(input);
      reader.SetSourceName(path);
      vix::rtti::ICastable* instance = nullptr;
      bool bOK = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
      auto* object = static_cast<vix::Object*>(vix::Object::GetClassStatic()->Cast(instance));
      auto* data = dynamic_cast<vix::ent::SceneData*>(object);
      // An object that is no scene description stops as a file without one.
      bOK = bOK && data != nullptr;
      VIX_ASSERT(bOK);
      // The note is destroyed here rather than at the end of the block, so it covers opening and
      // reading the file but not the scene's construction.
      note.reset();
      data->SetSceneArchetypesPrepared();
      mpSceneData = data;

      PrintSlashes();
      PrintSlashes();
      vixprintf("// All Assets Loaded, Enter Run State\n");
      PrintSlashes();
      PrintSlashes();

      mpSceneInst = new tolv::TolvSceneInst(mpSceneData);
      mpApplication->mpSceneInst = mpSceneInst;
      // update_endscene overwrites the pending path before it asks for the world index, so the
      // finished level is identified by this path instead.
      mpSceneInst->mCurrentScenePath = vix::AddPooledString(path);
      mpSceneInst->SetMode(2);
      mpApplication->GetProfile(unsigned(mpApplication->GetCurrentProfile())).PushCollectiblesToScene(mpSceneInst);

      tolv::TolvVP& viewport = mWindow.GetViewport();
      viewport.mpSceneData = mpSceneData;
      viewport.mpScene = mpSceneInst;
      HUDManager& hud = HUDManager::GetRef();
      hud.AttachScene(mpSceneInst);
      // update_endscene turns the HUD off for the level-end screen; each new scene turns it on
      // again.
      hud.mbEnabled = true;
      // The menus start in the clear: a level left while its screen faded out
      // (held black) has no script here to fade it in again.
      if (tolv::IsMenuScenePath(path)) {
        hud.mbLetterbox = false;
        hud.FadeIn(0.0f);
      }

      miFrameCount = 0;
      std::printf("ExecLevel End<%s> miNumLevels<%d>\n", path, miNumLevels);
      std::fflush(stdout);
      ++miNumLevels;
    }
    if (gpLoadingWatcher != nullptr) {
      gpLoadingWatcher->mbEnable = false;
      gpLoadingWatcher->End();
    }
  }
  HandOverInput();
}

void TolvApptor::update_endscene() {
  vix::CheckpointScope scope("TolvApptor::update_endscene");
  // Repeated on every ending frame, so the destination is already pending when the scene goes. A
  // path of 128 characters is accepted; one of 129 is refused and the menu level takes its place.
  if (!SetPendingScenePath(mpSceneInst->mNextScenePath.c_str())) {
    vixprintf("ERROR: TolvApptor: the next scene path is longer than %d characters; going to the menu\n",
              kMaxPathLength);
    SetPendingScenePath(tolv::GetMenuScenePath().c_str());
  }
  vix::lev2::AudioDevice::GetDevice()->Update(kEndSceneAudioStep);
  LevelEndScreen& levelEnd = LevelEndScreen::GetRef();
  if (tolv::ShouldShowLevelEnd(*mpSceneInst) && !gbLevelEndDone) {
    // mbActive keeps Show from being called again while the screen is up. Until the callback sets
    // gbLevelEndDone, these frames return below with the scene still loaded. The world index is
    // passed less one, so 1 goes in as 0.
    if (!levelEnd.mbActive) {
      HUDManager::GetRef().mbEnabled = false;
      levelEnd.Show(tolv::WorldIndexFromScenePath(mpSceneInst->mCurrentScenePath) - 1, &OnLevelEndDone);
    }
    return;
  }
  // update opened the temporary frame while the level's context was current, so it is closed
  // before EndScene pops that context; the later pop in update then does nothing.
  PopTempFrame();
  EndScene();
  gbLevelEndDone = false;
}

void TolvApptor::EndScene() {
  vix::CheckpointScope scope("TolvApptor::EndScene");
  tolv::TolvVP& viewport = mWindow.GetViewport();
  viewport.mpSceneData = nullptr;
  viewport.mpScene = nullptr;
  HUDManager::GetRef().AttachScene(nullptr);
  // The application's scene pointer went with the scene: a later scene change
  // finds no running scene instead of writing into released memory.
  if (mpApplication->mpSceneInst == mpSceneInst)
    mpApplication->mpSceneInst = nullptr;
#if defined(VIX_SYSTEM_ALLOCATOR)
  // The blocks come from the C heap here, not from the level's context.
  delete mpSceneInst;
  // Deleted after the scene instance, which was constructed from this data.
  delete mpSceneData;
#endif
  mpSceneInst = nullptr;
  mpSceneData = nullptr;
  // Playback is reset while the level's context is still on the stack; the Pop then matches the
  // Push in StartScene.
  vix::lev2::AudioDevice::GetDevice()->ResetPlaybacks();
  vix::AppContextStack::GetRef().Pop();
}

void TolvApptor::update_inmenu() {
  vix::CheckpointScope scope("TolvApptor::update_inmenu");
  vix::lev2::CInputDevice* keyboard = vix::lev2::CInputManager::GetRef().GetInputDevice(0);
  const bool escape = keyboard != nullptr && keyboard->RefInputState().Pressed(200);
  // GameWindowProc clears GameWindowActive when the window is deactivated. The scene still updates
  // in this frame, because update sampled the pause flag earlier.
  if (!GameWindowActive || escape)
    MenuManager::SetMenuPaused(true);
}
