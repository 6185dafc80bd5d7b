// Requests to the simple animation component, and its report that an
// animation reached its end.
#pragma once

#include "common/events/event_form.h"

namespace tolv::ent::event {

// Constructor arguments are positional and optional, with the mask ahead of the animation name:
// PlayAnimationEvent("walk") sets MaskName and leaves Name empty.
TOLV_GAME_EVENT(PlayAnimationEvent, OWN_CLONE,
                (PROPERTY, vix::PoolString, MaskName, mMaskName, ""),
                (PROPERTY, vix::PoolString, Name, mName, ""),
                (PROPERTY, int32_t, Priority, miPriority, 0),
                (PROPERTY, float, Speed, mfSpeed, 1.0f),
                (PROPERTY, float, InterpDuration, mfInterpDuration, 0.0f),
                (PROPERTY, bool, Loop, mbLoop, true));
// The generic clone copies properties only, so a field added here as HIDDEN would be missing from
// copies.
TOLV_GAME_EVENT(ChangeAnimationSpeedEvent, GENERIC_CLONE, (PROPERTY, float, Speed, mfSpeed, 1.0f));
// Takes the same argument types as MaskPriority, but the text fills Name, so the compiler accepts
// one in place of the other.
TOLV_GAME_EVENT(AnimationPriority, OWN_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""),
                (PROPERTY, int32_t, Priority, miPriority, 0));
TOLV_GAME_EVENT(MaskPriority, GENERIC_CLONE, (PROPERTY, vix::PoolString, MaskName, mMaskName, ""),
                (PROPERTY, int32_t, Priority, miPriority, 0));
// Carries neither animation name nor mask, only the number.
TOLV_GAME_EVENT(PriorityEvent, GENERIC_CLONE, (PROPERTY, int32_t, Priority, miPriority, 0));
// The clone passes Name back through the constructor, so a copy still tells which animation ended.
TOLV_GAME_EVENT(AnimFinishEvent, OWN_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));

} // namespace tolv::ent::event
