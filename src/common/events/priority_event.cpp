/*
 * Invokes the game event macro for PriorityEvent, listed by WorldEventClasses at index 19.
 */
#include "common/events/animation_events.h"
#include "common/events/event_implement.h"

TOLV_IMPLEMENT_GAME_EVENT(tolv::ent::event, PriorityEvent);
