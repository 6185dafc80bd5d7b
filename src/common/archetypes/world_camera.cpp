// The world controller's reach into the world entity's game camera (camera
// movable) and cinematic camera.
#include "player_components.h"

#include "common/components/camera/CameraMovable.h"
#include "common/components/camera/CineCamera.h"

#include "pkg/ent/entity.h"

namespace tolv::world {

namespace {
ent::CameraMovableInst* WorldGameCamera(vix::ent::Entity* world) {
  return world != nullptr ? world->GetTypedComponent<ent::CameraMovableInst>() : nullptr;
}
ent::CineCameraMovableInst* WorldCineCamera(vix::ent::Entity* world) {
  return world != nullptr ? world->GetTypedComponent<ent::CineCameraMovableInst>() : nullptr;
}
} // namespace

void SetCameraLocked(vix::ent::Entity* world, bool locked) {
  if (ent::CameraMovableInst* camera = WorldGameCamera(world))
    camera->mbLocked = locked;
}

void ClearCameraTargets(vix::ent::Entity* world) {
  if (ent::CameraMovableInst* camera = WorldGameCamera(world))
    camera->mTargets.clear();
}

void AddCameraTarget(vix::ent::Entity* world, vix::ent::Entity* target) {
  if (ent::CameraMovableInst* camera = WorldGameCamera(world))
    camera->SetTarget(target);
}

void ResetCineCamera(vix::ent::Entity* world) {
  if (ent::CineCameraMovableInst* cine = WorldCineCamera(world))
    cine->Reset();
}

void SwitchToGameCamera(vix::ent::Entity* world) {
  if (ent::CineCameraMovableInst* cine = WorldCineCamera(world))
    cine->mbPlaying = false;
  if (ent::CameraMovableInst* camera = WorldGameCamera(world))
    camera->mbEnabled = true;
}

} // namespace tolv::world
