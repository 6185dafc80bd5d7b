// Scripts of the script component, by name or by group, and the event that
// sets or clears a trigger of the receiving entity's state machine.
#pragma once

#include "common/events/event_form.h"

namespace tolv::ent::event {

TOLV_GAME_EVENT(StartScriptEvent, GENERIC_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));
TOLV_GAME_EVENT(StartScriptsEvent, OWN_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));
TOLV_GAME_EVENT(StopScriptEvent, GENERIC_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));
TOLV_GAME_EVENT(StopScriptsEvent, GENERIC_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));

} // namespace tolv::ent::event

namespace tolv::ent {

// Trigger is a trigger's path under the machine ("/" before each name from
// the root down); Activate true sets it, false clears it.
TOLV_GAME_EVENT(ActivateTriggerEvent, GENERIC_CLONE,
                (PROPERTY, vix::PoolString, Trigger, mTrigger, ""),
                (PROPERTY, bool, Activate, mbActivate, true));

} // namespace tolv::ent
