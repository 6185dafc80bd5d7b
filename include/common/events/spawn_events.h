// Spawning by name and the particle systems' switch (their Name is carried
// but not looked at).
#pragma once

#include "common/events/event_form.h"

namespace tolv::ent::event {

TOLV_GAME_EVENT(SpawnEvent, OWN_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));
TOLV_GAME_EVENT(StartParticlesEvent, GENERIC_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));
TOLV_GAME_EVENT(StopParticlesEvent, GENERIC_CLONE, (PROPERTY, vix::PoolString, Name, mName, ""));

} // namespace tolv::ent::event
