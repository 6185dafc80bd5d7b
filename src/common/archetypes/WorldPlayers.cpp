// The world controller's players: finding and recognising them, and handing
// the game pads over between them.
#include "common/archetypes/WorldController.h"

#include "common/archetypes/ActorArchetype.h"
#include "common/archetypes/PlayerArchetype.h"
#include "common/archetypes/WorldShell.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "player_components.h"

#include "pkg/chsm/asset.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/Localization/LocalizationManager.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/input/input_device.h"
#include "vix/lev2/input/input_manager.h"

#include <cmath>
#include <limits>

namespace tolv {

namespace {

// Finds the player characters, tells players from enemies and moves the game pads between them.
// Slots and characters are separate: the application's order array maps a slot to an index in
// mPlayers, and PlayerInSlot does the lookup. The device stored on a character decides whether it
// is controlled; RebuildFollowers derives the flags, the count, the camera targets and the follow
// links from that. It therefore has to run after devices have changed hands, as it does at the end
// of Startup and of a swap.
const char* const kWorldPlayerNames[] = {"/player/grix", "/player/tobble", "/player/quorr", "/player/kesh"};
// The order has no meaning here, as IsPlayer accepts any entry, whereas the order of the names
// above fixes the index in mPlayers.
const char* const kWorldPlayerMachines[] = {"data://chsms/kesh", "data://chsms/grix", "data://chsms/quorr",
                                       "data://chsms/tobble"};

// The archetype the entity was placed with, looking through a reference.
const vix::ent::Archetype* PlacedArchetypeOf(const vix::ent::Entity* entity) {
  const vix::ent::Archetype* archetype = entity->GetArchetype();
  if (const auto* reference = static_cast<const vix::ent::ReferenceArchetype*>(
          vix::ent::ReferenceArchetype::GetClassStatic()->Cast(archetype)))
    archetype = reference->GetReferenced();
  return archetype;
}

bool PlayerAlive(const vix::ent::Entity* entity) {
  const auto* health = entity->GetTypedComponent<ent::HealthControllableInst>();
  // Without a health component an entity counts as alive here but has zero health in PlayerHealth,
  // so it can be active yet is passed over as nearest player or swap target.
  return health == nullptr || health->GetHealth() > 0.0f;
}

float PlayerHealth(const vix::ent::Entity* entity) {
  const auto* health = entity->GetTypedComponent<ent::HealthControllableInst>();
  return health != nullptr ? health->GetHealth() : 0.0f;
}

} // namespace

///////////////////////////////////////////////////////////////////////////////
// Recognition

bool WorldControllerInst::IsPlayer(const vix::ent::Entity* entity) {
  if (entity == nullptr)
    return false;
  const vix::ent::Archetype* archetype = PlacedArchetypeOf(entity);
  if (archetype == nullptr || PlayerArchetype::GetClassStatic()->Cast(archetype) == nullptr)
    return false;
  const auto* chsm = entity->GetTypedComponent<ent::ChsmControllableInst>();
  if (chsm == nullptr)
    return false;
  const auto* data = static_cast<const ent::ChsmControllableData*>(chsm->GetData());
  const vix::chsm::ComponentAsset* asset = data != nullptr ? data->GetComponentAsset() : nullptr;
  if (asset == nullptr)
    return false;
  for (const char* name : kWorldPlayerMachines)
    if (asset->GetName() == vix::AddPooledString(name))
      return true;
  return false;
}

bool WorldControllerInst::IsEnemy(const vix::ent::Entity* entity) {
  if (entity == nullptr)
    return false;
  const vix::ent::Archetype* archetype = PlacedArchetypeOf(entity);
  if (archetype == nullptr || ActorArchetype::GetClassStatic()->Cast(archetype) == nullptr)
    return false;
  // Unlike IsPlayer, this reads the archetype's data table, so the entity needs no machine
  // component of its own.
  const auto* data = archetype->GetComponentDataTable().GetTypedData<ent::ChsmControllableData>();
  const vix::chsm::ComponentAsset* asset = data != nullptr ? data->GetComponentAsset() : nullptr;
  return asset != nullptr && asset->GetName() == vix::AddPooledString("data://chsms/enemy");
}

bool IsActivePlayer(const vix::ent::Entity* entity) {
  return WorldControllerInst::IsPlayer(entity) && world::FollowedEntity(entity) == nullptr && PlayerAlive(entity) &&
         !world::IsBeingWarped(entity);
}

vix::ent::Entity* WorldControllerInst::GetNearestPlayer(vix::ent::Entity* entity) const {
  if (entity == nullptr)
    return nullptr;
  const vix::TVector3<float> position = entity->GetPosition();
  vix::ent::Entity* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  // The entity is not excluded, so a living player finds itself at distance 0. Equal distances
  // keep the earlier player, and null comes back when nobody has health.
  for (vix::ent::Entity* player : mPlayers) {
    if (!(PlayerHealth(player) > 0.0f))
      continue;
    const float distance = (player->GetPosition() - position).Mag();
    if (nearest == nullptr || distance < best) {
      nearest = player;
      best = distance;
    }
  }
  return nearest;
}

float HeadingDeltaToEntity(vix::ent::Entity* a, vix::ent::Entity* b) {
  const vix::TVector3<float> d = b->GetPosition() - a->GetPosition();
  // Headings count from the z axis towards x: a target along x has atan2 0 and so heading 90. With
  // a at -170 the difference is 260, which the loops below bring to -100.
  float delta = 90.0f - std::atan2(d.z, d.x) * 57.29578f;
  if (const auto* movable = a->GetTypedComponent<ent::SimpleMovableInst>())
    delta -= movable->GetHeading();
  while (delta < -180.0f)
    delta += 360.0f;
  while (delta > 180.0f)
    delta -= 360.0f;
  return delta;
}

///////////////////////////////////////////////////////////////////////////////
// Start-up and the followers

WorldControllerInst::Slots WorldControllerInst::ApplicationSlots() const {
  const WorldShell& shell = WorldShell::Get();
  if (mpApplication == nullptr || shell.mPlayerSlots == nullptr)
    return Slots{nullptr, nullptr, nullptr};
  // The pointers are handed on as they come, so writes through them reach the application's state.
  // Startup tests mpOrder alone before using all three, so the hook must supply them together.
  const PlayerSlots slots = shell.mPlayerSlots(*mpApplication);
  return Slots{slots.mpOrder, slots.mpHasController, slots.mpNumControlled};
}

vix::ent::Entity* WorldControllerInst::PlayerInSlot(int32_t slot) const {
  const vix::vector<int32_t>* order = ApplicationSlots().mpOrder;
  if (order == nullptr || slot < 0 || slot >= NumPlayers() || slot >= static_cast<int32_t>(order->size()))
    return nullptr;
  // With order 2, 0, 1, 3 and three players, slot 0 holds mPlayers[2], while slot 3 has been
  // refused above.
  const int32_t index = (*order)[slot];
  return index >= 0 && index < NumPlayers() ? mPlayers[index] : nullptr;
}

void WorldControllerInst::Startup(vix::ent::SceneInst* scene) {
  mpScene = scene;
  mPlayers.clear();
  // Missing characters leave no gap: without tobble, quorr moves up to index 1.
  for (const char* name : kWorldPlayerNames)
    if (vix::ent::Entity* player = scene->FindEntity(vix::AddPooledString(name)))
      mPlayers.push_back(player);
  const Slots slots = ApplicationSlots();
  if (slots.mpOrder != nullptr) {
    miNumControllers = *slots.mpNumControlled;
    // With no pad counted yet, slot 0 is given one and the order becomes the identity. Both arrays
    // need kMaxPlayers entries.
    if (!mPlayers.empty() && miNumControllers == 0) {
      miNumControllers = 1;
      for (int k = 0; k < kMaxPlayers; ++k) {
        (*slots.mpOrder)[k] = k;
        (*slots.mpHasController)[k] = k == 0;
      }
    }
    for (int32_t k = 0; k < NumPlayers(); ++k) {
      vix::ent::Entity* player = PlayerInSlot(k);
      if (player == nullptr || !world::HasInput(player))
        continue;
      vix::lev2::CInputDevice* device = vix::lev2::CInputManager::GetRef().GetInputDevice(k);
      world::SetCharacterIndex(player, (*slots.mpOrder)[k]);
      // Cleared first, so that a slot without a pad or without its flag ends up with no device.
      world::StoreInputDevice(player, nullptr);
      if (device != nullptr && (*slots.mpHasController)[k])
        world::StoreInputDevice(player, device);
    }
  }
  RebuildFollowers();
  BuildSkullVoiceOvers(scene);
  // The results are dropped: the calls only put the strings into the pool ahead of later lookups.
  for (const char* name : kWorldPlayerMachines)
    vix::AddPooledString(name);
  vix::AddPooledString("data://chsms/enemy");
  vix::AddPooledString("rocket_target");
  vix::AddPooledString("true");
  vix::AddPooledString("being_killed");
}

bool WorldControllerInst::SlotHasController(int32_t slot) const {
  vix::ent::Entity* player = PlayerInSlot(slot);
  return player != nullptr && world::InputDevice(player) != nullptr;
}

void WorldControllerInst::RebuildFollowers() {
  world::ClearCameraTargets(GetEntity());
  const Slots slots = ApplicationSlots();
  if (slots.mpHasController != nullptr)
    for (int32_t k = 0; k < NumPlayers() && k < kMaxPlayers; ++k)
      (*slots.mpHasController)[k] = SlotHasController(k);
  vix::ent::Entity* controlled[kMaxPlayers] = {};
  int numControlled = 0;
  for (vix::ent::Entity* player : mPlayers) {
    if (world::InputDevice(player) == nullptr)
      continue;
    world::AddCameraTarget(GetEntity(), player);
    if (numControlled < kMaxPlayers)
      controlled[numControlled++] = player;
    world::SetFollowedEntity(player, nullptr);
  }
  if (slots.mpNumControlled != nullptr)
    *slots.mpNumControlled = numControlled;
  // With nobody controlled, earlier follow links stay as they are, and the modulo below would
  // divide by zero.
  if (numControlled == 0)
    return;
  int n = 0;
  // Followers are dealt out in turn: with grix and quorr controlled, tobble follows grix and kesh
  // follows quorr.
  for (vix::ent::Entity* player : mPlayers)
    if (world::HasInput(player) && world::InputDevice(player) == nullptr)
      world::SetFollowedEntity(player, controlled[n++ % numControlled]);
}

///////////////////////////////////////////////////////////////////////////////
// Hand-over

void WorldControllerInst::PollControllerAttach() {
  vix::lev2::CInputDevice* device = vix::lev2::CInputManager::GetRef().GetInputDevice(0);
  if (device == nullptr)
    return;
  bool pressed = false;
  // The call stands before the || so that all triggers are polled, and this happens even while
  // paused.
  for (int trigger : kAttachTriggers)
    pressed = device->RefInputState().GetPressed(trigger, vix::lev2::GetTriggerRemapTable()) || pressed;
  const WorldShell& shell = WorldShell::Get();
  if (shell.mIsPaused != nullptr && shell.mIsPaused())
    return;
  if (!pressed || mPlayers.empty())
    return;
  // Only the character in slot 0 can take the pad here, and only while it holds none.
  vix::ent::Entity* lead = PlayerInSlot(0);
  if (lead == nullptr || !world::HasInput(lead) || !world::IsInputEnabled(lead) ||
      world::InputDevice(lead) != nullptr)
    return;
  if (world::ConsumeFreshDevice(lead))
    return;
  world::StoreInputDevice(lead, device);
  ++miNumControllers;
  RebuildFollowers();
}

void WorldControllerInst::DetachController(int32_t slot, int32_t lost) {
  if (vix::ent::Entity* player = PlayerInSlot(slot))
    world::GiveInputDevice(player, nullptr);
  --miNumControllers;
  const WorldShell& shell = WorldShell::Get();
  // With lost at 0 or above, the hooks open a dialog and pause, and followers and flags stay as
  // they were. A negative value lets the remaining players carry on with new follow links, pausing
  // only when no pad is left.
  if (lost >= 0) {
    if (shell.mOpenDialog != nullptr) {
      const char* text = vix::GetTranslatedString(0);
      shell.mOpenDialog(vix::AddPooledString(text != nullptr ? text : ""), 0, 600.0f, 400.0f);
    }
    if (shell.mSetPaused != nullptr)
      shell.mSetPaused(true);
    return;
  }
  if (miNumControllers != 0)
    RebuildFollowers();
  else if (shell.mSetPaused != nullptr)
    shell.mSetPaused(true);
}

// Hands the pad to the next fit character and closes up the rest. With four living players, order
// 0, 1, 2, 3, start 0, index 0 and a pad on character 0 only, the passes give 1, 0, 2, 3, then 1,
// 2, 0, 3, then 1, 2, 3, 0: the character left goes to the end.
void WorldControllerInst::SwapToNextPlayer(uint32_t start, int32_t index) {
  const int32_t n = NumPlayers();
  if (vix::vector<int32_t>* slotOrder = ApplicationSlots().mpOrder) {
    vix::vector<int32_t>& order = *slotOrder;
    // Only order slots below the number of players take part: the slot
    // arithmetic wraps modulo 4, and a slot at or past the number of players
    // names no character of this level.
    for (int32_t i = 0; i <= n - 2; ++i) {
      const int32_t s = static_cast<int32_t>((start + static_cast<uint32_t>(i)) & 3u);
      if (s >= n)
        continue;
      int32_t t = -1;
      // The range shrinks with i: with four players it covers 3, then 2, then 1 slots and so does
      // not wrap round to those already settled.
      for (int32_t j = 1; j <= n - 1 - i; ++j) {
        const int32_t candidate = (s + j) & 3;
        vix::ent::Entity* c = PlayerInSlot(candidate);
        if (c != nullptr && world::HasInput(c) && world::InputDevice(c) == nullptr && PlayerHealth(c) > 0.0f) {
          t = candidate;
          break;
        }
      }
      if (t < 0)
        continue;
      vix::ent::Entity* c = PlayerInSlot(t);
      // The character just left has no pad any more and could pass the test above in a later pass;
      // it is not moved forward.
      if (order[t] == index)
        continue;
      if (i == 0) {
        // The device is read before the hand-over, since the old character loses it below. Only
        // this first pass moves a pad; later ones just reorder slots.
        vix::ent::Entity* old = index >= 0 && index < n ? mPlayers[index] : nullptr;
        vix::lev2::CInputDevice* device = old != nullptr ? world::InputDevice(old) : nullptr;
        world::GiveInputDevice(c, device);
        if (old != nullptr)
          world::GiveInputDevice(old, nullptr);
        if (auto* chsm = c->GetTypedComponent<ent::ChsmControllableInst>())
          if (vix::chsm::Trigger* trigger = chsm->FindTrigger(vix::AddPooledString("/Machine/Trigger/Swap")))
            chsm->TriggerActivate(trigger);
      } else if (vix::ent::Entity* occupant = PlayerInSlot(s);
                 occupant != nullptr && world::InputDevice(occupant) != nullptr) {
        // A character that still holds a pad keeps its slot.
        continue;
      }
      std::swap(order[s], order[t]);
      if (WorldShell::Get().mPrintPlayerOrder != nullptr)
        WorldShell::Get().mPrintPlayerOrder(*mpApplication);
    }
  }
  // The passes change devices but not the follow links, which are renewed here.
  RebuildFollowers();
}

void WorldControllerInst::RumbleControllers() {
  // Followers without a pad get the time as well.
  for (vix::ent::Entity* player : mPlayers)
    world::SetRumbleTime(player, kRumbleTime);
}

} // namespace tolv
