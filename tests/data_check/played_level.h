// A level of the sample world started as the game starts it and played
// frame by frame, for the checks that play what a player does with the data.
#pragma once

#include "data_check_testing.h"

#include "common/application/tolvapplication.h"
#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/chsm/machine.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "testing/temp_folder.h"
#include "vix/Localization/LocalizationManager.h"
#include "vix/application/app_context.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/mem/memmanager.h"
#include "vix/object/LoadObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace datacheck {

// A level as the game starts it, played frame by frame at 30 frames a game
// second; what it prints is kept. The game's clock is the only one: the
// mixer's output device is held while the level plays and each frame mixes
// a thirtieth of a second, so the streams, and the cinematics they time,
// move on with the frames however fast or slow the machine draws them.
class PlayedLevel {
public:
  // The edit, when given, changes the scene's data before it is started.
  // The team starts led by the character at that index of the world's
  // players, the others in their order after it: the order the swap key
  // leaves is the application's and lasts from level to level, so a check
  // does not take over the one a check before it left.
  explicit PlayedLevel(const std::string& level, const std::function<void(vix::ent::SceneData&)>& edit = {},
                       int lead = 0)
      : mPath("data://" + level + ".qsx"), mpPrevious(vix::AppContextStack::GetRef().GetCurrentApplication()) {
    vix::AppContextStack::GetRef().SetCurrentApplication(&App());
    LedBy(lead);
    tolv::TolvSceneInst::SetClock(&Clock);
    if (auto* device = dynamic_cast<vix::lev2::AudioDeviceFMOD*>(vix::lev2::AudioDevice::GetDevice()))
      device->GetMixSystem().SetOutputPaused(true);
    mPrinted += datacheck::Printed([&] { mData.reset(dynamic_cast<vix::ent::SceneData*>(vix::LoadObject(mPath.c_str()))); });
    if (mData == nullptr)
      return;
    if (edit)
      edit(*mData);
    mData->SetSceneArchetypesPrepared();
    mPrinted += datacheck::Printed([&] {
      mScene = std::make_unique<tolv::TolvSceneInst>(mData.get());
      App().mpSceneInst = mScene.get();
      mScene->mCurrentScenePath = vix::AddPooledString(mPath.c_str());
      mScene->SetMode(2);
    });
    // The game camera draws into the window (as the viewport gives it its
    // target), so its view, and the contacts in it, are those of a screen.
    if (vix::ent::Entity* world = Find("world"))
      if (auto* camera = world->GetTypedComponent<tolv::ent::CameraComponentInst>())
        camera->GetCameraData().SetGfxTarget(datacheck::Window().target);
    Frames(10);
  }
  ~PlayedLevel() {
    datacheck::Printed([&] {
      if (mScene != nullptr)
        mScene->SetMode(4);
      App().mpSceneInst = nullptr;
      mScene.reset();
      mData.reset();
      // As the game ends a scene: what the level played stops, and its
      // streams give their channels back for the next level.
      if (vix::lev2::AudioDevice* device = vix::lev2::AudioDevice::GetDevice())
        device->ResetPlaybacks();
    });
    tolv::TolvSceneInst::SetClock(nullptr);
    if (auto* device = dynamic_cast<vix::lev2::AudioDeviceFMOD*>(vix::lev2::AudioDevice::GetDevice()))
      device->GetMixSystem().SetOutputPaused(false);
    vix::AppContextStack::GetRef().SetCurrentApplication(mpPrevious);
  }

  static tolv::TolvApplication& App() {
    static tolv::TolvApplication* sApplication = [] {
      datacheck::Window();
      vix::AddPooledString("data://loc/source");
      vix::LocalizationManager::Instance().Init("en");
      // The profiles a scene change saves go to a folder of their own.
      static vixtest::TempFolder sConfig;
      ::unsetenv("APPDATA");
      ::setenv("XDG_CONFIG_HOME", sConfig.Path().c_str(), 1);
      auto* application = new tolv::TolvApplication;
      vix::AppContextStack::GetRef().SetCurrentApplication(application);
      application->Init(0, nullptr);
      return application;
    }();
    return *sApplication;
  }

  void Frames(int count) {
    mPrinted += datacheck::Printed([&] {
      for (int frame = 0; frame < count && mScene != nullptr; ++frame)
        Frame();
    });
  }

  // Frames while the condition holds, for at most the given game seconds (a
  // cinematic is timed by its sound, which the frames mix).
  void FramesWhile(const std::function<bool()>& condition, float limitSeconds = 60.0f) {
    for (int frame = 0; condition() && float(frame) < limitSeconds * 30.0f && mScene != nullptr; ++frame)
      Frames(1);
  }

