// Events of health: requests to the health component, the knock-back it
// sends to its own entity, and what it reports about the entity's health.
#pragma once

#include "common/events/event_form.h"

namespace tolv::ent::event {

TOLV_GAME_EVENT(RestoreHealthEvent, GENERIC_CLONE);
TOLV_GAME_EVENT(EnableDamageEvent, OWN_CLONE, (PROPERTY, bool, Enable, mbEnable, true));

// Position is the attacker's; the base distance and the damage beyond the
// knock-back threshold are set by code only and never travel in a file.
TOLV_GAME_EVENT(KnockedbackEvent, OWN_CLONE,
                (PROPERTY, vix::TVector3<float>, Position, mPosition, vix::TVector3<float>()),
                (HIDDEN, float, BaseDist, mfBaseDist, 200.0f),
                (HIDDEN, float, ExcessDamage, mfExcessDamage, 0.0f));

// Read by the health triggers only; Health is not looked at.
TOLV_GAME_EVENT(HealthEvent, OWN_CLONE, (PROPERTY, float, Health, mfHealth, 0.0f));

} // namespace tolv::ent::event

namespace tolv::ent {

TOLV_GAME_EVENT(KilledEvent, OWN_CLONE);
TOLV_GAME_EVENT(HurtEvent, OWN_CLONE);
TOLV_GAME_EVENT(HealedEvent, OWN_CLONE);

// One health-percentage threshold's status: 0 above, 1 equal, 2 below,
// 3 crossed going down. Made by code only: no properties.
TOLV_GAME_EVENT(HealthStatusEvent, OWN_CLONE,
                (HIDDEN, vix::PoolString, Name, mName, vix::PoolString()),
                (HIDDEN, int32_t, Status, miStatus, 1));

} // namespace tolv::ent
