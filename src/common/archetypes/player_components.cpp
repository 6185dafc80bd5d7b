/*
 * Forwards the world controller's requests to a character's input, follow and player-follow
 * components. No state is kept here: each call looks the component up on the entity again, so a
 * result never outlives the call that fetched it. An entity that is null or lacks the component is
 * an accepted input: questions then answer null or false, and changes do nothing. A caller that
 * must tell "no component" from "component with nothing set" asks HasFollower or HasInput first,
 * since both cases give the same null.
 */
#include "player_components.h"

#include "common/components/control/FollowControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/PlayerFollowVishack.h"

#include "pkg/ent/entity.h"

namespace tolv::world {

namespace {

// The const is cast away so that the questions, which take a const entity, and the changes, which
// do not, share one lookup.
ent::FollowControllableInst* FollowerOf(const vix::ent::Entity* entity) {
  return entity != nullptr ? const_cast<vix::ent::Entity*>(entity)->GetTypedComponent<ent::FollowControllableInst>()
                           : nullptr;
}

ent::InputControllableInst* InputOf(const vix::ent::Entity* entity) {
  return entity != nullptr ? const_cast<vix::ent::Entity*>(entity)->GetTypedComponent<ent::InputControllableInst>()
                           : nullptr;
}

} // namespace

bool HasFollower(const vix::ent::Entity* entity) { return FollowerOf(entity) != nullptr; }

vix::ent::Entity* FollowedEntity(const vix::ent::Entity* entity) {
  const ent::FollowControllableInst* follower = FollowerOf(entity);
  return follower != nullptr ? follower->GetFollowedEntity() : nullptr;
}

void SetFollowedEntity(vix::ent::Entity* entity, vix::ent::Entity* followed) {
  if (ent::FollowControllableInst* follower = FollowerOf(entity))
    follower->SetFollowedEntity(followed);
}

void WarpFollower(vix::ent::Entity* entity, vix::ent::Entity* target, float distance) {
  if (ent::FollowControllableInst* follower = FollowerOf(entity))
    follower->Warp(distance, target);
}

bool IsBeingWarped(const vix::ent::Entity* entity) {
  const auto* vishack = entity != nullptr ? entity->GetTypedComponent<ent::PlayerFollowVishackComponentInst>() : nullptr;
  return vishack != nullptr && vishack->IsWarping();
}

bool HasInput(const vix::ent::Entity* entity) { return InputOf(entity) != nullptr; }

vix::lev2::CInputDevice* InputDevice(const vix::ent::Entity* entity) {
  const ent::InputControllableInst* input = InputOf(entity);
  return input != nullptr ? input->GetInputDevice() : nullptr;
}

// Writes the field itself instead of calling SetInputDevice, which is the whole difference from
// GiveInputDevice.
void StoreInputDevice(vix::ent::Entity* entity, vix::lev2::CInputDevice* device) {
  if (ent::InputControllableInst* input = InputOf(entity))
    input->mpInputDevice = device;
}

void GiveInputDevice(vix::ent::Entity* entity, vix::lev2::CInputDevice* device) {
  if (ent::InputControllableInst* input = InputOf(entity))
    input->SetInputDevice(device);
}

bool IsInputEnabled(const vix::ent::Entity* entity) {
  const ent::InputControllableInst* input = InputOf(entity);
  return input != nullptr && input->IsEnabled();
}

void SetInputEnabled(vix::ent::Entity* entity, bool enable) {
  if (ent::InputControllableInst* input = InputOf(entity))
    input->SetEnabled(enable);
}

// Asking is also a change: the component clears its mark, so ask once per decision and keep the
// answer.
bool ConsumeFreshDevice(vix::ent::Entity* entity) {
  ent::InputControllableInst* input = InputOf(entity);
  return input != nullptr && input->ConsumeDeviceChanged();
}

void SetCharacterIndex(vix::ent::Entity* entity, int index) {
  if (ent::InputControllableInst* input = InputOf(entity))
    input->SetPlayerIndex(index);
}

void SetRumbleTime(vix::ent::Entity* entity, float seconds) {
  if (ent::InputControllableInst* input = InputOf(entity))
    input->SetRumbleTime(seconds);
}

} // namespace tolv::world
