// The world controller's reach into the world entity's game camera (camera
// movable) and cinematic camera.
#include "player_components.h"

namespace tolv::world {

// The camera movable and the cinematic camera are not part of the program
// yet: until they are, the camera steps have no camera to act on.
void SetCameraLocked(vix::ent::Entity*, bool) {}
void ClearCameraTargets(vix::ent::Entity*) {}
void AddCameraTarget(vix::ent::Entity*, vix::ent::Entity*) {}
void ResetCineCamera(vix::ent::Entity*) {}
void SwitchToGameCamera(vix::ent::Entity*) {}

} // namespace tolv::world
