// Contact between the collision primitives of two entities: "Source" is the
// other entity and its primitive, "Dest" the receiver's own primitive. The
// end event keeps the same fields but describes no properties, so data files
// cannot set them; its clone still copies all three.
#pragma once

#include "common/events/event_form.h"

namespace vix::ent {
class Entity;
}

namespace tolv::ent::event {

TOLV_GAME_EVENT(CollisionEvent, OWN_CLONE,
                (PROPERTY, vix::ent::Entity*, SourceEntity, mpSourceEntity, nullptr),
                (PROPERTY, vix::PoolString, SourceCollisionPrimitiveKey,
                 mSourceCollisionPrimitiveKey, ""),
                (PROPERTY, vix::PoolString, DestCollisionPrimitiveKey, mDestCollisionPrimitiveKey,
                 ""));

TOLV_GAME_EVENT(CollisionEndEvent, OWN_CLONE,
                (HIDDEN, vix::ent::Entity*, SourceEntity, mpSourceEntity, nullptr),
                (HIDDEN, vix::PoolString, SourceCollisionPrimitiveKey, mSourceCollisionPrimitiveKey,
                 ""),
                (HIDDEN, vix::PoolString, DestCollisionPrimitiveKey, mDestCollisionPrimitiveKey,
                 ""));

// Switches the whole collision component (empty Name) or the primitives of
// that name.
TOLV_GAME_EVENT(EnableCollisionEvent, OWN_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""),
                (PROPERTY, bool, Enable, mbEnable, true));

} // namespace tolv::ent::event
