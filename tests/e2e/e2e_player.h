// What the play programs do as a player: a saved game an earlier session
// left, the lead steered by the arrow keys; and what they read of the
// entities: the lead, a machine's state, a model's meshes shown.
#pragma once

#include "testing/game_clock.h"
#include "testing/game_driver.h"

#include "e2e_notes.h"

#include "common/application/gameprofile.h"
#include "common/application/profilesfile.h"
#include "common/application/tolvapplication.h"
#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/control/ChsmControllable.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/chsm/machine.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "vix/application/app_context.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace e2e {

// A saved game in the first slot of the settings folder's profiles file, as
// an earlier session left it (world `highestLevel` reached, `lastScene` last
// played, the current world's skulls and salvage taken so far), written as
// the game writes it. Called before the game starts.
inline void SaveEarlierGame(const char* configFolder, const char* lastScene, int highestLevel = 1, int skulls = 0,
                            int salvage = 0) {
  tolv::RegisterGameClasses();
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  profiles[0].InUse = true;
  profiles[0].HighestLevel = highestLevel;
  profiles[0].CurrSkulls = skulls;
  profiles[0].CurrSalvage = salvage;
  std::snprintf(profiles[0].LastSceneLoaded, sizeof profiles[0].LastSceneLoaded, "%s", lastScene);
  const std::string folder = std::string(configFolder) + "/GrixTheGame";
  if (tolv::ProfilesFile(folder).Save(profiles) != tolv::ProfilesFile::ESAVE_OK)
    Note("the earlier session's saved game cannot be written into %s", folder.c_str());
}

// The arrow keys held now; changed only when the wanted set changes.
struct Arrows {
  bool up = false, down = false, left = false, right = false;
};
inline Arrows gArrows;

inline void HoldArrows(const Arrows& want) {
  auto set = [](bool& now, bool wanted, SDL_Scancode key) {
    if (now != wanted)
      gametest::PushKey(key, wanted);
    now = wanted;
  };
  set(gArrows.up, want.up, SDL_SCANCODE_UP);
  set(gArrows.down, want.down, SDL_SCANCODE_DOWN);
  set(gArrows.left, want.left, SDL_SCANCODE_LEFT);
  set(gArrows.right, want.right, SDL_SCANCODE_RIGHT);
}

inline void ReleaseArrows() { HoldArrows(Arrows{}); }

// The arrows that move the character most nearly along the ground direction,
// by the camera's turn as the input reads it: up is away from the eye.
inline Arrows ArrowsToward(float dx, float dz) {
  float c = 1.0f, s = 0.0f;
  tolv::TolvSceneInst* scene = gametest::Driver().GetScene();
  if (const auto* camera = scene != nullptr ? scene->FindTypedEntityComponent<tolv::ent::CameraComponentInst>(
                                                  vix::AddPooledString("world"))
                                            : nullptr) {
    const vix::TVector3<float> d = camera->GetEye() - camera->GetLookat();
    const float t = -std::atan2(d.x, d.z);
    c = std::cos(t);
    s = std::sin(t);
  }
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length < 1e-3f)
    return Arrows{};
  dx /= length;
  dz /= length;
  // The inverse of the input's turn.
  const float mx = dx * c + dz * s;
  const float mz = -dx * s + dz * c;
  constexpr float kEighth = 0.38f; // sin(22.5 degrees)
  Arrows a;
  a.up = mz < -kEighth;
  a.down = mz > kEighth;
  a.left = mx < -kEighth;
  a.right = mx > kEighth;
  return a;
}

// The character in the first slot of the player order (the one the keyboard
// and port 0 steer); null outside a level.
inline vix::ent::Entity* Lead() {
  tolv::TolvSceneInst* scene = gametest::Driver().GetScene();
  auto* world = scene != nullptr
                    ? scene->FindTypedEntityComponent<tolv::WorldControllerInst>(vix::AddPooledString("world"))
                    : nullptr;
  auto* app = dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
  if (world == nullptr || app == nullptr || app->mPlayerOrder.size() == 0)
    return nullptr;
  const int32_t index = app->mPlayerOrder[0];
  return index >= 0 && index < int32_t(world->GetPlayers().size()) ? world->GetPlayers()[size_t(index)] : nullptr;
}

// Whether the entity's machine is in the state (a path from the machine
// down, "/Machine/Root/Attacking").
inline bool InState(const vix::ent::Entity* entity, const char* path) {
  const auto* chsm = entity != nullptr ? entity->GetTypedComponent<tolv::ent::ChsmControllableInst>() : nullptr;
  if (chsm == nullptr || chsm->GetMachine() == nullptr)
    return false;
  const auto* state = static_cast<const vix::chsm::State*>(
      vix::chsm::State::GetClassStatic()->CastConst(chsm->GetMachine()->FindByPath(path)));
  return state != nullptr && state->IsActive(chsm->GetInstance());
}

// The meshes of the entity's model shown now, joined by '+' ("" for none).
inline std::string ShownMeshes(const vix::ent::Entity* entity) {
  std::string shown;
  for (vix::ent::Drawable* drawable : entity->GetDrawables()) {
    const auto* model =
        static_cast<const vix::ent::ModelDrawable*>(vix::ent::ModelDrawable::GetClassStatic()->Cast(drawable));
    const vix::lev2::XgmModelInst* inst = model != nullptr ? model->GetModelInst() : nullptr;
    if (inst == nullptr || inst->GetXgmModel() == nullptr)
      continue;
    for (int i = 0; i < inst->GetXgmModel()->GetNumMeshes(); ++i)
      if (inst->IsMeshEnabled(i)) {
        if (!shown.empty())
          shown += '+';
        shown += inst->GetXgmModel()->GetMeshName(i).c_str();
      }
  }
  return shown;
}

} // namespace e2e
