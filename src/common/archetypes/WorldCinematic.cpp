// The world controller's cinematics: entering one, returning to game play,
// and the skip watch.
#include "common/archetypes/WorldController.h"

#include "common/archetypes/WorldShell.h"
#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/CineControllable.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/menu/hud.h"
#include "player_components.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/input/input_device.h"

namespace tolv {

namespace {

// In seconds, as the shell's fade entry takes it.
constexpr float kCinematicFadeIn = 2.0f;

// Null when the shell's entry has not been filled, so callers skip the display work and carry on
// with the rest.
HUDManager* WorldHud() {
  const WorldShell& shell = WorldShell::Get();
  return shell.mHud != nullptr ? shell.mHud() : nullptr;
}

void WorldFadeInWhenFading(const HUDManager& hud) {
  // Fades in just when a fade is in force, so a display without one is left alone.
  if (hud.meFadeMode != HUDManager::EFADE_NONE && WorldShell::Get().mFadeIn != nullptr)
    WorldShell::Get().mFadeIn(kCinematicFadeIn);
}

} // namespace

void WorldControllerInst::RestartMachine(vix::ent::Entity* player) {
  if (auto* chsm = player->GetTypedComponent<ent::ChsmControllableInst>()) {
    chsm->RestartMachine();
    // Updates the machine once straight after the restart, so that it does not wait for the next
    // regular update.
    chsm->Update(mpScene);
  }
}

void WorldControllerInst::StartCinematic(vix::PoolString name) {
  if (HUDManager* hud = WorldHud()) {
    hud->mbLetterbox = true;
    WorldFadeInWhenFading(*hud);
  }
  mbCollisionEnabled = false;
  mbCinematicRunning = true;
  // Cleared at each start, so permission to skip one cinematic does not carry over to the next.
  mbCinematicSkippable = false;
  // Kept for WatchSkip, which must skip the same scripts that are started below.
  mCinematicName = name;
  const vix::PoolString idle = vix::AddPooledString("idle");
  for (vix::ent::Entity* player : mPlayers) {
    RestartMachine(player);
    world::SetInputEnabled(player, false);
    world::SetFollowedEntity(player, nullptr);
    if (auto* animatable = player->GetTypedComponent<ent::SimpleAnimatableInst>()) {
      // The priority is lowered to 0 before idle is asked for at priority 0, so that an earlier
      // animation of higher priority does not hold it back.
      animatable->ChangePriority(0);
      animatable->PlayAnimationEx(vix::AddPooledString(""), idle, 0, 1.0f, 0.0f, true);
    }
    if (auto* movable = player->GetTypedComponent<ent::SimpleMovableInst>()) {
      // The motive is cleared as well as the movement stopped, so that a player who was walking
      // does not carry on during the cinematic.
      movable->SetMotive(vix::TVector3<float>(0.0f, 0.0f, 0.0f));
      movable->Stop();
    }
  }
  world::ResetCineCamera(GetEntity());
  // The scripts start last, once the players are still and the cinematic camera is reset, so that
  // nothing above undoes what the scripts do.
  if (auto* scripts = GetEntity()->GetTypedComponent<ent::ScriptControllableInst>())
    scripts->StartScripts(name);
}

void WorldControllerInst::StartGamePlay() {
  if (HUDManager* hud = WorldHud()) {
    hud->mbShowHud = true;
    hud->mbLetterbox = false;
    hud->mbShowSkipNotice = false;
    WorldFadeInWhenFading(*hud);
  }
  mbCollisionEnabled = true;
  mbCinematicRunning = false;
  for (vix::ent::Entity* player : mPlayers) {
    // Undoes StartCinematic for the players: input comes back, ground control is enabled and the
    // machine restarts. The followed entities cleared there are restored further down by
    // RebuildFollowers.
    world::SetInputEnabled(player, true);
    if (auto* ground = player->GetTypedComponent<ent::GroundControllableInst>())
      ground->Enable();
    RestartMachine(player);
  }
  // The scene comes from the entity when the controller has none of its own yet.
  vix::ent::SceneInst* scene = mpScene != nullptr ? mpScene : GetEntity()->GetSceneInst();
  if (scene != nullptr)
    for (vix::ent::Entity* entity : scene->GetActiveEntities()) {
      // All active entities are visited, not just the players, since a cinematic may have taken
      // control of others. Queued animations are flushed so that leftovers do not play on into the
      // game.
      if (auto* cine = entity->GetTypedComponent<ent::CineControllableInst>();
          cine != nullptr && cine->IsUnderCinematicControl())
        cine->EndCinematicControl();
      if (auto* animatable = entity->GetTypedComponent<ent::SimpleAnimatableInst>()) {
        animatable->FlushQueue();
        animatable->ChangePriority(0);
      }
    }
  world::SwitchToGameCamera(GetEntity());
  RebuildFollowers();
  PauseAllEnemies(false);
}

void WorldControllerInst::WatchSkip() {
  const auto& table = vix::lev2::GetTriggerRemapTable();
  bool requested = false;
  for (vix::ent::Entity* player : mPlayers) {
    const vix::lev2::CInputDevice* device = world::InputDevice(player);
    if (device == nullptr)
      continue;
    const vix::lev2::InputState& state = device->RefInputState();
    // The hold triggers count only in a call where the same player's skip trigger is pressed.
    if (!state.GetPressed(kTriggerSkip, table))
      continue;
    requested = true;
    // The permission stays set for the rest of the cinematic. A press of skip alone shows the
    // notice; a press with both hold triggers down sets the flag and skips in this same call.
    // After that, a plain press by any player skips again.
    if (state.GetLatch(kTriggerSkipHoldA, table) && state.GetLatch(kTriggerSkipHoldB, table))
      mbCinematicSkippable = true;
  }
  if (!requested)
    return;
  HUDManager* hud = WorldHud();
  if (mbCinematicSkippable) {
    if (hud != nullptr)
      hud->mbShowSkipNotice = false;
    if (auto* scripts = GetEntity()->GetTypedComponent<ent::ScriptControllableInst>())
      scripts->SkipScripts(mCinematicName);
  } else if (hud != nullptr) {
    hud->mbShowSkipNotice = true;
  }
}

} // namespace tolv
