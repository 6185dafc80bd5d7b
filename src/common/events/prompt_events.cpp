// The three prompt events are registered together.
#include "common/events/control_events.h"
#include "common/events/event_implement.h"

TOLV_IMPLEMENT_GAME_EVENT(tolv::ent::event, EnableQuestionMarkEvent);
TOLV_IMPLEMENT_GAME_EVENT(tolv::ent::event, EnableExclamationPointEvent);
TOLV_IMPLEMENT_GAME_EVENT(tolv::ent::event, DisablePromptEvent);
