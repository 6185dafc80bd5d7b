/*
 * Invokes the game event macro for RestoreHealthEvent, listed by WorldEventClasses at index 3.
 */
#include "common/events/health_events.h"
#include "common/events/event_implement.h"

TOLV_IMPLEMENT_GAME_EVENT(tolv::ent::event, RestoreHealthEvent);
