// The world controller's reach into the characters' input, follow and
// player-follow components, in one place.
#pragma once

#include "vix/math/vector.h"

namespace vix::ent {
class Entity;
}
namespace vix::lev2 {
class CInputDevice;
}

namespace tolv::world {

// Follow component: the followed entity (null without one or without the
// component).
bool HasFollower(const vix::ent::Entity* entity);
vix::ent::Entity* FollowedEntity(const vix::ent::Entity* entity);
void SetFollowedEntity(vix::ent::Entity* entity, vix::ent::Entity* followed);
// Warps the follower to `target` (its own followed entity for null) at the
// distance; nothing without a follow component.
void WarpFollower(vix::ent::Entity* entity, vix::ent::Entity* target, float distance);

// The player-follow component is warping the character.
bool IsBeingWarped(const vix::ent::Entity* entity);

// Input component.
bool HasInput(const vix::ent::Entity* entity);
vix::lev2::CInputDevice* InputDevice(const vix::ent::Entity* entity);
// Stores the device without the fresh-device mark.
void StoreInputDevice(vix::ent::Entity* entity, vix::lev2::CInputDevice* device);
// Gives the device through the component's own operation (which sets the
// fresh-device mark).
void GiveInputDevice(vix::ent::Entity* entity, vix::lev2::CInputDevice* device);
bool IsInputEnabled(const vix::ent::Entity* entity);
void SetInputEnabled(vix::ent::Entity* entity, bool enable);
// Reads and clears the fresh-device mark.
bool ConsumeFreshDevice(vix::ent::Entity* entity);
void SetCharacterIndex(vix::ent::Entity* entity, int index);
void SetRumbleTime(vix::ent::Entity* entity, float seconds);

// The world entity's game camera (camera movable) and cinematic camera.
void SetCameraLocked(vix::ent::Entity* world, bool locked);
void ClearCameraTargets(vix::ent::Entity* world);
void AddCameraTarget(vix::ent::Entity* world, vix::ent::Entity* target);
void ResetCineCamera(vix::ent::Entity* world);
// The cinematic camera off and the game camera on.
void SwitchToGameCamera(vix::ent::Entity* world);

} // namespace tolv::world
