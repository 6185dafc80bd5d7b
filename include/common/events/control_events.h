// Switches of the ground, air and input controls, the air control's
// knock-back hop, the prompt shown over a player and its rumble.
#pragma once

#include "common/events/event_form.h"

namespace tolv::ent::event {

TOLV_GAME_EVENT(GroundControlEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));
TOLV_GAME_EVENT(AirControlEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));
TOLV_GAME_EVENT(KnockedbackImpulseEvent, OWN_CLONE);
TOLV_GAME_EVENT(EnableInputControllableEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));
TOLV_GAME_EVENT(EnableQuestionMarkEvent, GENERIC_CLONE);
TOLV_GAME_EVENT(EnableExclamationPointEvent, GENERIC_CLONE);
TOLV_GAME_EVENT(DisablePromptEvent, GENERIC_CLONE);
TOLV_GAME_EVENT(RumbleEvent, OWN_CLONE);

} // namespace tolv::ent::event
