// Sounds of the audio-effect component, by name.
#pragma once

#include "common/events/event_form.h"

namespace tolv::ent::event {

// The last two strings are an annotation's key and value, attached to SoundName once that property
// has been added.
TOLV_GAME_EVENT(PlaySoundEvent, OWN_CLONE,
                (PROPERTY, vix::PoolString, SoundName, mSoundName, "", "ged.userchoice.delegate",
                 "AudioEventChoiceDelegate"));
// Repeats the annotation because each event class describes its own fields.
TOLV_GAME_EVENT(StopSoundEvent, OWN_CLONE,
                (PROPERTY, vix::PoolString, SoundName, mSoundName, "", "ged.userchoice.delegate",
                 "AudioEventChoiceDelegate"));

} // namespace tolv::ent::event