  tolv::TolvSceneInst* Scene() const { return mScene.get(); }
  // The level's world controller once the level's opening cinematic has
  // played out; null, with a failure that shows
  // what the level printed, when the level did not start or has none.
  tolv::WorldControllerInst* WorldAfterTheOpening() {
    vix::ent::Entity* entity = Find("world");
    auto* world = entity != nullptr ? entity->GetTypedComponent<tolv::WorldControllerInst>() : nullptr;
    if (world == nullptr) {
      ADD_FAILURE() << "the level has no world controller\n" << mPrinted;
      return nullptr;
    }
    FramesWhile([&] { return world->IsCinematicRunning(); });
    return world;
  }
  vix::ent::Entity* Find(const char* name) const {
    return mScene != nullptr ? mScene->FindEntity(vix::AddPooledString(name)) : nullptr;
  }
  bool IsActive(const vix::ent::Entity* entity) const {
    const auto& active = mScene->GetActiveEntities();
    return std::find(active.begin(), active.end(), entity) != active.end();
  }
  const std::string& PrintedSoFar() const { return mPrinted; }

private:
  // As the game's frame: the frame's temporary memory is pushed before the
  // update and popped, its lists forgotten, after it.
  // The frame's thirtieth of a second of sound is mixed after it.
  void Frame() {
    if (mScene == nullptr)
      return;
    sSeconds += 1.0f / 30.0f;
    vix::GetCurrentMemoryManager()->PushTemp(__FILE__, __LINE__);
    App().Update();
    mScene->Update();
    tolv::ent::CameraComponentInst::ClearSceneFrameLists(*mScene);
    vix::GetCurrentMemoryManager()->PopTemp();
    if (auto* device = dynamic_cast<vix::lev2::AudioDeviceFMOD*>(vix::lev2::AudioDevice::GetDevice())) {
      static float sMix[2 * 44100 / 30];
      device->GetMixSystem().Render(sMix, 44100 / 30);
    }
  }

  // A team of no controlled character is ordered afresh by the world at its
  // start (the first leads); otherwise the world keeps the order it finds.
  static void LedBy(int lead) {
    tolv::TolvApplication& app = App();
    const size_t team = app.mPlayerOrder.size();
    app.miNumControlledPlayers = lead == 0 ? 0 : 1;
    for (size_t slot = 0; slot < team; ++slot) {
      app.mPlayerOrder[slot] = int32_t((size_t(lead) + slot) % team);
      app.mPlayerHasController[slot] = slot == 0;
    }
  }

  static float Clock() { return sSeconds; }
  static inline float sSeconds = 0.0f;

  std::string mPath;
  vix::Application* mpPrevious;
  std::unique_ptr<vix::ent::SceneData> mData;
  std::unique_ptr<tolv::TolvSceneInst> mScene;
  std::string mPrinted;
};


// Stands the entity at the place, facing along the heading (degrees, 0 is +z).
inline void Stand(vix::ent::Entity* entity, vix::TVector3<float> place, float heading) {
  auto* movable = entity->GetTypedComponent<tolv::ent::SimpleMovableInst>();
  auto* navigatable = entity->GetTypedComponent<tolv::ent::NavigatableInst>();
  ASSERT_NE(movable, nullptr);
  if (navigatable != nullptr)
    navigatable->PlaceOnMesh(place);
  movable->Warp(place);
  movable->SetHeading(heading);
  movable->Stop();
}

// How far apart two points stand on the ground (height left out).
inline float Flat(const vix::TVector3<float>& a, const vix::TVector3<float>& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// Whether the entity's machine is in the state of that path ("/Machine/...").
inline bool InState(const vix::ent::Entity* entity, const char* path) {
  const auto* chsm = entity->GetTypedComponent<tolv::ent::ChsmControllableInst>();
  if (chsm == nullptr || chsm->GetMachine() == nullptr)
    return false;
  const auto* state = static_cast<const vix::chsm::State*>(
      vix::chsm::State::GetClassStatic()->CastConst(chsm->GetMachine()->FindByPath(path)));
  return state != nullptr && state->IsActive(chsm->GetInstance());
}

// The character the keyboard steers: the player with an input device (the
// first player when none has one; null without players).
inline vix::ent::Entity* Leader(const tolv::WorldControllerInst& world) {
  for (vix::ent::Entity* player : world.GetPlayers())
    if (auto* input = player->GetTypedComponent<tolv::ent::InputControllableInst>())
      if (input->GetInputDevice() != nullptr)
        return player;
  return world.GetPlayers().empty() ? nullptr : world.GetPlayers()[0];
}

} // namespace datacheck
