// The navigation component's reports about the ground and walls, and the
// switch of its clamping to the mesh surface.
#pragma once

#include "common/events/event_form.h"

namespace tolv::ent::event {

TOLV_GAME_EVENT(FloorCollisionEvent, OWN_CLONE);
TOLV_GAME_EVENT(WallCollisionEvent, OWN_CLONE);
TOLV_GAME_EVENT(FallCollisionEvent, OWN_CLONE);
TOLV_GAME_EVENT(ClampFaceEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));

} // namespace tolv::ent::event
